#include "screens/cuenta_mesa_screen.h"

#include "models/cocina_estados.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "providers/catalogo_provider.h"
#include "providers/logo_negocio_provider.h"
#include "screens/cobro_documento.h"
#include "screens/restaurante_comun.h"
#include "services/facturacion_service.h"
#include "services/salon_service.h"
#include "services/servicio_service.h"
#include "services/venta_service.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/export/comanda_pdf.h"
#include "utils/export/error_exportacion.h"
#include "utils/export/recibo_venta_pdf.h"
#include "utils/moneda.h"
#include "widgets/caja/caja_acciones.h"
#include "widgets/dialogos/cliente_search_field.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace restaurante;
namespace ce = cocina_estados;

namespace {
QString u(const char *t) { return QString::fromUtf8(t); }
QLabel *etiqueta(const QString &t, AppTextStyle e, RolColor rol = nullptr) { return AppType::etiqueta(t, e, rol); }
double redondear2(double v) { return QString::number(v, 'f', 2).toDouble(); }


QString estadoDe(const QJsonObject &linea)
{
    return ce::de(linea.value(QStringLiteral("estado_linea"))).value_or(ce::kPedida);
}

RolColor rolEstadoLinea(const QString &e)
{
    if (e == ce::kEnPreparacion)
        return &OrvaneColors::warning;
    if (e == ce::kLista)
        return &OrvaneColors::info;
    if (e == ce::kServida)
        return &OrvaneColors::success;
    if (e == ce::kAnulada)
        return &OrvaneColors::danger;
    return &OrvaneColors::text3;
}

// The body of a simple dialog: a text and, optionally, more widgets under it.
QWidget *cuerpoTexto(const QString &texto)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    if (!texto.isEmpty()) {
        auto *l = etiqueta(texto, AppTextStyle::body);
        l->setWordWrap(true);
        v->addWidget(l);
    }
    return w;
}

AppButton *cerrarCon(AppButton *b, QWidget *cuerpo, const QVariant &valor)
{
    b->setOnPressed([cuerpo, valor] { AppModal::cerrar(cuerpo, valor); });
    return b;
}

// The check list of a dialog: one box per entry, `elegidos` kept in the order ticked.
QWidget *listaMarcable(const QList<QPair<qint64, QPair<QString, QString>>> &entradas, std::shared_ptr<QList<qint64>> elegidos, bool marcados,
                       int altoMaximo)
{
    ListaDesplazable lista = listaDesplazable();
    lista.area->setMaximumHeight(altoMaximo);
    for (const auto &[id, textos] : entradas) {
        auto *caja = new QCheckBox(textos.second.isEmpty() ? textos.first : textos.first + QLatin1Char('\n') + textos.second);
        caja->setObjectName(QStringLiteral("marca_%1").arg(id));
        caja->setChecked(marcados);
        if (marcados)
            elegidos->append(id);
        QObject::connect(caja, &QCheckBox::toggled, caja, [elegidos, id = id](bool si) {
            elegidos->removeAll(id);
            if (si)
                elegidos->append(id);
        });
        lista.agregar(caja);
    }
    return lista.area;
}

// One pick of the round being added, and the round itself while its dialog is open.
struct Borrador {
    QString tipo;
    qint64 id = 0;
    QString nombre;
    QList<qint64> mods;
    QString resumen;
    AppTextField *cantidad = nullptr;
    AppTextField *nota = nullptr;
    QString cantidadInicial = QStringLiteral("1");   // the quantity until its field is drawn
};
struct Tanda {
    QList<std::shared_ptr<Borrador>> items;
    std::function<void()> pintar;
    QPointer<QWidget> dialogo;
};

// A pick from the menu: a product at once; a dish after its modifiers, when it has groups. Its
// state comes as arguments, so it outlives the row that was tapped.
QCoro::Task<> agregarAlBorrador(QPointer<CuentaMesaScreen> yo, std::shared_ptr<Tanda> tanda, ItemCatalogo item)
{
    auto b = std::make_shared<Borrador>();
    b->tipo = item.tipoItem();
    b->nombre = item.nombre();
    b->id = (item.esServicio() ? item.idServicio() : item.idProducto()).value_or(0);
    if (item.esServicio()) {
        const std::optional<QJsonObject> r = co_await ServicioService::fetchModificadores(b->id);
        if (!tanda->dialogo || !yo)
            co_return;
        // Without its options the dish cannot be ordered as the kitchen must make it: said, not skipped.
        if (!r) {
            OrvaneToast::error(tanda->dialogo, u("No se pudieron cargar las opciones de ") + item.nombre() + u(". Vuelve a intentarlo."));
            co_return;
        }
        const QJsonArray grupos = r->value(QStringLiteral("grupos")).toArray();
        if (!grupos.isEmpty()) {
            const std::optional<QList<qint64>> ids = co_await yo->elegirModificadores(grupos, item.nombre(), item.precioVenta());
            if (!ids || !tanda->dialogo)
                co_return;
            b->mods = *ids;
            b->resumen = CuentaMesaScreen::resumenModificadores(grupos, *ids);
        }
    }
    // The same dish again, with the same options and no note yet, is one more of that line.
    for (const std::shared_ptr<Borrador> &o : tanda->items) {
        const bool sinNota = !o->nota || o->nota->text().trimmed().isEmpty();
        if (o->tipo != b->tipo || o->id != b->id || o->mods != b->mods || !sinNota)
            continue;
        const QString antes = o->cantidad ? o->cantidad->text() : o->cantidadInicial;
        const std::optional<double> n = cantidad::parseCantidad(antes);
        if (!n || !(*n > 0))
            break;
        const QString despues = cantidad::formatearCantidad(*n + 1);
        o->cantidadInicial = despues;
        if (o->cantidad)
            o->cantidad->setText(despues);
        if (tanda->pintar)
            tanda->pintar();
        co_return;
    }
    tanda->items.append(b);
    if (tanda->pintar)
        tanda->pintar();
}

AppDropdownField *desplegable(const QString &etiquetaCampo, const QString &hint, const QList<QPair<qint64, QString>> &opciones,
                              std::shared_ptr<std::optional<qint64>> valor)
{
    auto *d = new AppDropdownField(etiquetaCampo, hint);
    OpcionesDropdown op;
    for (const auto &[id, texto] : opciones)
        op.append({id, texto});
    d->setOptions(op);
    if (*valor)
        d->setValue(**valor);
    QObject::connect(d, &AppDropdownField::changed, d, [d, valor](const QVariant &v) {
        d->setValue(v);
        *valor = v.toLongLong();
    });
    return d;
}
}

CuentaMesaScreen::CuentaMesaScreen(AmbitoRaiz &ambito, qint64 idCuentaMesa, QWidget *parent)
    : QWidget(parent), ambito_(ambito), idCuenta_(idCuentaMesa)
{
    setObjectName(QStringLiteral("cuentaMesaScreen"));
    raiz_ = new QVBoxLayout(this);
    raiz_->setContentsMargins(0, 0, 0, 0);
    cabecera_ = cabeceraConVolver(this, QStringLiteral("Cuenta de mesa"));
    barra_ = new QWidget;
    barraLayout_ = new QHBoxLayout(barra_);
    barraLayout_->setContentsMargins(0, 0, 0, 0);
    barraLayout_->setSpacing(8);
    cabecera_->addAction(barra_);
    raiz_->addWidget(cabecera_);
    connect(&ambito_.auth(), &NotificadorBase::changed, this, [this] { pintar(); });
    pintar();
    cargar();
    QTimer::singleShot(0, this, [this] { cargarDisponibilidadFe(); });
}

bool CuentaMesaScreen::puede(const QString &seccion, const QString &accion) const
{
    return ambito_.auth().puede(seccion, accion);
}

bool CuentaMesaScreen::abierta() const
{
    return cuenta_ && cuenta_->value(QStringLiteral("estado")).toString() == QStringLiteral("abierta");
}

QString CuentaMesaScreen::tipoPedido() const
{
    const QString t = cuenta_ ? cuenta_->value(QStringLiteral("tipo_pedido")).toString() : QString();
    return t.isEmpty() ? QStringLiteral("mesa") : t;
}

double CuentaMesaScreen::consumoLineas(const QJsonObject &cuenta)
{
    double suma = 0;
    for (const QJsonValue &v : cuenta.value(QStringLiteral("lineas")).toArray()) {
        const QJsonObject l = v.toObject();
        if (l.value(QStringLiteral("estado_linea")).toString() == ce::kAnulada)
            continue;
        suma += numero(l.value(QStringLiteral("cantidad"))) * numero(l.value(QStringLiteral("precio_unitario")));
    }
    return redondear2(suma);
}

double CuentaMesaScreen::cargoEnvio(const QJsonObject &cuenta)
{
    return cuenta.value(QStringLiteral("tipo_pedido")).toString() == QStringLiteral("domicilio") ? numero(cuenta.value(QStringLiteral("cargo_envio")))
                                                                                                 : 0;
}

double CuentaMesaScreen::totalParcial(const QJsonObject &cuenta)
{
    return redondear2(consumoLineas(cuenta) + cargoEnvio(cuenta));
}

QString CuentaMesaScreen::nombreMesaDe(const QJsonValue &idMesa) const
{
    if (!idMesa.isDouble())
        return {};
    const qint64 id = idMesa.toInteger();
    if (!mesas_.contains(id))
        return QStringLiteral("#") + QString::number(id);
    const auto &[mesa, zona] = mesas_.value(id);
    QString t = etiqueta_mesa::etiquetaMesa(mesa);
    if (!zona.isEmpty())
        t += QStringLiteral(" (") + zona + QLatin1Char(')');
    return t;
}

QString CuentaMesaScreen::nombreMesa() const
{
    return cuenta_ ? nombreMesaDe(cuenta_->value(QStringLiteral("id_mesa"))) : QString();
}

QCoro::Task<> CuentaMesaScreen::cargar()
{
    QPointer<CuentaMesaScreen> yo(this);
    cargando_ = true;
    pintar();
    const std::optional<QJsonObject> c = co_await SalonService::fetchCuenta(idCuenta_);
    if (!yo)
        co_return;
    if (!c) {
        fallo_ = true;
        cargando_ = false;
        pintar();
        co_return;
    }
    if (mesas_.isEmpty()) {
        const std::optional<QJsonArray> zonas = co_await SalonService::fetchZonas(idNegocio(ambito_), true);
        if (!yo)
            co_return;
        for (const QJsonValue &z : zonas.value_or(QJsonArray()))
            for (const QJsonValue &m : z.toObject().value(QStringLiteral("mesas")).toArray())
                mesas_.insert(m.toObject().value(QStringLiteral("id_mesa")).toInteger(),
                              {m.toObject().value(QStringLiteral("nombre")).toVariant().toString(),
                               z.toObject().value(QStringLiteral("nombre")).toString()});
    }
    cuenta_ = *c;
    fallo_ = false;
    cargando_ = false;
    pintar();
    emit cargada();
}

QCoro::Task<> CuentaMesaScreen::cargarDisponibilidadFe()
{
    QPointer<CuentaMesaScreen> yo(this);
    const std::optional<QJsonObject> config = co_await FacturacionElectronicaService::fetchConfig(idNegocio(ambito_));
    if (!yo)
        co_return;
    feSinLeer_ = !config;
    feDisponible_ = config && config->value(QStringLiteral("fe_activa")) == QJsonValue(true) &&
                    config->value(QStringLiteral("fe_credenciales_completas")) == QJsonValue(true);
}

QCoro::Task<bool> CuentaMesaScreen::procesar(QCoro::Task<ResultadoServicio> escritura)
{
    QPointer<CuentaMesaScreen> yo(this);
    const ResultadoServicio r = co_await std::move(escritura);
    if (!yo)
        co_return false;
    if (!avisar(this, r, QStringLiteral("Listo"), u("No se pudo completar la operación")))
        co_return false;
    co_await cargar();
    co_return true;
}

// ---- painting ----------------------------------------------------------------------------------

void CuentaMesaScreen::pintarBarra()
{
    while (QLayoutItem *i = barraLayout_->takeAt(0)) {
        if (i->widget())
            i->widget()->deleteLater();
        delete i;
    }
    if (cargando_ || fallo_ || !cuenta_)
        return;
    const bool ab = abierta();
    const bool editar = puede(QStringLiteral("CUENTAS_MESA"), QStringLiteral("editar"));
    const auto boton = [this](AppButton *b, const QString &nombre) {
        b->setObjectName(nombre);
        barraLayout_->addWidget(b);
    };
    const auto sec = [](const QString &t, const QString &icono, std::function<QCoro::Task<>()> f) {
        return AppButton::secondary(t, {.icono = icono, .onPressedAsync = std::move(f), .small = true});
    };
    if (ab && editar) {
        boton(sec(QStringLiteral("Agregar"), QStringLiteral("plus"), [this] { return agregarTanda(); }), QStringLiteral("botonAgregar"));
        boton(sec(QStringLiteral("Enviar a cocina"), QStringLiteral("cooking-pot"), [this] { return enviarACocina(); }),
              QStringLiteral("botonEnviarCocina"));
    }
    bool conTanda = false;
    for (const QJsonValue &l : cuenta_->value(QStringLiteral("lineas")).toArray())
        conTanda = conTanda || l.toObject().value(QStringLiteral("numero_tanda")).isDouble();
    if (conTanda)
        boton(sec(QStringLiteral("Reimprimir"), QStringLiteral("printer"), [this] { return reimprimirTanda(); }), QStringLiteral("botonReimprimir"));
    if (ab && editar && tipoPedido() == QStringLiteral("mesa"))
        boton(sec(QStringLiteral("Mover"), QStringLiteral("arrows-left-right"), [this] { return mover(); }), QStringLiteral("botonMover"));
    if (ab && editar && tipoPedido() != QStringLiteral("mesa"))
        boton(sec(QStringLiteral("Entrega"), QStringLiteral("moped"), [this] { return editarEntrega(); }), QStringLiteral("botonEntrega"));
    if (ab && editar)
        boton(sec(QStringLiteral("Unir"), QStringLiteral("git-merge"), [this] { return unir(); }), QStringLiteral("botonUnir"));
    if (ab && puede(QStringLiteral("CUENTAS_MESA"), QStringLiteral("crear")))
        boton(sec(QStringLiteral("Dividir"), QStringLiteral("git-fork"), [this] { return dividir(); }), QStringLiteral("botonDividir"));
    if (ab && puede(QStringLiteral("CUENTAS_MESA"), QStringLiteral("eliminar")))
        boton(AppButton::danger(QStringLiteral("Anular"), {.icono = QStringLiteral("prohibit"), .onPressedAsync = [this] { return anular(); }, .small = true}),
              QStringLiteral("botonAnular"));
    if (ab && puede(QStringLiteral("VENTAS"), QStringLiteral("crear")))
        boton(AppButton::primary(QStringLiteral("Cobrar"), {.icono = QStringLiteral("cash-register"), .onPressedAsync = [this] { return cobrar(); },
                                                            .small = true}),
              QStringLiteral("botonCobrar"));
}

QWidget *CuentaMesaScreen::cabeceraCuenta(const QJsonObject &c)
{
    auto *card = new AppCard(QMargins(16, 12, 16, 12));
    card->setObjectName(QStringLiteral("cabeceraCuenta"));
    auto *fila = new QWidget;
    auto *f = new DisposicionFluida(12, fila);
    const QString tipo = c.value(QStringLiteral("tipo_pedido")).toString().isEmpty() ? QStringLiteral("mesa")
                                                                                     : c.value(QStringLiteral("tipo_pedido")).toString();
    f->addWidget(new AppStatusBadge(Insignia{etiquetaTipo(tipo), rolTipo(tipo)}));
    const QString estado = c.value(QStringLiteral("estado")).toString().isEmpty() ? QStringLiteral("abierta")
                                                                                  : c.value(QStringLiteral("estado")).toString();
    static const QHash<QString, QPair<QString, RolColor>> estados = {
        {QStringLiteral("abierta"), {QStringLiteral("Abierta"), &OrvaneColors::warning}},
        {QStringLiteral("cerrada"), {QStringLiteral("Cerrada"), &OrvaneColors::success}},
        {QStringLiteral("anulada"), {QStringLiteral("Anulada"), &OrvaneColors::danger}},
        {QStringLiteral("unida"), {QStringLiteral("Unida a otra cuenta"), &OrvaneColors::info}}};
    const auto e = estados.value(estado, {estado, &OrvaneColors::text3});
    auto *badge = new AppStatusBadge(Insignia{e.first, e.second});
    badge->setObjectName(QStringLiteral("estadoCuenta"));
    f->addWidget(badge);
    const auto item = [f](const QString &t) { f->addWidget(AppType::etiqueta(t, AppTextStyle::body, &OrvaneColors::text2)); };
    const QJsonValue comensales = c.value(QStringLiteral("comensales"));
    if (!comensales.isUndefined() && !comensales.isNull())
        item(etiqueta_mesa::textoComensales(comensales));
    if (tipo != QStringLiteral("mesa")) {
        if (const QString r = c.value(QStringLiteral("nombre_receptor")).toString(); !r.isEmpty())
            item(r);
        if (const QString t = c.value(QStringLiteral("telefono_contacto")).toString(); !t.isEmpty())
            item(t);
    }
    if (tipo == QStringLiteral("domicilio")) {
        if (const QString d = c.value(QStringLiteral("direccion_entrega")).toString(); !d.isEmpty())
            item(d);
        if (const QString r = c.value(QStringLiteral("nombre_empleado_repartidor")).toString(); !r.isEmpty())
            item(QStringLiteral("Repartidor: ") + r);
    }
    if (c.value(QStringLiteral("abierta_en")).isString())
        item(QStringLiteral("Abierta ") + fechaHora(c.value(QStringLiteral("abierta_en"))));
    if (c.value(QStringLiteral("cerrada_en")).isString())
        item((estado == QStringLiteral("anulada") ? QStringLiteral("Anulada ") : QStringLiteral("Cerrada ")) + fechaHora(c.value(QStringLiteral("cerrada_en"))));
    if (estado == QStringLiteral("anulada") && !c.value(QStringLiteral("motivo_anulacion")).toString().isEmpty())
        item(QStringLiteral("Motivo: ") + c.value(QStringLiteral("motivo_anulacion")).toString());
    if (tipo == QStringLiteral("mesa") && c.value(QStringLiteral("nombre_empleado_mesero")).isString())
        item(c.value(QStringLiteral("nombre_empleado_mesero")).toString());
    card->contenido()->addWidget(fila);
    return card;
}

QWidget *CuentaMesaScreen::filaLinea(const QJsonObject &l, bool ab)
{
    const QString estado = estadoDe(l);
    const bool anulada = estado == ce::kAnulada;
    auto *w = new QWidget;
    const qint64 id = l.value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger();
    w->setObjectName(QStringLiteral("linea_%1").arg(id));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(14, 10, 14, 10);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    auto *arriba = new QHBoxLayout;
    auto *nombre = etiqueta(nombreLinea(l), AppTextStyle::title);
    if (anulada) {
        QFont fnt = nombre->font();
        fnt.setStrikeOut(true);
        nombre->setFont(fnt);
    }
    arriba->addWidget(nombre);
    auto *badge = new AppStatusBadge(Insignia{ce::etiquetaEstadoLinea(estado), rolEstadoLinea(estado)});
    badge->setObjectName(QStringLiteral("estadoLinea"));
    arriba->addWidget(badge);
    if (l.value(QStringLiteral("numero_tanda")).isDouble())
        arriba->addWidget(new AppStatusBadge(Insignia{QStringLiteral("Tanda %1").arg(l.value(QStringLiteral("numero_tanda")).toInteger()),
                                                      &OrvaneColors::text3}));
    arriba->addStretch();
    col->addLayout(arriba);
    const double cant = numero(l.value(QStringLiteral("cantidad"))), precio = numero(l.value(QStringLiteral("precio_unitario")));
    col->addWidget(etiqueta(cantidad::formatearCantidad(cant) + u(" × ") + dinero(precio), AppTextStyle::caption, &OrvaneColors::text2));
    QStringList mods;
    for (const QJsonValue &m : l.value(QStringLiteral("modificadores")).toArray())
        mods << m.toObject().value(QStringLiteral("nombre")).toString();
    if (!mods.isEmpty())
        col->addWidget(etiqueta(mods.join(QStringLiteral(", ")), AppTextStyle::caption, &OrvaneColors::accent));
    if (const QString nota = l.value(QStringLiteral("nota_libre")).toString(); !nota.isEmpty()) {
        auto *n = etiqueta(nota, AppTextStyle::caption, &OrvaneColors::text2);
        QFont fnt = n->font();
        fnt.setItalic(true);
        n->setFont(fnt);
        col->addWidget(n);
    }
    h->addLayout(col, 1);
    auto *importe = etiqueta(dinero(cant * precio), AppTextStyle::title, anulada ? &OrvaneColors::text3 : nullptr);
    if (anulada) {
        QFont fnt = importe->font();
        fnt.setStrikeOut(true);
        importe->setFont(fnt);
    }
    h->addWidget(importe);
    if (ab) {
        const ce::Estado e = estado;
        const bool editar = puede(QStringLiteral("CUENTAS_MESA"), QStringLiteral("editar"));
        const auto icono = [&](const QString &nombre, const QString &glifo, RolColor rol, std::function<void()> f) {
            auto *b = OrvanePressable::botonIcono({.icono = glifo, .color = rol, .tinte = rol, .tooltip = nombre, .onTap = std::move(f)});
            b->setObjectName(nombre);
            h->addWidget(b);
        };
        if (editar && ce::esEditable(e)) {
            icono(u("Editar línea"), QStringLiteral("pencil-simple"), &OrvaneColors::text2, [this, l] { editarLinea(l); });
            icono(u("Quitar línea"), QStringLiteral("trash"), &OrvaneColors::danger, [this, l] { eliminarLinea(l); });
        }
        if (editar && ce::puedeServirse(e))
            icono(QStringLiteral("Marcar servida"), QStringLiteral("check-circle"), &OrvaneColors::success, [this, l] { servirLinea(l); });
        if (puede(QStringLiteral("CUENTAS_MESA"), QStringLiteral("eliminar")) && ce::yaFueACocina(e))
            icono(QStringLiteral("Anular (merma)"), QStringLiteral("prohibit"), &OrvaneColors::danger, [this, l] { anularLinea(l); });
    }
    if (anulada) {
        auto *ef = new QGraphicsOpacityEffect(w);
        ef->setOpacity(0.55);
        w->setGraphicsEffect(ef);
    }
    return w;
}

void CuentaMesaScreen::pintar()
{
    const QString t = tipoPedido();
    if (cargando_)
        cabecera_->setTitle(QStringLiteral("Cuenta de mesa"));
    else if (t == QStringLiteral("llevar"))
        cabecera_->setTitle(QStringLiteral("Para llevar #%1").arg(idCuenta_));
    else if (t == QStringLiteral("domicilio"))
        cabecera_->setTitle(QStringLiteral("Domicilio #%1").arg(idCuenta_));
    else
        cabecera_->setTitle(nombreMesa());
    cabecera_->setSubtitle(!cargando_ && cuenta_ ? QStringLiteral("Cuenta #%1").arg(cuenta_->value(QStringLiteral("id_cuenta_mesa")).toInteger())
                                                 : QString());
    pintarBarra();

    restaurante::cuerpoNuevo(cuerpo_, this);
    auto *v = new QVBoxLayout(cuerpo_);
    v->setContentsMargins(24, 12, 24, 16);
    v->setSpacing(12);
    if (cargando_) {
        v->addWidget(new TableSkeleton({20, 10, 10}, 6), 1);
    } else if (fallo_ || !cuenta_) {
        v->addStretch();
        v->addWidget(etiqueta(QStringLiteral("No se pudo cargar la cuenta"), AppTextStyle::bodyMuted), 0, Qt::AlignHCenter);
        auto *re = AppButton::secondary(QStringLiteral("Reintentar"), {.onPressedAsync = [this] { return cargar(); }});
        re->setObjectName(QStringLiteral("reintentarCuenta"));
        v->addWidget(re, 0, Qt::AlignHCenter);
        v->addStretch();
    } else {
        v->addWidget(cabeceraCuenta(*cuenta_));
        const QJsonArray lineas = cuenta_->value(QStringLiteral("lineas")).toArray();
        auto *panel = new AppCard;
        panel->setObjectName(QStringLiteral("panelLineas"));
        if (lineas.isEmpty()) {
            auto *vacio = etiqueta(u("Todavía no hay líneas en esta cuenta"), AppTextStyle::bodyMuted);
            vacio->setAlignment(Qt::AlignCenter);
            panel->contenido()->addStretch(1);
            panel->contenido()->addWidget(new AppIconView(QStringLiteral("fork-knife"), 40, &OrvaneColors::text4), 0, Qt::AlignHCenter);
            panel->contenido()->addSpacing(10);
            panel->contenido()->addWidget(vacio);
            panel->contenido()->addStretch(1);
        } else {
            ListaDesplazable lista = listaDesplazable();
            for (int k = 0; k < lineas.size(); ++k) {
                if (k > 0)
                    lista.agregar(lineaDivisoria(nullptr));
                lista.agregar(filaLinea(lineas.at(k).toObject(), abierta()));
            }
            panel->contenido()->addWidget(lista.area);
        }
        v->addWidget(panel, 1);
        auto *totales = new AppCard(QMargins(16, 12, 16, 12));
        totales->setObjectName(QStringLiteral("totalesCuenta"));
        const auto filaTotal = [totales](const QString &t, double valor, bool grande, const QString &nombre) {
            auto *h = new QHBoxLayout;
            h->addWidget(AppType::etiqueta(t, grande ? AppTextStyle::title : AppTextStyle::body));
            h->addStretch();
            auto *l = AppType::etiqueta(dinero(valor), grande ? AppTextStyle::kpiValue : AppTextStyle::body, grande ? &OrvaneColors::accent : nullptr);
            l->setObjectName(nombre);
            h->addWidget(l);
            totales->contenido()->addLayout(h);
        };
        if (cargoEnvio(*cuenta_) > 0) {
            filaTotal(QStringLiteral("Consumo"), consumoLineas(*cuenta_), false, QStringLiteral("consumo"));
            filaTotal(u("Envío"), cargoEnvio(*cuenta_), false, QStringLiteral("envio"));
            totales->contenido()->addWidget(lineaDivisoria(totales));
        }
        filaTotal(QStringLiteral("TOTAL PARCIAL"), totalParcial(*cuenta_), true, QStringLiteral("totalParcial"));
        v->addWidget(totales);
    }
    raiz_->addWidget(cuerpo_, 1);
}

// ---- adding a round ------------------------------------------------------------------------------

bool CuentaMesaScreen::grupoRequerido(const QJsonObject &g)
{
    return g.value(QStringLiteral("obligatorio")) == QJsonValue(true) || qint64(numero(g.value(QStringLiteral("min_selecciones")))) >= 1;
}

QStringList CuentaMesaScreen::gruposFaltantes(const QJsonArray &grupos, const QMap<qint64, QList<qint64>> &eleccion)
{
    QStringList faltan;
    for (const QJsonValue &gv : grupos) {
        const QJsonObject g = gv.toObject();
        if (!grupoRequerido(g))
            continue;
        const qint64 minimo = std::max<qint64>(1, qint64(numero(g.value(QStringLiteral("min_selecciones")))));
        if (eleccion.value(g.value(QStringLiteral("id_modificador_grupo")).toInteger()).size() < minimo)
            faltan << g.value(QStringLiteral("nombre")).toString();
    }
    return faltan;
}

QString CuentaMesaScreen::etiquetaOpcion(const QJsonObject &o)
{
    const double delta = numero(o.value(QStringLiteral("delta_precio")));
    QString t = o.value(QStringLiteral("nombre")).toString();
    if (delta != 0)
        t += QStringLiteral("  (") + (delta > 0 ? QStringLiteral("+") : QStringLiteral("-")) + dinero(std::abs(delta)) + QLatin1Char(')');
    return t;
}

QString CuentaMesaScreen::resumenModificadores(const QJsonArray &grupos, const QList<qint64> &ids)
{
    QStringList nombres;
    for (const QJsonValue &g : grupos)
        for (const QJsonValue &o : g.toObject().value(QStringLiteral("opciones")).toArray())
            if (ids.contains(o.toObject().value(QStringLiteral("id_modificador")).toInteger()))
                nombres << o.toObject().value(QStringLiteral("nombre")).toString();
    return nombres.join(QStringLiteral(", "));
}

QCoro::Task<std::optional<QList<qint64>>> CuentaMesaScreen::elegirModificadores(QJsonArray grupos, QString plato, double precioBase)
{
    auto eleccion = std::make_shared<QMap<qint64, QList<qint64>>>();
    for (const QJsonValue &g : grupos)
        eleccion->insert(g.toObject().value(QStringLiteral("id_modificador_grupo")).toInteger(), {});
    auto *cuerpo = new QWidget;
    auto *v = new QVBoxLayout(cuerpo);
    v->setContentsMargins(0, 0, 0, 0);
    auto *agregar = AppButton::primary(QStringLiteral("Agregar"), {.icono = QStringLiteral("check")});
    agregar->setObjectName(QStringLiteral("agregarModificadores"));
    auto *precio = etiqueta(QString(), AppTextStyle::title, &OrvaneColors::accent);
    precio->setObjectName(QStringLiteral("precioVistaPrevia"));
    auto *falta = etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::danger);
    falta->setObjectName(QStringLiteral("faltaElegir"));
    QList<QPair<QAbstractButton *, QPair<qint64, qint64>>> controles;   // (control, (group, option))
    auto actualizar = std::make_shared<std::function<void()>>();
    for (const QJsonValue &gv : grupos) {
        const QJsonObject g = gv.toObject();
        const qint64 idg = g.value(QStringLiteral("id_modificador_grupo")).toInteger();
        auto *titulo = new QHBoxLayout;
        titulo->addWidget(etiqueta(g.value(QStringLiteral("nombre")).toString(), AppTextStyle::title));
        if (grupoRequerido(g))
            titulo->addWidget(new AppStatusBadge(QStringLiteral("Obligatorio"), AppStatusBadge::Kind::warning));
        titulo->addStretch();
        v->addLayout(titulo);
        const QJsonValue maxV = g.value(QStringLiteral("max_selecciones"));
        const std::optional<qint64> maximo = maxV.isUndefined() || maxV.isNull() ? std::nullopt : std::optional<qint64>(qint64(numero(maxV)));
        if (maximo && *maximo != 1)
            v->addWidget(etiqueta(QStringLiteral("Elige hasta %1").arg(*maximo), AppTextStyle::caption, &OrvaneColors::text3));
        for (const QJsonValue &ov : g.value(QStringLiteral("opciones")).toArray()) {
            const QJsonObject o = ov.toObject();
            if (o.value(QStringLiteral("activo")) == QJsonValue(false))
                continue;
            const qint64 ido = o.value(QStringLiteral("id_modificador")).toInteger();
            QAbstractButton *b = maximo == 1 ? static_cast<QAbstractButton *>(new QRadioButton(etiquetaOpcion(o)))
                                             : static_cast<QAbstractButton *>(new QCheckBox(etiquetaOpcion(o)));
            b->setObjectName(QStringLiteral("opcion_%1").arg(ido));
            b->setAutoExclusive(false);
            QObject::connect(b, &QAbstractButton::clicked, b, [=](bool marcado) {
                QList<qint64> &sel = (*eleccion)[idg];
                if (maximo == 1) {
                    const bool estaba = sel.contains(ido);
                    sel.clear();
                    if (!estaba)
                        sel.append(ido);
                } else {
                    sel.removeAll(ido);
                    if (marcado)
                        sel.append(ido);
                }
                (*actualizar)();
            });
            controles.append({b, {idg, ido}});
            v->addWidget(b);
        }
    }
    auto *cajaPrecio = new AppCard(QMargins(12, 8, 12, 8));
    auto *hp = new QHBoxLayout;
    hp->addWidget(etiqueta(QStringLiteral("PRECIO (VISTA PREVIA)"), AppTextStyle::labelMuted));
    hp->addStretch();
    hp->addWidget(precio);
    cajaPrecio->contenido()->addLayout(hp);
    v->addWidget(cajaPrecio);
    v->addWidget(falta);
    *actualizar = [=] {
        double total = precioBase;
        for (const QJsonValue &gv : grupos) {
            const QJsonObject g = gv.toObject();
            const qint64 idg = g.value(QStringLiteral("id_modificador_grupo")).toInteger();
            const QJsonValue maxV = g.value(QStringLiteral("max_selecciones"));
            const bool conMaximo = !(maxV.isUndefined() || maxV.isNull());
            const int lleno = eleccion->value(idg).size();
            for (const auto &[b, par] : controles) {
                if (par.first != idg)
                    continue;
                const bool marcado = eleccion->value(idg).contains(par.second);
                b->setChecked(marcado);
                b->setEnabled(marcado || !conMaximo || qint64(numero(maxV)) == 1 || lleno < qint64(numero(maxV)));
            }
            for (const QJsonValue &ov : g.value(QStringLiteral("opciones")).toArray())
                if (eleccion->value(idg).contains(ov.toObject().value(QStringLiteral("id_modificador")).toInteger()))
                    total += numero(ov.toObject().value(QStringLiteral("delta_precio")));
        }
        precio->setText(dinero(total));
        const QStringList faltan = gruposFaltantes(grupos, *eleccion);
        falta->setText(faltan.isEmpty() ? QString() : QStringLiteral("Falta elegir: ") + faltan.join(QStringLiteral(", ")));
        falta->setVisible(!faltan.isEmpty());
        agregar->setEnabled(faltan.isEmpty());
    };
    agregar->setOnPressed([cuerpo] { AppModal::cerrar(cuerpo, true); });
    (*actualizar)();
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Modificadores"), cuerpo,
                                               {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("Cancelar")), cuerpo, false), agregar},
                                                .maxHeight = 620,
                                                .subtitle = plato,
                                                .width = 480});
    if (r != QVariant(true))
        co_return std::nullopt;
    QList<qint64> ids;
    for (const QJsonValue &g : grupos)
        ids += eleccion->value(g.toObject().value(QStringLiteral("id_modificador_grupo")).toInteger());
    co_return ids;
}

QCoro::Task<> CuentaMesaScreen::agregarTanda()
{
    QPointer<CuentaMesaScreen> yo(this);
    CatalogoNotifier &catalogo = ambito_.de<CatalogoNotifier>();
    auto tanda = std::make_shared<Tanda>();
    auto borrador = std::shared_ptr<QList<std::shared_ptr<Borrador>>>(tanda, &tanda->items);
    auto *cuerpo = new QWidget;
    auto *v = new QVBoxLayout(cuerpo);
    v->setContentsMargins(0, 0, 0, 0);
    auto *buscar = new AppTextField(QStringLiteral("BUSCAR EN LA CARTA"), QString::fromUtf8("Nombre o código..."));
    buscar->setObjectName(QStringLiteral("buscarCarta"));
    buscar->setIcono(QStringLiteral("magnifying-glass"));
    v->addWidget(buscar);
    auto *resultados = new QScrollArea;
    resultados->setObjectName(QStringLiteral("resultadosCarta"));
    resultados->setFixedHeight(160);
    resultados->setWidgetResizable(true);
    resultados->setFrameShape(QFrame::NoFrame);
    v->addWidget(resultados);
    v->addWidget(lineaDivisoria(cuerpo));
    auto *tituloTanda = etiqueta(QString(), AppTextStyle::labelMuted);
    tituloTanda->setObjectName(QStringLiteral("tituloTanda"));
    v->addWidget(tituloTanda);
    auto *listaBorrador = new QScrollArea;
    listaBorrador->setObjectName(QStringLiteral("borradorTanda"));
    listaBorrador->setMaximumHeight(200);
    listaBorrador->setWidgetResizable(true);
    listaBorrador->setFrameShape(QFrame::NoFrame);
    v->addWidget(listaBorrador);
    tanda->dialogo = cuerpo;

    auto pintarBorrador = std::make_shared<std::function<void()>>();
    *pintarBorrador = [=] {
        tituloTanda->setText(QStringLiteral("TANDA A AGREGAR (%1)").arg(borrador->size()));
        auto *lienzo = new QWidget;
        auto *col = new QVBoxLayout(lienzo);
        col->setContentsMargins(0, 0, 0, 0);
        if (borrador->isEmpty())
            col->addWidget(etiqueta(u("Toca un plato de arriba para añadirlo"), AppTextStyle::bodyMuted));
        for (int k = 0; k < borrador->size(); ++k) {
            const std::shared_ptr<Borrador> b = borrador->at(k);
            auto *fila = new QWidget;
            fila->setObjectName(QStringLiteral("borrador_%1").arg(k));
            auto *h = new QHBoxLayout(fila);
            h->setContentsMargins(0, 4, 0, 4);
            auto *nom = new QVBoxLayout;
            auto *ln = etiqueta(b->nombre, AppTextStyle::body);
            ln->setMaximumWidth(150);
            ln->setText(ln->fontMetrics().elidedText(b->nombre, Qt::ElideRight, 150));
            nom->addWidget(ln);
            if (!b->resumen.isEmpty())
                nom->addWidget(etiqueta(b->resumen, AppTextStyle::caption, &OrvaneColors::accent));
            h->addLayout(nom);
            // The fields keep what was typed across repaints: they move to the new row.
            const QString cant = b->cantidad ? b->cantidad->text() : b->cantidadInicial;
            const QString nota = b->nota ? b->nota->text() : QString();
            b->cantidad = new AppTextField(QStringLiteral("CANT."));
            b->cantidad->setObjectName(QStringLiteral("cantidadBorrador"));
            b->cantidad->setFixedWidth(64);
            b->cantidad->setInputFormatters({cantidad::CantidadInputFormatter{}});
            b->cantidad->setText(cant);
            b->nota = new AppTextField(QStringLiteral("NOTA"), QStringLiteral("Sin cebolla..."));
            b->nota->setObjectName(QStringLiteral("notaBorrador"));
            b->nota->setText(nota);
            h->addWidget(b->cantidad);
            h->addWidget(b->nota, 1);
            auto *quitar = OrvanePressable::botonIcono({.icono = QStringLiteral("trash"), .color = &OrvaneColors::danger, .tinte = &OrvaneColors::danger,
                                                        .tooltip = QStringLiteral("Quitar"), .onTap = [=] {
                                                            borrador->removeAll(b);
                                                            QTimer::singleShot(0, lienzo, [=] { (*pintarBorrador)(); });
                                                        }});
            quitar->setObjectName(QStringLiteral("quitarBorrador"));
            h->addWidget(quitar);
            col->addWidget(fila);
        }
        col->addStretch();
        listaBorrador->setWidget(lienzo);
    };

    auto pintarResultados = std::make_shared<std::function<void()>>();
    *pintarResultados = [=, &catalogo] {
        auto *lienzo = new QWidget;
        auto *col = new QVBoxLayout(lienzo);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        const CatalogoState &st = catalogo.state();
        if (st.cargando) {
            col->addWidget(etiqueta(QStringLiteral("Cargando la carta..."), AppTextStyle::bodyMuted));
        } else {
            const QString q = buscar->text().trimmed().toLower();
            QList<ItemCatalogo> platos, productos;
            for (const ItemCatalogo &it : st.items) {
                if (it.json.value(QStringLiteral("es_cargo_envio")) == QJsonValue(true))
                    continue;
                if (!q.isEmpty() && !it.nombre().toLower().contains(q) && !it.codigoComercial().value_or(QString()).toLower().contains(q))
                    continue;
                (it.esServicio() ? platos : productos).append(it);
            }
            const QList<ItemCatalogo> todos = platos + productos;
            if (todos.isEmpty())
                col->addWidget(etiqueta(QStringLiteral("Sin resultados"), AppTextStyle::bodyMuted));
            for (const ItemCatalogo &it : todos) {
                auto *fila = new OrvanePressable;
                fila->setObjectName(QStringLiteral("carta_") + it.clave());
                fila->setPadding(QMargins(8, 6, 8, 6));
                fila->contenido()->addWidget(new AppIconView(it.esServicio() ? QStringLiteral("fork-knife") : QStringLiteral("package"), 16));
                fila->contenido()->addWidget(etiqueta(it.nombre(), AppTextStyle::body), 1);
                fila->contenido()->addWidget(etiqueta(dinero(it.precioVenta()), AppTextStyle::body, &OrvaneColors::text2));
                fila->contenido()->addWidget(new AppIconView(QStringLiteral("plus-circle"), 16, &OrvaneColors::accent));
                fila->setOnTap([yo, tanda, it] { agregarAlBorrador(yo, tanda, it); });
                col->addWidget(fila);
            }
        }
        col->addStretch();
        resultados->setWidget(lienzo);
    };
    QObject::connect(buscar, &AppTextField::changed, cuerpo, [=] { (*pintarResultados)(); });
    QObject::connect(&catalogo, &NotificadorBase::changed, cuerpo, [=] { (*pintarResultados)(); });
    (*pintarResultados)();
    (*pintarBorrador)();
    tanda->pintar = [pintarBorrador] { (*pintarBorrador)(); };

    const QVariant r = co_await AppModal::show(
        this, QStringLiteral("Agregar a la cuenta"), cuerpo,
        {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("Cancelar")), cuerpo, false),
                     cerrarCon(AppButton::primary(QStringLiteral("Agregar tanda"), {.icono = QStringLiteral("check")}), cuerpo, true)},
         .maxHeight = 620,
         .subtitle = nombreMesa(),
         .width = 560});
    // The repaint functions refer to themselves and to the round: let them go with the dialog.
    tanda->pintar = nullptr;
    *pintarBorrador = nullptr;
    if (!yo || r != QVariant(true) || borrador->isEmpty())
        co_return;
    QJsonArray items;
    for (const std::shared_ptr<Borrador> &b : *borrador) {
        const double cant = cantidad::parseCantidad(b->cantidad ? b->cantidad->text() : QStringLiteral("1")).value_or(0);
        if (!(cant > 0))
            continue;
        const bool servicio = b->tipo == QStringLiteral("servicio");
        QJsonObject it{{QStringLiteral("tipo_item"), b->tipo}, {servicio ? QStringLiteral("id_servicio") : QStringLiteral("id_producto"), b->id},
                       {QStringLiteral("cantidad"), cant}};
        if (const QString nota = b->nota ? b->nota->text().trimmed() : QString(); !nota.isEmpty())
            it.insert(QStringLiteral("nota_libre"), nota);
        if (!b->mods.isEmpty()) {
            QJsonArray m;
            for (qint64 id : b->mods)
                m.append(id);
            it.insert(QStringLiteral("modificadores"), m);
        }
        items.append(it);
    }
    if (items.isEmpty())
        co_return;
    co_await procesar(SalonService::agregarLineas(idCuenta_, items));
}

// ---- kitchen and line actions ----------------------------------------------------------------------

QCoro::Task<> CuentaMesaScreen::imprimirTanda(QJsonObject tanda)
{
    // The round is sent already: a ticket that did not print is said, and "Reimprimir" repeats it.
    QPointer<CuentaMesaScreen> yo(this);
    const QStringList fallas = co_await ComandaPdf::imprimir(tanda, this);
    if (yo && !fallas.isEmpty())
        OrvaneToast::warning(yo, u("No se pudo imprimir la comanda de ") + fallas.join(u("; ")) + u(". Usa «Reimprimir» para repetirla."));
}

QCoro::Task<> CuentaMesaScreen::enviarACocina()
{
    QPointer<CuentaMesaScreen> yo(this);
    QList<QPair<qint64, QPair<QString, QString>>> entradas;
    for (const QJsonValue &v : cuenta_.value_or(QJsonObject()).value(QStringLiteral("lineas")).toArray()) {
        const QJsonObject l = v.toObject();
        if (!ce::puedeEnviarse(ce::de(l.value(QStringLiteral("estado_linea")))))
            continue;
        QString detalle = cantidad::formatearCantidad(numero(l.value(QStringLiteral("cantidad"))));
        if (const QString nota = l.value(QStringLiteral("nota_libre")).toString(); !nota.isEmpty())
            detalle += u(" · ") + nota;
        entradas.append({l.value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger(), {nombreLinea(l), detalle}});
    }
    if (entradas.isEmpty()) {
        OrvaneToast::warning(this, u("No hay líneas pedidas para enviar a cocina"));
        co_return;
    }
    auto elegidas = std::make_shared<QList<qint64>>();
    auto *cuerpo = cuerpoTexto({});
    cuerpo->layout()->addWidget(listaMarcable(entradas, elegidas, true, 380));
    const QVariant r = co_await AppModal::show(
        this, QStringLiteral("Enviar a cocina"), cuerpo,
        {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("Cancelar")), cuerpo, false),
                     cerrarCon(AppButton::primary(QStringLiteral("Enviar a cocina")), cuerpo, true)},
         .maxHeight = 520,
         .subtitle = QStringLiteral("Lo que se desmarque se queda pedido para mandarlo después"),
         .width = 460});
    if (!yo || r != QVariant(true) || elegidas->isEmpty())
        co_return;
    const ResultadoServicio res = co_await SalonService::enviarACocina(idCuenta_, *elegidas);
    if (!yo)
        co_return;
    if (!res.exito()) {
        OrvaneToast::error(this, res.texto().isEmpty() ? QStringLiteral("No se pudo enviar a cocina") : res.texto());
        co_return;
    }
    OrvaneToast::success(this, res.texto().isEmpty() ? QStringLiteral("Enviado a cocina") : res.texto());
    co_await cargar();
    if (yo && res.data().value(QStringLiteral("tanda")).isObject())
        co_await imprimirTanda(res.data().value(QStringLiteral("tanda")).toObject());
}

QCoro::Task<> CuentaMesaScreen::servirLinea(QJsonObject linea)
{
    co_await procesar(SalonService::servir(idCuenta_, {linea.value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger()}));
}

QCoro::Task<> CuentaMesaScreen::anularLinea(QJsonObject linea)
{
    QPointer<CuentaMesaScreen> yo(this);
    auto *cuerpo = cuerpoTexto({});
    if (ce::yaFueACocina(ce::de(linea.value(QStringLiteral("estado_linea"))))) {
        auto *aviso = etiqueta(u("Este plato ya salió hacia la cocina: anularlo es MERMA, el insumo ya se gastó."), AppTextStyle::caption,
                               &OrvaneColors::warning);
        aviso->setWordWrap(true);
        cuerpo->layout()->addWidget(aviso);
    }
    auto *motivo = new AppTextField(QStringLiteral("MOTIVO"), u("Se cayó, el cliente cambió de idea..."));
    motivo->setObjectName(QStringLiteral("campoMotivo"));
    motivo->setMaxLines(3);
    cuerpo->layout()->addWidget(motivo);
    auto *confirmar = cerrarCon(AppButton::danger(u("Anular línea")), cuerpo, true);
    confirmar->setObjectName(QStringLiteral("confirmarAnularLinea"));
    confirmar->setEnabled(false);
    QObject::connect(motivo, &AppTextField::changed, confirmar, [confirmar](const QString &t) { confirmar->setEnabled(!t.trimmed().isEmpty()); });
    const QVariant r = co_await AppModal::show(this, u("Anular línea"), cuerpo,
                                               {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("Cancelar")), cuerpo, false), confirmar},
                                                .subtitle = nombreLinea(linea),
                                                .width = 420});
    if (!yo || r != QVariant(true))
        co_return;
    const QString texto = motivo->text().trimmed();
    if (texto.isEmpty()) {
        OrvaneToast::warning(this, QStringLiteral("El motivo es obligatorio"));
        co_return;
    }
    co_await procesar(SalonService::anularLinea(linea.value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger(), texto));
}

QCoro::Task<> CuentaMesaScreen::eliminarLinea(QJsonObject linea)
{
    QPointer<CuentaMesaScreen> yo(this);
    if (!ce::esEditable(ce::de(linea.value(QStringLiteral("estado_linea"))))) {
        OrvaneToast::warning(this, u("Esta línea ya se envió a cocina: se anula con motivo, no se quita"));
        co_return;
    }
    const QString nombre = nombreLinea(linea).isEmpty() ? u("este ítem") : nombreLinea(linea);
    auto *cuerpo = cuerpoTexto(u("¿Quitar \"") + nombre + u("\" de la cuenta?"));
    auto *quitar = cerrarCon(AppButton::danger(QStringLiteral("Quitar"), {.icono = QStringLiteral("trash")}), cuerpo, true);
    quitar->setObjectName(QStringLiteral("confirmarQuitar"));
    const QVariant r = co_await AppModal::show(this, u("Quitar línea"), cuerpo,
                                               {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("Cancelar")), cuerpo, false), quitar},
                                                .width = 380});
    if (!yo || r != QVariant(true))
        co_return;
    co_await procesar(SalonService::eliminarLinea(linea.value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger()));
}

QCoro::Task<> CuentaMesaScreen::editarLinea(QJsonObject linea)
{
    QPointer<CuentaMesaScreen> yo(this);
    if (!ce::esEditable(ce::de(linea.value(QStringLiteral("estado_linea"))))) {
        OrvaneToast::warning(this, u("Esta línea ya se envió a cocina: se anula con motivo, no se edita"));
        co_return;
    }
    auto *cuerpo = cuerpoTexto({});
    auto *cant = new AppTextField(QStringLiteral("CANTIDAD"));
    cant->setObjectName(QStringLiteral("campoCantidad"));
    cant->setInputFormatters({cantidad::CantidadInputFormatter{}});
    const QJsonValue c = linea.value(QStringLiteral("cantidad"));
    cant->setText(cantidad::formatearCantidad(c.isUndefined() || c.isNull() ? 1.0 : numero(c)));
    auto *nota = new AppTextField(QStringLiteral("NOTA"), QStringLiteral("Sin cebolla..."));
    nota->setObjectName(QStringLiteral("campoNota"));
    nota->setMaxLines(2);
    nota->setText(linea.value(QStringLiteral("nota_libre")).toString());
    cuerpo->layout()->addWidget(cant);
    cuerpo->layout()->addWidget(nota);
    auto *guardar = cerrarCon(AppButton::primary(QStringLiteral("Guardar"), {.icono = QStringLiteral("check")}), cuerpo, true);
    guardar->setObjectName(QStringLiteral("guardarLinea"));
    const QVariant r = co_await AppModal::show(this, u("Editar línea"), cuerpo,
                                               {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("Cancelar")), cuerpo, false), guardar},
                                                .subtitle = nombreLinea(linea),
                                                .width = 380});
    if (!yo || r != QVariant(true))
        co_return;
    const double q = cantidad::parseCantidadOCero(cant->text());
    if (!(q > 0)) {
        OrvaneToast::warning(this, QStringLiteral("La cantidad debe ser mayor que cero"));
        co_return;
    }
    co_await procesar(SalonService::actualizarLinea(linea.value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger(),
                                                             {{QStringLiteral("cantidad"), q}, {QStringLiteral("nota_libre"), nota->text().trimmed()}}));
}

QCoro::Task<> CuentaMesaScreen::reimprimirTanda()
{
    QPointer<CuentaMesaScreen> yo(this);
    QList<qint64> tandas;
    for (const QJsonValue &v : cuenta_.value_or(QJsonObject()).value(QStringLiteral("lineas")).toArray()) {
        const QJsonValue t = v.toObject().value(QStringLiteral("numero_tanda"));
        if (t.isDouble() && !tandas.contains(t.toInteger()))
            tandas.append(t.toInteger());
    }
    std::sort(tandas.begin(), tandas.end());
    if (tandas.isEmpty()) {
        OrvaneToast::warning(this, QStringLiteral("Esta cuenta todavía no ha enviado ninguna tanda"));
        co_return;
    }
    QList<QPair<qint64, QString>> opciones;
    for (qint64 t : tandas)
        opciones.append({t, QStringLiteral("Tanda %1").arg(t)});
    auto elegida = std::make_shared<std::optional<qint64>>(tandas.last());
    auto *cuerpo = cuerpoTexto({});
    auto *d = desplegable(QStringLiteral("TANDA"), QStringLiteral("Selecciona..."), opciones, elegida);
    d->setObjectName(QStringLiteral("campoTanda"));
    cuerpo->layout()->addWidget(d);
    auto *ok = cerrarCon(AppButton::primary(QStringLiteral("Reimprimir"), {.icono = QStringLiteral("printer")}), cuerpo, true);
    ok->setObjectName(QStringLiteral("confirmarReimprimir"));
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Reimprimir tanda"), cuerpo,
                                               {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("Cancelar")), cuerpo, false), ok},
                                                .width = 380});
    if (!yo || r != QVariant(true) || !*elegida)
        co_return;
    const std::optional<QJsonObject> tanda = co_await SalonService::fetchTanda(idCuenta_, int(**elegida));
    if (!yo)
        co_return;
    if (!tanda) {
        OrvaneToast::error(this, QStringLiteral("No se pudo recuperar esa tanda"));
        co_return;
    }
    co_await imprimirTanda(*tanda);
}

// ---- charge ---------------------------------------------------------------------------------------------

QCoro::Task<bool> CuentaMesaScreen::confirmarCobroConPendientes()
{
    int n = 0;
    for (const QJsonValue &v : cuenta_.value_or(QJsonObject()).value(QStringLiteral("lineas")).toArray())
        if (ce::puedeEnviarse(estadoDe(v.toObject())))
            ++n;
    if (n == 0)
        co_return true;
    const QString texto = n == 1 ? u("Hay 1 plato que todavía no se envió a cocina. Si cobras ahora, la cocina no lo recibirá.")
                                 : u("Hay %1 platos que todavía no se enviaron a cocina. Si cobras ahora, la cocina no los recibirá.").arg(n);
    auto *cuerpo = cuerpoTexto(texto);
    auto *igual = cerrarCon(AppButton::primary(QStringLiteral("Cobrar igual")), cuerpo, true);
    igual->setObjectName(QStringLiteral("cobrarIgual"));
    const QVariant r = co_await AppModal::show(this, u("¿Cobrar con platos sin enviar?"), cuerpo,
                                               {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("Volver")), cuerpo, false), igual},
                                                .width = 440});
    co_return r == QVariant(true);
}

QCoro::Task<> CuentaMesaScreen::cobrar(std::optional<DatosCobro> anterior)
{
    QPointer<CuentaMesaScreen> yo(this);
    if (!cuenta_)
        co_return;
    const QJsonObject cuenta = *cuenta_;
    if (cuenta.value(QStringLiteral("lineas")).toArray().isEmpty()) {
        OrvaneToast::warning(this, QStringLiteral("No se puede cobrar una mesa vacía"));
        co_return;
    }
    if (!anterior && !(co_await confirmarCobroConPendientes()))
        co_return;
    if (!yo)
        co_return;
    const bool mesa = tipoPedido() == QStringLiteral("mesa");
    // A closed register is found before the charge is filled in.
    if (!anterior && !(co_await cobro_documento::cajaAbiertaAntesDeCobrar(
                         this, ambito_, mesa ? u("Debes abrir tu caja antes de cobrar esta mesa. Ábrela para continuar.")
                                             : u("Debes abrir tu caja antes de cobrar este pedido. Ábrela para continuar."))))
        co_return;
    if (!yo)
        co_return;
    std::optional<DatosCobro> datos = anterior;
    if (!datos) {
        const double consumo = consumoLineas(cuenta), envio = cargoEnvio(cuenta);
        QList<FilaResumenCobro> filas{{QStringLiteral("Consumo"), dinero(consumo)}};
        if (envio > 0)
            filas.append({u("Envío"), dinero(envio)});
        const qint64 id = idCuenta_;
        datos = co_await ModalCobro::show(
            this, {.feDesconocida = feSinLeer_,
                   .feDisponible = feDisponible_,
                   .filas = filas,
                   .subtitulo = mesa ? nombreMesa()
                                     : (tipoPedido() == QStringLiteral("llevar") ? QStringLiteral("Para llevar") : QStringLiteral("Domicilio")) +
                                           QStringLiteral(" #%1").arg(id),
                   .titulo = mesa ? QStringLiteral("Cobrar mesa") : QStringLiteral("Cobrar pedido"),
                   .total = Dinero::desdePesos(totalParcial(cuenta)).value_or(Dinero()),
                   .baseSugerenciaPropina = Dinero::desdePesos(consumo).value_or(Dinero()),
                   .mostrarPropina = true,
                   .permitirCliente = true,
                   .buscadorCliente = ClienteSearchField::buscador(ambito_),
                   .previsualizar = [id](std::optional<QJsonObject> cliente) -> QCoro::Task<std::optional<VistaPreviaCobro>> {
                       co_return co_await VentaService::previsualizarRuta(
                           SalonService::rutaPrevisualizar(id),
                           {{QStringLiteral("id_cliente"), cliente ? cliente->value(QStringLiteral("id_cliente")) : QJsonValue(QJsonValue::Null)}});
                   }});
        if (!datos)
            co_return;
    }
    if (!yo)
        co_return;
    const QJsonObject cuerpo = datos->toJson();
    const ResultadoCobro r = co_await SalonService::cobrarCuenta(idCuenta_, cuerpo, intentoCobro_.clave(cuerpo));
    if (!yo)
        co_return;
    if (r.requiereCaja) {
        if (ambito_.auth().haySesion())
            co_await ambito_.caja().cargar(idNegocio(ambito_));
        if (!yo)
            co_return;
        auto *cuerpo = cuerpoTexto(u("Debes abrir tu caja antes de cobrar esta mesa. Ábrela para continuar."));
        auto *abrir = cerrarCon(AppButton::primary(QStringLiteral("Abrir caja"), {.icono = QStringLiteral("cash-register")}), cuerpo, true);
        abrir->setObjectName(QStringLiteral("abrirCajaCobro"));
        const QVariant resp = co_await AppModal::show(this, QStringLiteral("Caja cerrada"), cuerpo,
                                                      {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("Ahora no")), cuerpo, false), abrir},
                                                       .width = 420});
        if (!yo || resp != QVariant(true))
            co_return;
        co_await caja_acciones::abrirCajaModal(this, ambito_);
        if (yo && ambito_.caja().state().caja)
            co_await cobrar(datos);
        co_return;
    }
    if (!r.success) {
        OrvaneToast::error(this, r.mensaje.value_or(QStringLiteral("No se pudo cobrar la mesa")));
        co_return;
    }
    intentoCobro_.concluir();
    const QString codigo = r.venta ? r.venta->value(QStringLiteral("codigo_comercial")).toVariant().toString() : QString();
    OrvaneToast::success(this, (mesa ? QStringLiteral("Mesa cobrada") : QStringLiteral("Pedido cobrado")) +
                                   (codigo.isEmpty() ? QString() : QStringLiteral(" · Venta ") + codigo));
    cargar();
    if (r.venta)
        co_await ofrecerRecibo(*r.venta);
}

QCoro::Task<> CuentaMesaScreen::ofrecerRecibo(QJsonObject venta)
{
    QPointer<CuentaMesaScreen> yo(this);
    auto *cuerpo = cuerpoTexto(u("También lo puedes reimprimir después desde el Historial de ventas."));
    auto *imprimir = cerrarCon(AppButton::primary(QStringLiteral("Imprimir recibo"), {.icono = QStringLiteral("printer")}), cuerpo, true);
    imprimir->setObjectName(QStringLiteral("imprimirRecibo"));
    const QVariant r = co_await AppModal::show(
        this, u("¿Imprimir el recibo?"), cuerpo,
        {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("No")), cuerpo, false), imprimir},
         .subtitle = QStringLiteral("Venta ") + venta.value(QStringLiteral("codigo_comercial")).toVariant().toString(),
         .width = 400});
    if (!yo || r != QVariant(true))
        co_return;
    const QJsonObject sesion = ambito_.auth().usuario() ? ambito_.auth().usuario()->json : QJsonObject();
    const std::optional<QByteArray> logo = co_await logoParaImprimir(ambito_);
    if (!yo)
        co_return;
    try {
        co_await ReciboVentaPdf::imprimir(venta, sesion, logo, {}, this);
    } catch (const ErrorExportacion &e) {
        if (yo)
            OrvaneToast::warning(this, QStringLiteral("No se pudo abrir la impresión: ") + e.texto());
    }
}

// ---- account operations -------------------------------------------------------------------------------

QCoro::Task<QList<QPair<qint64, QString>>> CuentaMesaScreen::mesasLibres()
{
    const qint64 propia = cuenta_ ? cuenta_->value(QStringLiteral("id_mesa")).toInteger(0) : 0;
    const std::optional<QJsonArray> zonas = co_await SalonService::fetchMapa(idNegocio(ambito_));
    QList<QPair<qint64, QString>> out;
    for (const QJsonValue &zv : zonas.value_or(QJsonArray())) {
        const QJsonObject z = zv.toObject();
        for (const QJsonValue &mv : z.value(QStringLiteral("mesas")).toArray()) {
            const QJsonObject m = mv.toObject();
            const qint64 id = m.value(QStringLiteral("id_mesa")).toInteger();
            if (id == propia || !m.value(QStringLiteral("cuentas_abiertas")).toArray().isEmpty())
                continue;
            out.append({id, z.value(QStringLiteral("nombre")).toString() + u(" · ") + m.value(QStringLiteral("nombre")).toVariant().toString()});
        }
    }
    co_return out;
}

QString CuentaMesaScreen::etiquetaCuentaCorta(const QJsonObject &c) const
{
    const QString tipo = c.value(QStringLiteral("tipo_pedido")).toString();
    const QString base = QStringLiteral("Cuenta #%1 · ").arg(c.value(QStringLiteral("id_cuenta_mesa")).toInteger());
    if (tipo.isEmpty() || tipo == QStringLiteral("mesa"))
        return base + nombreMesaDe(c.value(QStringLiteral("id_mesa")));
    const QString receptor = c.value(QStringLiteral("nombre_receptor")).toString();
    return base + (tipo == QStringLiteral("domicilio") ? QStringLiteral("Domicilio") : QStringLiteral("Para llevar")) +
           (receptor.isEmpty() ? QString() : QStringLiteral(" (") + receptor + QLatin1Char(')'));
}

QCoro::Task<> CuentaMesaScreen::anular()
{
    QPointer<CuentaMesaScreen> yo(this);
    auto *cuerpo = cuerpoTexto({});
    auto *motivo = new AppTextField(QStringLiteral("MOTIVO"), QStringLiteral("El grupo se fue sin consumir..."));
    motivo->setObjectName(QStringLiteral("campoMotivo"));
    motivo->setMaxLines(3);
    cuerpo->layout()->addWidget(motivo);
    auto *confirmar = cerrarCon(AppButton::danger(QStringLiteral("Anular cuenta")), cuerpo, true);
    confirmar->setObjectName(QStringLiteral("confirmarAnularCuenta"));
    confirmar->setEnabled(false);
    QObject::connect(motivo, &AppTextField::changed, confirmar, [confirmar](const QString &t) { confirmar->setEnabled(!t.trimmed().isEmpty()); });
    const QVariant r = co_await AppModal::show(
        this, QStringLiteral("Anular cuenta"), cuerpo,
        {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("Cancelar")), cuerpo, false), confirmar},
         .subtitle = u("Las líneas se conservan en el historial; el motivo es obligatorio"),
         .width = 420});
    if (!yo || r != QVariant(true))
        co_return;
    if (motivo->text().trimmed().isEmpty()) {
        OrvaneToast::warning(this, QStringLiteral("El motivo es obligatorio"));
        co_return;
    }
    co_await procesar(SalonService::anularCuenta(idCuenta_, motivo->text().trimmed()));
}

QCoro::Task<> CuentaMesaScreen::dividir()
{
    QPointer<CuentaMesaScreen> yo(this);
    QList<QPair<qint64, QPair<QString, QString>>> candidatas;
    for (const QJsonValue &v : cuenta_.value_or(QJsonObject()).value(QStringLiteral("lineas")).toArray()) {
        const QJsonObject l = v.toObject();
        if (l.value(QStringLiteral("estado_linea")).toString() == ce::kAnulada)
            continue;
        QString sub = cantidad::formatearCantidad(numero(l.value(QStringLiteral("cantidad")))) + u(" × ") +
                      dinero(numero(l.value(QStringLiteral("precio_unitario"))));
        QStringList mods;
        for (const QJsonValue &m : l.value(QStringLiteral("modificadores")).toArray())
            mods << m.toObject().value(QStringLiteral("nombre")).toString();
        if (const QString t = mods.join(QStringLiteral(", ")); !t.isEmpty())
            sub += u(" · ") + t;
        candidatas.append({l.value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger(), {nombreLinea(l), sub}});
    }
    if (candidatas.size() < 2) {
        OrvaneToast::warning(this, u("Para dividir, la cuenta necesita al menos dos platos sin anular"));
        co_return;
    }
    const QList<QPair<qint64, QString>> destinos = tipoPedido() == QStringLiteral("mesa") ? co_await mesasLibres() : QList<QPair<qint64, QString>>();
    if (!yo)
        co_return;
    auto elegidas = std::make_shared<QList<qint64>>();
    auto destino = std::make_shared<std::optional<qint64>>();
    auto *cuerpo = cuerpoTexto({});
    cuerpo->layout()->addWidget(listaMarcable(candidatas, elegidas, false, 320));
    if (!destinos.isEmpty()) {
        auto *d = desplegable(QStringLiteral("MESA DE LA CUENTA NUEVA (OPCIONAL)"), QStringLiteral("Misma mesa"), destinos, destino);
        d->setObjectName(QStringLiteral("campoMesaDestino"));
        cuerpo->layout()->addWidget(d);
    }
    auto *ok = cerrarCon(AppButton::primary(QStringLiteral("Dividir")), cuerpo, true);
    ok->setObjectName(QStringLiteral("confirmarDividir"));
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Dividir cuenta"), cuerpo,
                                               {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("Cancelar")), cuerpo, false), ok},
                                                .maxHeight = 560,
                                                .subtitle = u("Elige las líneas que se van a la cuenta nueva"),
                                                .width = 460});
    if (!yo || r != QVariant(true))
        co_return;
    if (elegidas->isEmpty() || elegidas->size() == candidatas.size()) {
        OrvaneToast::warning(this, u("Elige al menos una línea, y no todas: eso es mover, no dividir"));
        co_return;
    }
    co_await procesar(SalonService::dividirCuenta(idCuenta_, *elegidas, *destino));
}

QCoro::Task<> CuentaMesaScreen::unir()
{
    QPointer<CuentaMesaScreen> yo(this);
    const PaginaLista pagina = co_await SalonService::fetchCuentas(idNegocio(ambito_), QStringLiteral("abierta"), 1, 100);
    if (!yo)
        co_return;
    if (pagina.error) {
        OrvaneToast::error(this, QStringLiteral("No se pudieron leer las cuentas abiertas"), pagina.mensaje);
        co_return;
    }
    const QString propio = tipoPedido();
    QList<QPair<qint64, QString>> opciones;
    for (const QJsonValue &v : pagina.items) {
        const QJsonObject c = v.toObject();
        const QString tipo = c.value(QStringLiteral("tipo_pedido")).toString().isEmpty() ? QStringLiteral("mesa")
                                                                                         : c.value(QStringLiteral("tipo_pedido")).toString();
        const qint64 id = c.value(QStringLiteral("id_cuenta_mesa")).toInteger();
        if (id != idCuenta_ && tipo == propio)
            opciones.append({id, etiquetaCuentaCorta(c)});
    }
    if (opciones.isEmpty()) {
        OrvaneToast::warning(this, QStringLiteral("No hay otra cuenta abierta del mismo tipo para unir"));
        co_return;
    }
    auto origen = std::make_shared<std::optional<qint64>>();
    auto *cuerpo = cuerpoTexto({});
    auto *d = desplegable(QStringLiteral("CUENTA ORIGEN"), QStringLiteral("Selecciona..."), opciones, origen);
    d->setObjectName(QStringLiteral("campoCuentaOrigen"));
    cuerpo->layout()->addWidget(d);
    auto *ok = cerrarCon(AppButton::primary(QStringLiteral("Unir")), cuerpo, true);
    ok->setObjectName(QStringLiteral("confirmarUnir"));
    const QVariant r = co_await AppModal::show(
        this, QStringLiteral("Unir otra cuenta a esta"), cuerpo,
        {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("Cancelar")), cuerpo, false), ok},
         .subtitle = u("Las líneas de la cuenta que elijas se pasan acá; ella queda \"unida\""),
         .width = 420});
    if (!yo || r != QVariant(true) || !*origen)
        co_return;
    co_await procesar(SalonService::unirCuentas(idCuenta_, **origen));
}

QCoro::Task<> CuentaMesaScreen::mover()
{
    QPointer<CuentaMesaScreen> yo(this);
    const QList<QPair<qint64, QString>> libres = co_await mesasLibres();
    if (!yo)
        co_return;
    if (libres.isEmpty()) {
        OrvaneToast::warning(this, QStringLiteral("No hay ninguna mesa libre para mover esta cuenta"));
        co_return;
    }
    auto destino = std::make_shared<std::optional<qint64>>();
    auto *cuerpo = cuerpoTexto({});
    auto *d = desplegable(QStringLiteral("MESA DESTINO"), QStringLiteral("Selecciona..."), libres, destino);
    d->setObjectName(QStringLiteral("campoMesaDestino"));
    cuerpo->layout()->addWidget(d);
    auto *ok = cerrarCon(AppButton::primary(QStringLiteral("Mover")), cuerpo, true);
    ok->setObjectName(QStringLiteral("confirmarMover"));
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Mover cuenta"), cuerpo,
                                               {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("Cancelar")), cuerpo, false), ok},
                                                .subtitle = QStringLiteral("De ") + nombreMesa() + QStringLiteral(" a..."),
                                                .width = 380});
    if (!yo || r != QVariant(true) || !*destino)
        co_return;
    co_await procesar(SalonService::moverCuenta(idCuenta_, **destino));
}

QCoro::Task<> CuentaMesaScreen::editarEntrega()
{
    QPointer<CuentaMesaScreen> yo(this);
    if (!cuenta_)
        co_return;
    const QJsonObject c = *cuenta_;
    const bool domicilio = c.value(QStringLiteral("tipo_pedido")).toString() == QStringLiteral("domicilio");
    const OpcionesDropdown empleados = domicilio ? co_await empleadosActivos(idNegocio(ambito_)) : OpcionesDropdown();
    if (!yo)
        co_return;
    auto *cuerpo = cuerpoTexto({});
    auto *receptor = new AppTextField(QStringLiteral("A NOMBRE DE"));
    receptor->setObjectName(QStringLiteral("campoReceptor"));
    receptor->setText(c.value(QStringLiteral("nombre_receptor")).toString());
    auto *telefono = new AppTextField(u("TELÉFONO DE CONTACTO"));
    telefono->setObjectName(QStringLiteral("campoTelefono"));
    telefono->setText(c.value(QStringLiteral("telefono_contacto")).toString());
    cuerpo->layout()->addWidget(receptor);
    cuerpo->layout()->addWidget(telefono);
    auto *direccion = new AppTextField(u("DIRECCIÓN DE ENTREGA"));
    direccion->setObjectName(QStringLiteral("campoDireccion"));
    direccion->setMaxLines(2);
    direccion->setText(c.value(QStringLiteral("direccion_entrega")).toString());
    auto *envio = new AppTextField(u("CARGO DE ENVÍO"));
    envio->setObjectName(QStringLiteral("campoCargoEnvio"));
    envio->setInputFormatters({moneda::MonedaInputFormatter{}});
    envio->setText(moneda::formatoMiles(std::trunc(numero(c.value(QStringLiteral("cargo_envio"))))));
    const QJsonValue rep = c.value(QStringLiteral("id_empleado_repartidor"));
    auto repartidor = std::make_shared<std::optional<qint64>>(rep.isDouble() ? std::optional<qint64>(rep.toInteger()) : std::nullopt);
    if (domicilio) {
        cuerpo->layout()->addWidget(direccion);
        if (!empleados.isEmpty()) {
            QList<QPair<qint64, QString>> op;
            for (const auto &[id, nombre] : empleados)
                op.append({id.toLongLong(), nombre});
            cuerpo->layout()->addWidget(desplegable(QStringLiteral("REPARTIDOR"), QStringLiteral("Sin asignar"), op, repartidor));
        }
        cuerpo->layout()->addWidget(envio);
    } else {
        direccion->deleteLater();
        envio->deleteLater();
    }
    auto *mensaje = etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::danger);
    mensaje->setObjectName(QStringLiteral("mensajeEntrega"));
    mensaje->hide();
    cuerpo->layout()->addWidget(mensaje);
    auto *botones = new QHBoxLayout;
    auto *cancelar = cerrarCon(AppButton::ghost(QStringLiteral("Cancelar")), cuerpo, false);
    auto *guardar = AppButton::primary(QStringLiteral("Guardar"));
    guardar->setObjectName(QStringLiteral("guardarEntrega"));
    botones->addWidget(cancelar);
    botones->addWidget(guardar);
    static_cast<QVBoxLayout *>(cuerpo->layout())->addLayout(botones);
    const qint64 id = idCuenta_;
    QPointer<QWidget> dialogo(cuerpo);
    guardar->setOnPressedAsync([=]() -> QCoro::Task<> {
        if (domicilio && direccion->text().trimmed().isEmpty()) {
            mensaje->setText(u("La dirección de entrega no puede quedar vacía"));
            mensaje->show();
            co_return;
        }
        mensaje->hide();
        guardar->setText(QStringLiteral("Guardando..."));
        QJsonObject b{{QStringLiteral("nombre_receptor"), receptor->text().trimmed()}, {QStringLiteral("telefono_contacto"), telefono->text().trimmed()}};
        if (domicilio) {
            b.insert(QStringLiteral("direccion_entrega"), direccion->text().trimmed());
            b.insert(QStringLiteral("id_empleado_repartidor"), *repartidor ? QJsonValue(**repartidor) : QJsonValue(QJsonValue::Null));
            b.insert(QStringLiteral("cargo_envio"), moneda::parseMonedaOCero(envio->text()));
        }
        const ResultadoServicio r = co_await SalonService::actualizarEntrega(id, b);
        if (!dialogo)
            co_return;
        if (r.exito()) {
            AppModal::cerrar(dialogo, true);
            co_return;
        }
        guardar->setText(QStringLiteral("Guardar"));
        mensaje->setText(r.texto().isEmpty() ? QStringLiteral("No se pudo actualizar la entrega") : r.texto());
        mensaje->show();
    });
    const QVariant r = co_await AppModal::show(
        this, QStringLiteral("Entrega"), cuerpo,
        {.subtitle = (domicilio ? QStringLiteral("Domicilio #%1") : QStringLiteral("Para llevar #%1")).arg(idCuenta_), .width = 440});
    if (yo && r == QVariant(true))
        co_await cargar();
}
