/*
 * Shows the branches dialog and the form for one branch. SedesModal::show puts a SedesBody in a
 * modal; the body rebuilds its rows from the shared branch state each time that state signals a
 * change. Each row can open a SedeForm in a nested modal or switch the branch between active and
 * inactive. Both the form's save and the row's switch write through SedeService and then reload
 * the shared state, and that reload repaints the list. While a switch is in flight, ocupado_
 * disables the new-branch button and rows are built with no callbacks.
 */
#include "widgets/dialogos/sedes_modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "providers/ambito_raiz.h"
#include "providers/sede_provider.h"
#include "services/resultado_servicio.h"
#include "services/intento_escritura.h"
#include "services/sede_service.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/caja_fila.h"
#include "widgets/shared/lienzo_desplazable.h"
#include "widgets/shared/orvane_toast.h"

namespace {
// Only a JSON true counts: a missing key, the string "true" or the number 1 all give false.
bool verdadero(const QJsonObject &o, const QString &clave)
{
    return o.value(clave) == QJsonValue(true);
}

QString textoDe(const QJsonObject &o, const QString &clave)
{
    return lectura::texto(o.value(clave));
}

// The small tags after the name.
class Etiqueta : public QLabel {
public:
    // tinta_ is a member pointer into the colour set, so the ink is read again from the current
    // theme each time it changes, not fixed at construction.
    Etiqueta(const QString &texto, RolColor tinta, bool fondo, QWidget *p) : QLabel(texto, p), tinta_(tinta), fondo_(fondo)
    {
        setFont(AppType::fuente(QStringLiteral("Inter"), 12, 800));
        setContentsMargins(6, 2, 6, 2);
        alCambiarTema(this, [this] {
            QPalette pal = palette();
            pal.setColor(QPalette::WindowText, OrvaneColors::c().*tinta_);
            setPalette(pal);
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        // With fondo_ set, a soft accent rounded rectangle is painted first and the label text is
        // drawn over it.
        if (fondo_) {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(OrvaneColors::c().accentSoft);
            p.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        QLabel::paintEvent(e);
    }

private:
    RolColor tinta_;
    bool fondo_;
};

// An already finished task, returned by async button callbacks when their weak pointer is gone, so
// the callback always has a task to hand back.
QCoro::Task<> nada()
{
    co_return;
}

// Both pointers are weak, so the form is not opened once the caller or the shared scope has gone.
QCoro::Task<> abrirForm(QPointer<QWidget> contexto, QPointer<AmbitoRaiz> ambito, qint64 idNegocio, std::optional<QJsonObject> sede)
{
    if (!contexto || !ambito)
        co_return;
    // A new branch gets the stock note, an edit of the principal branch gets its label, and any
    // other edit has no subtitle.
    QString subtitulo;
    if (!sede)
        subtitulo = QStringLiteral("Al crear la segunda sede, el stock actual queda en la principal");
    else if (verdadero(*sede, QStringLiteral("es_principal")))
        subtitulo = QStringLiteral("Sede principal del negocio");
    // The form takes the scope and business id so that, after a save, it can reload the branch
    // state itself.
    auto *form = new SedeForm(*ambito, idNegocio, sede);
    co_await AppModal::show(contexto, sede ? QStringLiteral("Editar sede") : QStringLiteral("Nueva sede"), form,
                            {.subtitle = subtitulo, .width = 440});
}
}

// The body is built before the modal is shown, and this call does not wait for the modal to close.
void SedesModal::show(QWidget *contexto, AmbitoRaiz &ambito, qint64 idNegocio)
{
    auto *cuerpo = new SedesBody(ambito, idNegocio);
    AppModal::show(contexto, QStringLiteral("Sedes y sucursales"), cuerpo,
                   {.subtitle = QStringLiteral("Con una sola sede activa la app opera en modo clásico"), .width = 560});
}

// ---------------------------------------------------------------- body

SedesBody::SedesBody(AmbitoRaiz &ambito, qint64 idNegocio, QWidget *parent) : QWidget(parent), ambito_(&ambito), idNegocio_(idNegocio)
{
    setObjectName(QStringLiteral("sedesBody"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    vacio_ = AppType::etiqueta(QStringLiteral("Este negocio aún no tiene sedes registradas."), AppTextStyle::bodyMuted, nullptr, this);
    vacio_->setObjectName(QStringLiteral("sinSedes"));
    static_cast<QLabel *>(vacio_)->setAlignment(Qt::AlignCenter);
    vacio_->setContentsMargins(0, 24, 0, 24);
    col->addWidget(vacio_);

    const LienzoDesplazable lienzo = lienzoDesplazable(this, {}, 8);
    scroll_ = lienzo.scroll;
    scroll_->setMaximumHeight(340);
    lista_ = lienzo.columna;
    col->addWidget(scroll_);
    col->addSpacing(16);

    auto *pie = new QHBoxLayout;
    pie->setSpacing(12);
    modo_ = AppType::etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::text2, this);
    modo_->setObjectName(QStringLiteral("modoSedes"));
    modo_->setWordWrap(true);
    pie->addWidget(modo_, 1);
    QPointer<SedesBody> yo(this);
    nueva_ = AppButton::primary(QStringLiteral("Nueva sede"), {.icono = QStringLiteral("plus"), .onPressed = [yo] {
                                    if (yo)
                                        yo->abrirFormulario(std::nullopt);
                                }});
    nueva_->setObjectName(QStringLiteral("nuevaSede"));
    pie->addWidget(nueva_, 0, Qt::AlignVCenter);
    col->addLayout(pie);

    // Every change of the shared branch state repaints the list. The direct call below fills it
    // the first time.
    connect(&ambito.sede(), &NotificadorBase::changed, this, &SedesBody::pintar);
    pintar();
}

void SedesBody::abrirFormulario(std::optional<QJsonObject> sede)
{
    abrirForm(this, ambito_, idNegocio_, std::move(sede));
}

void SedesBody::pintar()
{
    if (!ambito_)
        return;
    const SedeState &s = ambito_->sede().state();
    // Rows are rebuilt from scratch on each paint, never patched in place.
    vaciarFilas(lista_);
    for (const QJsonObject &sede : s.sedes)
        lista_->addWidget(fila(sede));
    // An empty list shows the empty message instead of the scroll area.
    vacio_->setVisible(s.sedes.isEmpty());
    scroll_->setVisible(!s.sedes.isEmpty());
    // The list takes the height of its rows, up to 340 px.
    int alto = 0;
    // Adds each row's preferred height plus the layout spacing between rows. For example, three
    // rows of 60 px with a spacing of 8 give 60 + 68 + 68 = 196, below the 340 cap.
    for (int i = 0; i < lista_->count(); ++i)
        if (QWidget *w = lista_->itemAt(i)->widget())
            alto += w->sizeHint().height() + (i > 0 ? lista_->spacing() : 0);
    scroll_->setFixedHeight(qMin(340, alto));
    updateGeometry();
    modo_->setText(s.multisede ? QStringLiteral("Modo multisede: inventario y personal se gestionan por sede.")
                               : QStringLiteral("Modo clásico: una sola sede activa."));
    // While a switch is running the button is disabled. Once ocupado_ clears, the next paint
    // enables it again.
    nueva_->setEnabled(!ocupado_);
}

QWidget *SedesBody::fila(const QJsonObject &sede)
{
    const bool principal = verdadero(sede, QStringLiteral("es_principal"));
    const bool activa = verdadero(sede, QStringLiteral("activo"));
    QString nombre = textoDe(sede, QStringLiteral("nombre"));
    const QString nombreVisible = nombre.isEmpty() ? QStringLiteral("-") : nombre;
    auto *caja = new CajaFila;
    // The row's object name carries the branch id, or 0 when the id cannot be read.
    caja->setObjectName(QStringLiteral("sede_") + QString::number(lectura::entero(sede.value(QStringLiteral("id_sede"))).value_or(0)));
    auto *h = new QHBoxLayout(caja);
    h->setContentsMargins(14, 12, 10, 12);
    h->setSpacing(12);
    // The principal branch gets the buildings icon and any other branch the storefront icon.
    // Active branches are tinted with the accent colour and inactive ones with the muted text
    // colour.
    h->addWidget(new AppIconView(principal ? QStringLiteral("buildings") : QStringLiteral("storefront"), 20,
                                 activa ? &OrvaneColors::accent : &OrvaneColors::text3, caja),
                 0, Qt::AlignVCenter);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    auto *linea = new QHBoxLayout;
    linea->setSpacing(8);
    auto *n = new AppCellLabel(nombreVisible, AppType::fuente(QStringLiteral("Inter"), 14, 700), &OrvaneColors::text1);
    n->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    linea->addWidget(n, 0);
    if (principal) {
        auto *t = new Etiqueta(QStringLiteral("PRINCIPAL"), &OrvaneColors::accent, true, caja);
        t->setObjectName(QStringLiteral("etiquetaPrincipal"));
        linea->addWidget(t, 0, Qt::AlignVCenter);
    }
    if (!activa) {
        auto *t = new Etiqueta(QStringLiteral("INACTIVA"), &OrvaneColors::danger, false, caja);
        t->setObjectName(QStringLiteral("etiquetaInactiva"));
        linea->addWidget(t, 0, Qt::AlignVCenter);
    }
    linea->addStretch(1);
    col->addLayout(linea);
    const QString dir = textoDe(sede, QStringLiteral("direccion"));
    if (!dir.isEmpty())
        col->addWidget(new AppCellLabel(dir, AppType::fuente(AppTextStyle::caption), &OrvaneColors::text2));
    h->addLayout(col, 1);

    // The callbacks hold a weak pointer and a copy of the branch object, so a press after the row
    // is rebuilt still acts on the data the row showed.
    QPointer<SedesBody> yo(this);
    const QJsonObject copia = sede;
    std::function<void()> fEditar;
    // While ocupado_ is set the edit callback stays empty. Pressing the row's buttons then runs
    // none of this body's code.
    if (!ocupado_)
        fEditar = [yo, copia] {
            if (yo)
                yo->abrirFormulario(copia);
        };
    auto *editar = new AppRowActionButton(QStringLiteral("pencil-simple"), &OrvaneColors::text2, QStringLiteral("Editar"), fEditar, caja);
    editar->setObjectName(QStringLiteral("editarSede"));
    // The accessible name uses the raw name, so a nameless branch is read without the "-"
    // placeholder.
    editar->pressable()->setEtiquetaAccesible(QStringLiteral("Editar sede ") + nombre);
    h->addWidget(editar, 0, Qt::AlignVCenter);
    // The principal branch gets no activate or deactivate button.
    if (!principal) {
        std::function<void()> fCambiar;
        if (!ocupado_)
            fCambiar = [yo, copia] {
                if (yo)
                    yo->alternarActiva(copia);
            };
        auto *b = new AppRowActionButton(activa ? QStringLiteral("prohibit") : QStringLiteral("arrow-counter-clockwise"),
                                         activa ? &OrvaneColors::danger : &OrvaneColors::success,
                                         activa ? QStringLiteral("Desactivar") : QStringLiteral("Reactivar"), fCambiar, caja);
        b->setObjectName(QStringLiteral("activarSede"));
        b->pressable()->setEtiquetaAccesible((activa ? QStringLiteral("Desactivar sede ") : QStringLiteral("Reactivar sede ")) + nombre);
        h->addWidget(b, 0, Qt::AlignVCenter);
    }
    return caja;
}

// A missing id or a switch already in flight ends the call with no request sent.
QCoro::Task<> SedesBody::alternarActiva(QJsonObject sede)
{
    const std::optional<qint64> id = lectura::entero(sede.value(QStringLiteral("id_sede")));
    if (!id || ocupado_)
        co_return;
    const bool activa = verdadero(sede, QStringLiteral("activo"));
    // Setting ocupado_ and repainting rebuilds every row without callbacks before the request goes
    // out.
    ocupado_ = true;
    pintar();
    QPointer<SedesBody> yo(this);
    // Sends only the flipped activo flag, so a branch read as active is sent false.
    const ResultadoServicio r = co_await SedeService::actualizarSede(*id, QJsonObject{{QStringLiteral("activo"), !activa}});
    // The body may close while the request runs; after that nothing is touched.
    if (!yo || !yo->ambito_)
        co_return;
    // The busy state is cleared before the result is examined, so both success and failure
    // re-enable the buttons.
    yo->ocupado_ = false;
    yo->pintar();
    if (r.exito()) {
        // The reload sets the shared state, whose change signal repaints this list with the new
        // state.
        co_await yo->ambito_->sede().cargar(yo->idNegocio_);
        // The toast wording follows the state before the switch: a branch that was active reports
        // "Sede desactivada".
        if (yo)
            OrvaneToast::success(yo, activa ? QStringLiteral("Sede desactivada") : QStringLiteral("Sede reactivada"));
        co_return;
    }
    // An empty error text from the service falls back to a generic message.
    OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("No se pudo cambiar el estado") : r.texto());
}

// ---------------------------------------------------------------- form

SedeForm::SedeForm(AmbitoRaiz &ambito, qint64 idNegocio, std::optional<QJsonObject> sede, QWidget *parent)
    : QWidget(parent), ambito_(&ambito), idNegocio_(idNegocio), sede_(std::move(sede))
{
    setObjectName(QStringLiteral("sedeForm"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    // Each field starts empty for a new branch, or with the matching key's text when editing.
    const auto campo = [this](const QString &nombre, const QString &label, const QString &icono, const QString &clave) {
        auto *f = new AppTextField(label, QString(), this);
        f->setObjectName(nombre);
        f->setIcono(icono);
        if (sede_)
            f->setText(textoDe(*sede_, clave));
        return f;
    };
    nombre_ = campo(QStringLiteral("nombreSede"), QStringLiteral("NOMBRE *"), QStringLiteral("storefront"), QStringLiteral("nombre"));
    direccion_ = campo(QStringLiteral("direccionSede"), QStringLiteral("DIRECCIÓN"), QStringLiteral("map-pin"), QStringLiteral("direccion"));
    telefono_ = campo(QStringLiteral("telefonoSede"), QStringLiteral("TELÉFONO"), QStringLiteral("phone"), QStringLiteral("telefono"));
    col->addWidget(nombre_);
    col->addWidget(direccion_);
    col->addWidget(telefono_);
    col->addSpacing(8);
    auto *botones = new QHBoxLayout;
    botones->setSpacing(10);
    QPointer<SedeForm> yo(this);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [yo] {
                                          if (yo)
                                              AppModal::cerrar(yo);
                                      }});
    // The save button runs guardar asynchronously through a weak pointer, with nada as the
    // fallback once the form is gone.
    guardar_ = AppButton::primary(QStringLiteral("Guardar"), {.icono = QStringLiteral("check"),
                                                              .onPressedAsync = [yo] { return yo ? yo->guardar() : nada(); }});
    guardar_->setObjectName(QStringLiteral("guardarSede"));
    botones->addWidget(cancelar, 1);
    botones->addWidget(guardar_, 1);
    col->addLayout(botones);
}

QJsonObject SedeForm::cuerpo() const
{
    // All three fields are sent trimmed, and empty strings are sent as they are rather than as
    // null.
    QJsonObject b{{QStringLiteral("nombre"), nombre_->text().trimmed()},
                  {QStringLiteral("direccion"), direccion_->text().trimmed()},
                  {QStringLiteral("telefono"), telefono_->text().trimmed()}};
    // The business id is sent only when creating. An edit does not send it.
    if (!sede_)
        b.insert(QStringLiteral("id_negocio"), idNegocio_);
    return b;
}

QCoro::Task<> SedeForm::guardar()
{
    // A save already running or an empty trimmed name ends the call silently, with no message to
    // the user.
    if (guardando_ || nombre_->text().trimmed().isEmpty())
        co_return;
    guardando_ = true;
    guardar_->setText(QStringLiteral("Guardando..."));
    QPointer<SedeForm> yo(this);
    ResultadoServicio r;
    // An edit whose branch object has no readable id_sede falls to the branch below that builds an
    // empty failure, so the generic "No se pudo guardar" is shown.
    const std::optional<qint64> id = sede_ ? lectura::entero(sede_->value(QStringLiteral("id_sede"))) : std::nullopt;
    const QJsonObject json = cuerpo();
    // Only a create sends a write-intent key, built from the body.
    if (sede_ && id)
        r = co_await SedeService::actualizarSede(*id, json);
    else if (!sede_)
        r = co_await SedeService::crearSede(json, IntentoEscritura::de(this).clave(json));
    else
        r = ResultadoServicio::fallo(QString());
    // If the form was destroyed or its modal hid it while the request ran, the result is dropped.
    if (!yo || !yo->isVisible())
        co_return;
    if (r.exito()) {
        // Everything needed after closing is copied first, because closing the modal can destroy
        // the form.
        const bool nueva = !yo->sede_;
        QPointer<AmbitoRaiz> ambito = yo->ambito_;
        QPointer<QWidget> ventana = yo->window();
        const qint64 idNegocio = yo->idNegocio_;
        AppModal::cerrar(yo, true);
        if (ambito)
            co_await ambito->sede().cargar(idNegocio);
        // The toast goes to the window: the form has closed.
        if (ventana)
            OrvaneToast::success(ventana, nueva ? QStringLiteral("Sede creada") : QStringLiteral("Sede actualizada"));
        co_return;
    }
    // On failure the form returns to its editable state so the user can correct it and save again.
    yo->guardando_ = false;
    yo->guardar_->setText(QStringLiteral("Guardar"));
    OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("No se pudo guardar") : r.texto());
}
