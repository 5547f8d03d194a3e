/*
 * Implements the restaurant screens' shared helpers and the base of their set-up pages. Most
 * helpers are thin wrappers over the lectura, fechas, moneda and employee-service utilities, plus
 * dialog, field, scroll-list and toast builders that hold no state of their own. abrirPagina pairs
 * a navigator push with an AvisoCierre that turns the page's destruction into an awaitable signal.
 * DisposicionFluida places its items in wrapping rows, measuring and placing with the same
 * routine. PaginaAdministracion reads its records through the subclass's leer, keeps them in
 * registros_ and builds a fresh body of tarjeta cards that it hands to its AppCarga on each
 * successful read.
 */
#include "screens/restaurante_comun.h"

#include "models/lectura_json.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/empleado_service.h"
#include "utils/fechas.h"
#include "utils/moneda.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_card.h"

#include <QCoroSignal>
#include <QPainter>
#include <QPointer>

namespace restaurante {
qint64 idNegocio(AmbitoRaiz &ambito)
{
    return ambito.auth().idNegocio().value_or(0);
}

double numero(const QJsonValue &v)
{
    return lectura::numeroOTexto(v);
}

QString dinero(Dinero valor)
{
    return moneda::formatoMoneda(valor.pesos());
}

QString horaHM(const QJsonValue &v)
{
    const std::optional<QDateTime> d = fechas::leer(v);
    return d ? fechas::textoHora(*d) : QStringLiteral("-");
}

QString fechaHora(const QJsonValue &v)
{
    return fechas::textoFechaHora(v);
}

QString nombreLinea(const QJsonObject &linea)
{
    const QString n = linea.value(QStringLiteral("nombre_item")).toString();
    // An empty nombre_item, missing or blank, falls back to nombre; when both are missing the
    // result is empty, since toString of an undefined value is empty.
    return n.isEmpty() ? linea.value(QStringLiteral("nombre")).toString() : n;
}

QString etiquetaTipo(const QString &tipo)
{
    if (tipo == QStringLiteral("llevar"))
        return QStringLiteral("Para llevar");
    if (tipo == QStringLiteral("domicilio"))
        return QStringLiteral("Domicilio");
    // Any other type, including an empty or unknown one, is shown as a table order; rolTipo keeps
    // the same three-way split so that label and colour agree.
    return QStringLiteral("Mesa");
}

RolColor rolTipo(const QString &tipo)
{
    if (tipo == QStringLiteral("llevar"))
        return &OrvaneColors::info;
    if (tipo == QStringLiteral("domicilio"))
        return &OrvaneColors::accent;
    return &OrvaneColors::text2;
}

QCoro::Task<OpcionesDropdown> empleadosActivos(qint64 idNegocio)
{
    // A single listar call is made with the ACTIVOS filter, and only the employees it returns are
    // offered.
    ConsultaLista c = EmpleadoService::consulta(200);
    c.setFiltro(QStringLiteral("estado"), QStringLiteral("ACTIVOS"));
    const PaginaLista p = co_await EmpleadoService::listar(idNegocio, c);
    OpcionesDropdown out;
    // A failed read yields an empty list instead of an error, so the drop-downs simply show no
    // options.
    if (p.error)
        co_return out;
    for (const QJsonValue &v : p.items) {
        const QJsonObject e = v.toObject();
        out.append({e.value(QStringLiteral("id_empleado")).toInteger(), ficha_empleado::nombre(e)});
    }
    co_return out;
}

QCoro::Task<void> abrirPagina(QWidget *desde, QWidget *pagina)
{
    // The notice is connected to the page's destroyed signal before the push, and the coroutine
    // frame owns it until the await ends.
    std::unique_ptr<AvisoCierre> aviso = std::make_unique<AvisoCierre>(pagina);
    Navegador::de(desde)->push(pagina);
    // Resumes only when the page object is destroyed; a page that is hidden but never deleted
    // leaves this pending.
    co_await qCoro(aviso.get(), &AvisoCierre::cerrada);
}

AppPageHeader *cabeceraConVolver(QWidget *pagina, const QString &titulo, const QString &subtitulo)
{
    auto *h = new AppPageHeader(titulo, subtitulo, pagina);
    // The guard makes the back button do nothing when the page has already been deleted by the
    // time the callback runs.
    QPointer<QWidget> p(pagina);
    h->setOnBack([p] {
        if (p)
            Navegador::de(p)->pop();
    });
    return h;
}
}

AvisoCierre::AvisoCierre(QObject *pagina)
{
    // Because this object is the connection's context, the connection is dropped if the notice
    // dies before the page.
    connect(pagina, &QObject::destroyed, this, &AvisoCierre::cerrada);
}

BaldosaTinte::BaldosaTinte(QWidget *parent) : OrvanePressable(parent)
{
    setRadio(12);
}

void BaldosaTinte::setTinte(RolColor rol, qreal opacidad)
{
    rol_ = rol;
    opacidad_ = opacidad;
    update();
}

void BaldosaTinte::paintEvent(QPaintEvent *e)
{
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // rol_ points to a member of the palette, so the colour is read from the current palette
        // on every paint.
        const QColor base = OrvaneColors::c().*rol_;
        p.setPen(QPen(conOpacidad(base, 0.35), 1));
        p.setBrush(mezclar(OrvaneColors::c().surface, base, opacidad_));
        // The half-pixel inset places the 1-pixel outline fully inside the widget instead of
        // clipping it at the edges; the radius of 12 matches setRadio(12).
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
    // The inner scope ends this painter before the base class paints, since one widget cannot have
    // two active painters at once.
    OrvanePressable::paintEvent(e);
}

DisposicionFluida::DisposicionFluida(int espacio, QWidget *parent) : QLayout(parent), espacio_(espacio)
{
    setContentsMargins(0, 0, 0, 0);
}

DisposicionFluida::~DisposicionFluida()
{
    // takeAt removes the item from items_, so the loop stops when takeAt(0) returns null on the
    // empty list; the layout owns its items and deletes each one.
    while (QLayoutItem *i = takeAt(0))
        delete i;
}

QSize DisposicionFluida::minimumSize() const
{
    // Wrapping can put every child on its own row, so the minimum is the largest single minimum;
    // an empty layout gives an invalid QSize.
    QSize s;
    for (QLayoutItem *i : items_)
        s = s.expandedTo(i->minimumSize());
    return s;
}

int DisposicionFluida::colocar(const QRect &r, bool soloMedir) const
{
    int x = r.x(), y = r.y(), alto = 0;
    for (QLayoutItem *i : items_) {
        const QSize s = i->sizeHint();
        // A new row starts when the item would pass the right edge, but never for the first item
        // of a row (x > r.x()), so an oversized item sits alone on its row. Example: width 300,
        // spacing 8, items 140×40: the second item starts at x 148 and ends at 288, which fits;
        // the third would end at 436, so it moves to x 0, y 48.
        if (x > r.x() && x + s.width() > r.right() + 1) {
            x = r.x();
            y += alto + espacio_;
            alto = 0;
        }
        if (!soloMedir)
            i->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + espacio_;
        alto = std::max(alto, s.height());
    }
    // The height from the area's top to the bottom of the last row; 0 with no items.
    return y + alto - r.y();
}

#include "theme/app_theme.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "utils/formato_entrada.h"

#include <QLabel>
#include <QVBoxLayout>

namespace restaurante {
QWidget *cuerpoDialogo(const QString &texto)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    if (!texto.isEmpty()) {
        auto *l = AppType::etiqueta(texto, AppTextStyle::body);
        l->setWordWrap(true);
        v->addWidget(l);
    }
    return w;
}

QCoro::Task<bool> confirmar(QWidget *contexto, const QString &titulo, QWidget *cuerpo, AppButton *verbo, int ancho, const QString &subtitulo)
{
    // Only the verb closes with true; Cancelar closes with false and any other close returns a
    // value that is not true, so the result is false for all of them.
    verbo->setOnPressed([cuerpo] { AppModal::cerrar(cuerpo, true); });
    const QVariant r = co_await AppModal::show(
        contexto, titulo, cuerpo,
        {.actions = {AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [cuerpo] { AppModal::cerrar(cuerpo, false); }}), verbo},
         .subtitle = subtitulo,
         .width = ancho});
    co_return r == QVariant(true);
}

AppTextField *campoEntero(const QString &etiqueta, const QString &hint, const QString &valor)
{
    auto *f = new AppTextField(etiqueta, hint);
    f->setKeyboardType(Qt::ImhDigitsOnly);
    // The digits keyboard is only an input-method hint; the formatter is what filters the typed
    // text.
    f->setInputFormatters({SoloDigitosFormatter{}});
    f->setText(valor);
    return f;
}

int enteroDe(const AppTextField *campo, int porDefecto)
{
    bool ok = false;
    // Surrounding spaces are ignored: " 12 " gives 12, while an empty text, a non-number or one
    // too large for int gives porDefecto.
    const int v = campo->text().trimmed().toInt(&ok);
    return ok ? v : porDefecto;
}
}

#include "services/resultado_servicio.h"
#include "widgets/shared/orvane_toast.h"

#include <QScrollArea>

namespace restaurante {
void ListaDesplazable::agregar(QWidget *w)
{
    // Inserts just before the last item, the stretch added by listaDesplazable, so views keep
    // their order and stay at the top.
    columna->insertWidget(columna->count() - 1, w);
}

ListaDesplazable listaDesplazable(int espacio)
{
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *lienzo = new QWidget;
    auto *col = new QVBoxLayout(lienzo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(espacio);
    col->addStretch();
    area->setWidget(lienzo);
    return {area, col};
}

QWidget *cuerpoNuevo(QWidget *&cuerpo, QWidget *padre)
{
    if (cuerpo) {
        cuerpo->hide();
        // deleteLater instead of delete, so a body whose own handler triggered the swap is not
        // destroyed while that handler is still running.
        cuerpo->deleteLater();
    }
    cuerpo = new QWidget(padre);
    return cuerpo;
}

bool avisar(QWidget *contexto, const ResultadoServicio &r, const QString &exito, const QString &fallo)
{
    if (r.exito())
        OrvaneToast::success(contexto, r.texto().isEmpty() ? exito : r.texto());
    else
        OrvaneToast::error(contexto, r.texto().isEmpty() ? fallo : r.texto());
    return r.exito();
}
}

#include "providers/auth_provider.h"
#include "widgets/shared/app_carga.h"
#include "widgets/shared/app_paginator.h"

#include <QCheckBox>
#include <QHBoxLayout>

PaginaAdministracion::PaginaAdministracion(AmbitoRaiz &ambito, Textos textos, QWidget *parent)
    : QWidget(parent), ambito_(ambito), textos_(std::move(textos))
{
    setObjectName(textos_.objeto);
    raiz_ = new QVBoxLayout(this);
    raiz_->setContentsMargins(0, 0, 0, 0);
    AppPageHeader *cab = restaurante::cabeceraConVolver(this, textos_.titulo, textos_.subtitulo);
    // The permission is checked once at construction; the "new" button is not added or removed
    // afterwards.
    if (puede(textos_.seccion, QStringLiteral("crear"))) {
        auto *nuevo = AppButton::primary(textos_.nuevo, {.icono = QStringLiteral("plus"), .onPressedAsync = [this] { return crear(); }, .small = true});
        nuevo->setObjectName(textos_.nombreNuevo);
        cab->addAction(nuevo);
    }
    raiz_->addWidget(cab);
    auto *ver = new QCheckBox(textos_.verInactivas);
    ver->setObjectName(QStringLiteral("verInactivas"));
    connect(ver, &QCheckBox::toggled, this, &PaginaAdministracion::setVerInactivas);
    auto *fila = new QHBoxLayout;
    fila->setContentsMargins(24, 8, 24, 0);
    fila->addWidget(ver);
    raiz_->addLayout(fila);
    // AppCarga is given cargar as its reload action.
    carga_ = new AppCarga([this] { cargar(); }, this);
    raiz_->addWidget(carga_, 1);
}

void PaginaAdministracion::iniciar()
{
    // Loading cannot start in the base constructor, because leer and tarjeta are pure virtual and
    // would not reach the subclass there.
    cargar();
}

bool PaginaAdministracion::puede(const QString &seccion, const QString &accion) const
{
    return ambito_.auth().puede(seccion, accion);
}

void PaginaAdministracion::setVerInactivas(bool ver)
{
    // Flipping the switch reloads at once, with the new flag passed to leer.
    verInactivas_ = ver;
    cargar();
}

QCoro::Task<> PaginaAdministracion::cargar()
{
    // The guard notices a page deleted during the await; after that point no member may be
    // touched.
    QPointer<PaginaAdministracion> yo(this);
    carga_->setEstado(EstadoCarga::cargando());
    const std::optional<QJsonArray> r = co_await leer(restaurante::idNegocio(ambito_), verInactivas_);
    if (!yo)
        co_return;
    // pintar runs only on success; on failure registros_ becomes empty and EstadoCarga::de(r)
    // passes the failure to AppCarga.
    registros_ = r.value_or(QJsonArray());
    if (r)
        pintar();
    carga_->setEstado(EstadoCarga::de(r));
    // Emitted after a failed read as well as a successful one.
    emit cargada();
}

void PaginaAdministracion::pintar()
{
    auto *cuerpo = new QWidget;
    auto *v = new QVBoxLayout(cuerpo);
    v->setContentsMargins(24, 12, 24, 16);
    if (registros_.isEmpty()) {
        auto *l = AppType::etiqueta(textos_.vacio, AppTextStyle::bodyMuted);
        l->setObjectName(QStringLiteral("sinRegistros"));
        l->setAlignment(Qt::AlignCenter);
        v->addWidget(l, 1);
    } else {
        restaurante::ListaDesplazable lista = restaurante::listaDesplazable(12);
        for (const QJsonValue &r : registros_)
            lista.agregar(tarjeta(r.toObject()));
        v->addWidget(lista.area, 1);
    }
    carga_->setContenido(cuerpo);
}
