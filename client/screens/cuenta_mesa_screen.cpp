/*
 * Shows one restaurant account (a table, a takeaway or a delivery order): header with title and
 * subtitle, a row of action buttons chosen by account state and permissions, the lines with their
 * kitchen state and per-line actions, and the totals. A CuentaMesaController owns the loaded
 * account; its changed signal and the session's signal both rebuild the whole view through pintar.
 * Each action opens a modal dialog, sends a write through SalonService and, for most of them, goes
 * through procesar, which reloads before reporting. Charging adds the register check, the charge
 * dialog, a retry after opening the register and a receipt offer.
 */
#include "screens/cuenta_mesa_screen.h"

#include "models/cocina_estados.h"
#include "models/totales_cuenta_mesa.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "providers/catalogo_provider.h"
#include "providers/logo_negocio_provider.h"
#include "screens/cobro_documento.h"
#include "screens/cuenta_mesa_tanda.h"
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
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace restaurante;
namespace ce = cocina_estados;

namespace {
// Turns a UTF-8 literal into a QString, used for the literals with accents or symbols such as "×".
QString u(const char *t) { return QString::fromUtf8(t); }
// Label without a parent; the layout it is added to takes it.
QLabel *etiqueta(const QString &t, AppTextStyle e, RolColor rol = nullptr) { return AppType::etiqueta(t, e, rol); }

// A line without a readable estado_linea is treated as ordered (kPedida), the state that can still
// be edited and sent.
QString estadoDe(const QJsonObject &linea)
{
    return ce::de(linea.value(QStringLiteral("estado_linea"))).value_or(ce::kPedida);
}

// Colour of a line's state badge: in preparation, ready, served and annulled each have a tone;
// ordered and any other value use the muted text colour.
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
    // Body widget for the dialogs: zero margins, an optional wrapped text, and a QVBoxLayout that
    // callers extend through layout().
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

// Replaces the button's press handler, so pressing it closes the dialog holding cuerpo with valor;
// callers then compare the dialog result with QVariant(true).
AppButton *cerrarCon(AppButton *b, QWidget *cuerpo, const QVariant &valor)
{
    b->setOnPressed([cuerpo, valor] { AppModal::cerrar(cuerpo, valor); });
    return b;
}

// The check list of a dialog: one box per entry, `elegidos` kept in the order ticked.
QWidget *listaMarcable(const QList<QPair<qint64, QPair<QString, QString>>> &entradas, std::shared_ptr<QList<qint64>> elegidos, bool marcados,
                       int altoMaximo)
{
    // With marcados every id starts selected in list order. A toggle removes the id and re-appends
    // it when checked, so there are no duplicates and the order is the ticking order: from [1, 2,
    // 3], unticking and reticking 1 gives [2, 3, 1].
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

// Dropdown that writes the chosen id into a shared optional the caller keeps; the shared pointer
// lets the caller read the choice after the dialog closes. A value already set is shown as
// selected.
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
    // The handler sets the picked value as the selection and stores it as a 64-bit id.
    QObject::connect(d, &AppDropdownField::changed, d, [d, valor](const QVariant &v) {
        d->setValue(v);
        *valor = v.toLongLong();
    });
    return d;
}
}

// Builds the fixed parts (header, action row), then the first paint shows the loading state while
// cargar runs. Any later change of the session or of the account repaints everything.
CuentaMesaScreen::CuentaMesaScreen(AmbitoRaiz &ambito, qint64 idCuentaMesa, QWidget *parent)
    : QWidget(parent), ambito_(ambito), c_(new CuentaMesaController(ambito, idCuentaMesa, this))
{
    setObjectName(QStringLiteral("cuentaMesaScreen"));
    raiz_ = new QVBoxLayout(this);
    raiz_->setContentsMargins(0, 0, 0, 0);
    cabecera_ = cabeceraConVolver(this, QStringLiteral("Cuenta de mesa"));
    // The account's actions in a row of their own under the title: they wrap on a narrow window or
    // with large text instead of squeezing the title and their own labels.
    auto *filaBarra = new QWidget;
    auto *margen = new QVBoxLayout(filaBarra);
    margen->setContentsMargins(24, 12, 24, 0);
    barra_ = new QWidget;
    barra_->setObjectName(QStringLiteral("barraCuenta"));
    barraLayout_ = new DisposicionFluida(8, barra_);
    margen->addWidget(barra_);
    raiz_->addWidget(cabecera_);
    raiz_->addWidget(filaBarra);
    connect(&ambito_.auth(), &NotificadorBase::changed, this, [this] { pintar(); });
    connect(c_, &CuentaMesaController::changed, this, [this] { pintar(); });
    connect(c_, &CuentaMesaController::cargada, this, &CuentaMesaScreen::cargada);
    pintar();
    cargar();
    // Deferred to the next event-loop turn with CuentaMesaController as context, so the call is
    // dropped if it is destroyed first.
    QTimer::singleShot(0, c_, [this] { c_->cargarDisponibilidadFe(); });
}

// Permission check by section and action against the current session.
bool CuentaMesaScreen::puede(const QString &seccion, const QString &accion) const
{
    return ambito_.auth().puede(seccion, accion);
}

QCoro::Task<> CuentaMesaScreen::cargar()
{
    return c_->cargar();
}

// Runs a write through CuentaMesaController's hacer and passes the result to avisar with a success
// text and a fallback error text; returns false without a toast when the screen closed meanwhile.
QCoro::Task<bool> CuentaMesaScreen::procesar(QCoro::Task<ResultadoServicio> escritura)
{
    QPointer<CuentaMesaScreen> yo(this);
    const ResultadoServicio r = co_await c_->hacer(std::move(escritura));
    if (!yo)
        co_return false;
    // The toast comes after the reload it waited for (the page shows what the server holds).
    co_return avisar(this, r, QStringLiteral("Listo"), u("No se pudo completar la operación"));
}

// ---- painting ----------------------------------------------------------------------------------

void CuentaMesaScreen::pintarBarra()
{
    // The buttons are rebuilt on each paint. deleteLater defers their deletion to the event loop,
    // so a button whose own press led to this repaint is not destroyed under its handler.
    while (QLayoutItem *i = barraLayout_->takeAt(0)) {
        if (i->widget())
            i->widget()->deleteLater();
        delete i;
    }
    // No actions while loading, after a failed load or without an account.
    if (c_->cargando() || c_->fallo() || !c_->cuenta())
        return;
    const bool ab = c_->abierta();
    const bool editar = puede(QStringLiteral("CUENTAS_MESA"), QStringLiteral("editar"));
    const auto boton = [this](AppButton *b, const QString &nombre) {
        b->setObjectName(nombre);
        barraLayout_->addWidget(b);
    };
    const auto sec = [](const QString &t, const QString &icono, std::function<QCoro::Task<>()> f) {
        return AppButton::secondary(t, {.icono = icono, .onPressedAsync = std::move(f), .small = true});
    };
    // Adding and sending to the kitchen need an open account and edit permission.
    if (ab && editar) {
        boton(sec(QStringLiteral("Agregar"), QStringLiteral("plus"), [this] { return agregarTanda(); }), QStringLiteral("botonAgregar"));
        boton(sec(QStringLiteral("Enviar a cocina"), QStringLiteral("cooking-pot"), [this] { return enviarACocina(); }),
              QStringLiteral("botonEnviarCocina"));
    }
    // A numeric numero_tanda on any line means a round was already sent, so Reimprimir is offered,
    // even on a closed account.
    bool conTanda = false;
    for (const QJsonValue &l : c_->cuenta()->value(QStringLiteral("lineas")).toArray())
        conTanda = conTanda || l.toObject().value(QStringLiteral("numero_tanda")).isDouble();
    if (conTanda)
        boton(sec(QStringLiteral("Reimprimir"), QStringLiteral("printer"), [this] { return reimprimirTanda(); }), QStringLiteral("botonReimprimir"));
    // Moving applies to table accounts only; takeaway and delivery accounts get the
    // delivery-details button instead.
    if (ab && editar && c_->tipoPedido() == QStringLiteral("mesa"))
        boton(sec(QStringLiteral("Mover"), QStringLiteral("arrows-left-right"), [this] { return mover(); }), QStringLiteral("botonMover"));
    if (ab && editar && c_->tipoPedido() != QStringLiteral("mesa"))
        boton(sec(QStringLiteral("Entrega"), QStringLiteral("moped"), [this] { return editarEntrega(); }), QStringLiteral("botonEntrega"));
    if (ab && editar)
        boton(sec(QStringLiteral("Unir"), QStringLiteral("git-merge"), [this] { return unir(); }), QStringLiteral("botonUnir"));
    // Splitting creates a new account and needs create permission; annulling needs delete
    // permission; charging needs create permission on sales.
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

// Header card: type badge, state badge and the account's details, skipping every detail the record
// does not carry.
QWidget *CuentaMesaScreen::cabeceraCuenta(const QJsonObject &c)
{
    auto *card = new AppCard(QMargins(16, 12, 16, 12));
    card->setObjectName(QStringLiteral("cabeceraCuenta"));
    auto *fila = new QWidget;
    auto *f = new DisposicionFluida(12, fila);
    // A missing tipo_pedido counts as a table and a missing estado as open, as elsewhere on this
    // screen.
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
    // An unknown state is shown as its raw text in the muted colour.
    const auto e = estados.value(estado, {estado, &OrvaneColors::text3});
    auto *badge = new AppStatusBadge(Insignia{e.first, e.second});
    badge->setObjectName(QStringLiteral("estadoCuenta"));
    f->addWidget(badge);
    const auto item = [f](const QString &t) { f->addWidget(AppType::etiqueta(t, AppTextStyle::body, &OrvaneColors::text2)); };
    const QJsonValue comensales = c.value(QStringLiteral("comensales"));
    if (!comensales.isUndefined() && !comensales.isNull())
        item(etiqueta_mesa::textoComensales(comensales));
    // Receiver name and phone belong to takeaway and delivery orders; address and courier only to
    // delivery.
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
    // The closing time is labelled by state: "Anulada ..." for an annulled account, "Cerrada ..."
    // otherwise.
    if (c.value(QStringLiteral("cerrada_en")).isString())
        item((estado == QStringLiteral("anulada") ? QStringLiteral("Anulada ") : QStringLiteral("Cerrada ")) + fechaHora(c.value(QStringLiteral("cerrada_en"))));
    if (estado == QStringLiteral("anulada") && !c.value(QStringLiteral("motivo_anulacion")).toString().isEmpty())
        item(QStringLiteral("Motivo: ") + c.value(QStringLiteral("motivo_anulacion")).toString());
    if (tipo == QStringLiteral("mesa") && c.value(QStringLiteral("nombre_empleado_mesero")).isString())
        item(c.value(QStringLiteral("nombre_empleado_mesero")).toString());
    card->contenido()->addWidget(fila);
    return card;
}

// One line row: name, state and round badges, quantity × unit price, options, note, amount and,
// when the account is open (ab), the actions the line's state and the permissions allow. Annulled
// lines are struck through and faded.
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
    nombre->setWordWrap(true);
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
    // A missing unit price shows as zero money.
    const double cant = numero(l.value(QStringLiteral("cantidad")));
    const Dinero precio = Dinero::desdeJson(l.value(QStringLiteral("precio_unitario"))).value_or(Dinero());
    col->addWidget(etiqueta(cantidad::formatearCantidad(cant) + u(" × ") + dinero(precio), AppTextStyle::caption, &OrvaneColors::text2));
    QStringList mods;
    for (const QJsonValue &m : l.value(QStringLiteral("modificadores")).toArray())
        mods << m.toObject().value(QStringLiteral("nombre")).toString();
    // The options and the note wrap: a long one never pushes the amount and the buttons away.
    if (!mods.isEmpty()) {
        auto *m = etiqueta(mods.join(QStringLiteral(", ")), AppTextStyle::caption, &OrvaneColors::accent);
        m->setWordWrap(true);
        col->addWidget(m);
    }
    if (const QString nota = l.value(QStringLiteral("nota_libre")).toString(); !nota.isEmpty()) {
        auto *n = etiqueta(nota, AppTextStyle::caption, &OrvaneColors::text2);
        QFont fnt = n->font();
        fnt.setItalic(true);
        n->setFont(fnt);
        n->setWordWrap(true);
        col->addWidget(n);
    }
    h->addLayout(col, 1);
    // The amount comes from totales_cuenta_mesa::importeLinea; annulled lines get the muted colour
    // as well as the strike-through.
    auto *importe = etiqueta(dinero(totales_cuenta_mesa::importeLinea(l)), AppTextStyle::title, anulada ? &OrvaneColors::text3 : nullptr);
    if (anulada) {
        QFont fnt = importe->font();
        fnt.setStrikeOut(true);
        importe->setFont(fnt);
    }
    h->addWidget(importe);
    if (ab) {
        // Editing and removal need an editable state, marking as served needs a state that can be
        // served, and annulling as waste needs a line already sent to the kitchen plus delete
        // permission.
        const ce::Estado e = estado;
        const bool editar = puede(QStringLiteral("CUENTAS_MESA"), QStringLiteral("editar"));
        const auto icono = [&](const QString &nombre, const QString &glifo, RolColor rol, std::function<void()> f) {
            auto *b = OrvanePressable::botonIcono({.icono = glifo, .color = rol, .tinte = rol, .tooltip = nombre, .onTap = std::move(f)});
            b->setObjectName(nombre);
            h->addWidget(b);
        };
        if (editar && ce::esEditable(e)) {
            // Each action captures its own copy of the line's JSON, so it acts on that line
            // whatever the later repaints do.
            icono(u("Editar línea"), QStringLiteral("pencil-simple"), &OrvaneColors::text2, [this, l] { editarLinea(l); });
            icono(u("Quitar línea"), QStringLiteral("trash"), &OrvaneColors::danger, [this, l] { eliminarLinea(l); });
        }
        if (editar && ce::puedeServirse(e))
            icono(QStringLiteral("Marcar servida"), QStringLiteral("check-circle"), &OrvaneColors::success, [this, l] { servirLinea(l); });
        if (puede(QStringLiteral("CUENTAS_MESA"), QStringLiteral("eliminar")) && ce::yaFueACocina(e))
            icono(QStringLiteral("Anular (merma)"), QStringLiteral("prohibit"), &OrvaneColors::danger, [this, l] { anularLinea(l); });
    }
    // 0.55 opacity on the whole row keeps annulled lines visible but clearly out of the count.
    if (anulada) {
        auto *ef = new QGraphicsOpacityEffect(w);
        ef->setOpacity(0.55);
        w->setGraphicsEffect(ef);
    }
    return w;
}

// Rebuilds the title, the action row and the body from the current state: a skeleton while
// loading, an error with a retry button after a failure, or the header card, the lines and the
// totals.
void CuentaMesaScreen::pintar()
{
    const QString t = c_->tipoPedido();
    // The title depends on the order type: "Para llevar #12" or "Domicilio #12" from the account
    // id, the table name for tables, and a generic title while loading.
    if (c_->cargando())
        cabecera_->setTitle(QStringLiteral("Cuenta de mesa"));
    else if (t == QStringLiteral("llevar"))
        cabecera_->setTitle(QStringLiteral("Para llevar #%1").arg(c_->idCuenta));
    else if (t == QStringLiteral("domicilio"))
        cabecera_->setTitle(QStringLiteral("Domicilio #%1").arg(c_->idCuenta));
    else
        cabecera_->setTitle(c_->nombreMesa());
    cabecera_->setSubtitle(!c_->cargando() && c_->cuenta() ? QStringLiteral("Cuenta #%1").arg(c_->cuenta()->value(QStringLiteral("id_cuenta_mesa")).toInteger())
                                                 : QString());
    pintarBarra();

    // The body is laid out from scratch on every paint and added back under the header and the
    // action row with stretch 1.
    restaurante::cuerpoNuevo(cuerpo_, this);
    auto *v = new QVBoxLayout(cuerpo_);
    v->setContentsMargins(24, 12, 24, 16);
    v->setSpacing(12);
    if (c_->cargando()) {
        v->addWidget(new TableSkeleton({20, 10, 10}, 6), 1);
    } else if (c_->fallo() || !c_->cuenta()) {
        v->addStretch();
        v->addWidget(etiqueta(QStringLiteral("No se pudo cargar la cuenta"), AppTextStyle::bodyMuted), 0, Qt::AlignHCenter);
        auto *re = AppButton::secondary(QStringLiteral("Reintentar"), {.onPressedAsync = [this] { return cargar(); }});
        re->setObjectName(QStringLiteral("reintentarCuenta"));
        v->addWidget(re, 0, Qt::AlignHCenter);
        v->addStretch();
    } else {
        v->addWidget(cabeceraCuenta(*c_->cuenta()));
        const QJsonArray lineas = c_->cuenta()->value(QStringLiteral("lineas")).toArray();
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
            // Dividers go between lines, never before the first.
            for (int k = 0; k < lineas.size(); ++k) {
                if (k > 0)
                    lista.agregar(lineaDivisoria(nullptr));
                lista.agregar(filaLinea(lineas.at(k).toObject(), c_->abierta()));
            }
            panel->contenido()->addWidget(lista.area);
        }
        v->addWidget(panel, 1);
        auto *totales = new AppCard(QMargins(16, 12, 16, 12));
        totales->setObjectName(QStringLiteral("totalesCuenta"));
        const auto filaTotal = [totales](const QString &t, Dinero valor, bool grande, const QString &nombre) {
            auto *h = new QHBoxLayout;
            h->addWidget(AppType::etiqueta(t, grande ? AppTextStyle::title : AppTextStyle::body));
            h->addStretch();
            auto *l = AppType::etiqueta(dinero(valor), grande ? AppTextStyle::kpiValue : AppTextStyle::body, grande ? &OrvaneColors::accent : nullptr);
            l->setObjectName(nombre);
            h->addWidget(l);
            totales->contenido()->addLayout(h);
        };
        // With a delivery charge above zero the total is preceded by consumption and delivery
        // rows; a cargo_envio of 0 shows only TOTAL PARCIAL.
        if (const Dinero envio = totales_cuenta_mesa::cargoEnvio(*c_->cuenta()); envio > Dinero()) {
            filaTotal(QStringLiteral("Consumo"), totales_cuenta_mesa::consumo(*c_->cuenta()), false, QStringLiteral("consumo"));
            filaTotal(u("Envío"), envio, false, QStringLiteral("envio"));
            totales->contenido()->addWidget(lineaDivisoria(totales));
        }
        filaTotal(QStringLiteral("TOTAL PARCIAL"), totales_cuenta_mesa::totalParcial(*c_->cuenta()), true, QStringLiteral("totalParcial"));
        v->addWidget(totales);
    }
    raiz_->addWidget(cuerpo_, 1);
}

// ---- adding a round ------------------------------------------------------------------------------

QCoro::Task<> CuentaMesaScreen::agregarTanda()
{
    // Adding a round is handled by cuenta_mesa_tanda::agregarTanda with the catalogue and the
    // table name.
    co_await cuenta_mesa_tanda::agregarTanda(this, *c_, ambito_.de<CatalogoNotifier>(), c_->nombreMesa());
}

// ---- kitchen and line actions ----------------------------------------------------------------------

QCoro::Task<> CuentaMesaScreen::imprimirTanda(QJsonObject tanda)
{
    // The round is sent already: a ticket that did not print is said, and "Reimprimir" repeats it.
    QPointer<CuentaMesaScreen> yo(this);
    // ComandaPdf::imprimir returns the names of the tickets that failed; they are joined with "; "
    // in one warning.
    const QStringList fallas = co_await ComandaPdf::imprimir(tanda, this);
    if (yo && !fallas.isEmpty())
        OrvaneToast::warning(yo, u("No se pudo imprimir la comanda de ") + fallas.join(u("; ")) + u(". Usa «Reimprimir» para repetirla."));
}

// Offers the lines that can still be sent, all ticked, sends the ticked ones, reloads, then prints
// the round the server returns.
QCoro::Task<> CuentaMesaScreen::enviarACocina()
{
    QPointer<CuentaMesaScreen> yo(this);
    QList<QPair<qint64, QPair<QString, QString>>> entradas;
    for (const QJsonValue &v : c_->cuenta().value_or(QJsonObject()).value(QStringLiteral("lineas")).toArray()) {
        const QJsonObject l = v.toObject();
        // Only lines whose state allows sending are offered; the rest are already in the kitchen
        // or annulled.
        if (!ce::puedeEnviarse(ce::de(l.value(QStringLiteral("estado_linea")))))
            continue;
        // Each entry's second text is the quantity, plus " · " and the note when there is one.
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
    // Any close other than the send button, or a send with every box unticked, does nothing.
    if (!yo || r != QVariant(true) || elegidas->isEmpty())
        co_return;
    const ResultadoServicio res = co_await SalonService::enviarACocina(c_->idCuenta, *elegidas);
    if (!yo)
        co_return;
    if (!res.exito()) {
        OrvaneToast::error(this, res.texto().isEmpty() ? QStringLiteral("No se pudo enviar a cocina") : res.texto());
        co_return;
    }
    OrvaneToast::success(this, res.texto().isEmpty() ? QStringLiteral("Enviado a cocina") : res.texto());
    // The reload is awaited before printing, so the page shows the sent lines before any printing
    // warning appears.
    co_await cargar();
    if (yo && res.data().value(QStringLiteral("tanda")).isObject())
        co_await imprimirTanda(res.data().value(QStringLiteral("tanda")).toObject());
}

QCoro::Task<> CuentaMesaScreen::servirLinea(QJsonObject linea)
{
    // Serving goes through procesar with a list holding just this line's id.
    co_await procesar(SalonService::servir(c_->idCuenta, {linea.value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger()}));
}

// Annuls a line with a mandatory reason, warning first that a line already sent counts as waste.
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
    // The confirm button stays disabled until the reason has non-blank text.
    confirmar->setEnabled(false);
    QObject::connect(motivo, &AppTextField::changed, confirmar, [confirmar](const QString &t) { confirmar->setEnabled(!t.trimmed().isEmpty()); });
    const QVariant r = co_await AppModal::show(this, u("Anular línea"), cuerpo,
                                               {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("Cancelar")), cuerpo, false), confirmar},
                                                .subtitle = nombreLinea(linea),
                                                .width = 420});
    if (!yo || r != QVariant(true))
        co_return;
    // The trimmed reason is checked again after the dialog, and only then sent.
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
    // Only lines still editable can be removed; a sent line must be annulled with a reason
    // instead.
    if (!ce::esEditable(ce::de(linea.value(QStringLiteral("estado_linea"))))) {
        OrvaneToast::warning(this, u("Esta línea ya se envió a cocina: se anula con motivo, no se quita"));
        co_return;
    }
    // A line without a name is asked about as "este ítem".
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

// Edits quantity and note of a line not yet sent; a sent line is refused with a warning.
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
    // A line without a quantity starts the field at 1.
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
    // Unreadable text parses as 0, and !(q > 0) also rejects a NaN, so only a positive quantity is
    // sent.
    const double q = cantidad::parseCantidadOCero(cant->text());
    if (!(q > 0)) {
        OrvaneToast::warning(this, QStringLiteral("La cantidad debe ser mayor que cero"));
        co_return;
    }
    co_await procesar(SalonService::actualizarLinea(linea.value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger(),
                                                             {{QStringLiteral("cantidad"), q}, {QStringLiteral("nota_libre"), nota->text().trimmed()}}));
}

// Lets the user pick one of the rounds already sent, fetches it from the server and prints it.
QCoro::Task<> CuentaMesaScreen::reimprimirTanda()
{
    QPointer<CuentaMesaScreen> yo(this);
    QList<qint64> tandas;
    // Collects the distinct round numbers and sorts them: lines in rounds 2, 1, 2 give [1, 2].
    for (const QJsonValue &v : c_->cuenta().value_or(QJsonObject()).value(QStringLiteral("lineas")).toArray()) {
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
    // The latest round, the highest number, is preselected.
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
    // Nothing happens on cancel or with no round chosen; a failed fetch is reported as an error.
    if (!yo || r != QVariant(true) || !*elegida)
        co_return;
    const std::optional<QJsonObject> tanda = co_await SalonService::fetchTanda(c_->idCuenta, int(**elegida));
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
    for (const QJsonValue &v : c_->cuenta().value_or(QJsonObject()).value(QStringLiteral("lineas")).toArray())
        if (ce::puedeEnviarse(estadoDe(v.toObject())))
            ++n;
    if (n == 0)
        co_return true;
    // Singular and plural texts: 1 gives "Hay 1 plato...", 3 gives "Hay 3 platos...".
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

// Charges the account. anterior carries the charge data of an attempt stopped by a closed
// register; with it the pending-lines prompt, the register check and the charge dialog are skipped
// and the same data is sent again.
QCoro::Task<> CuentaMesaScreen::cobrar(std::optional<DatosCobro> anterior)
{
    QPointer<CuentaMesaScreen> yo(this);
    if (!c_->cuenta())
        co_return;
    const QJsonObject cuenta = *c_->cuenta();
    // An account with no lines at all is not charged.
    if (cuenta.value(QStringLiteral("lineas")).toArray().isEmpty()) {
        OrvaneToast::warning(this, QStringLiteral("No se puede cobrar una mesa vacía"));
        co_return;
    }
    if (!anterior && !(co_await confirmarCobroConPendientes()))
        co_return;
    if (!yo)
        co_return;
    const bool mesa = c_->tipoPedido() == QStringLiteral("mesa");
    // A closed register is found before the charge is filled in.
    if (!anterior && !(co_await cobro_documento::cajaAbiertaAntesDeCobrar(
                         this, ambito_, mesa ? u("Debes abrir tu caja antes de cobrar esta mesa. Ábrela para continuar.")
                                             : u("Debes abrir tu caja antes de cobrar este pedido. Ábrela para continuar."))))
        co_return;
    if (!yo)
        co_return;
    std::optional<DatosCobro> datos = anterior;
    if (!datos) {
        // The charge dialog lists consumption and, when above zero, the delivery charge; the tip
        // suggestion is based on consumption only.
        const Dinero consumo = totales_cuenta_mesa::consumo(cuenta), envio = totales_cuenta_mesa::cargoEnvio(cuenta);
        QList<FilaResumenCobro> filas{{QStringLiteral("Consumo"), dinero(consumo)}};
        if (envio > Dinero())
            filas.append({u("Envío"), dinero(envio)});
        const qint64 id = c_->idCuenta;
        datos = co_await ModalCobro::show(
            this, {.feDesconocida = c_->feSinLeer(),
                   .feDisponible = c_->feDisponible(),
                   .filas = filas,
                   .subtitulo = mesa ? c_->nombreMesa()
                                     : (c_->tipoPedido() == QStringLiteral("llevar") ? QStringLiteral("Para llevar") : QStringLiteral("Domicilio")) +
                                           QStringLiteral(" #%1").arg(id),
                   .titulo = mesa ? QStringLiteral("Cobrar mesa") : QStringLiteral("Cobrar pedido"),
                   .total = totales_cuenta_mesa::totalParcial(cuenta),
                   .baseSugerenciaPropina = consumo,
                   .mostrarPropina = true,
                   .permitirCliente = true,
                   .buscadorCliente = ClienteSearchField::buscador(ambito_),
                   .previsualizar = [id](std::optional<QJsonObject> cliente) -> QCoro::Task<std::optional<VistaPreviaCobro>> {
                       // The preview is requested from the account's route with the chosen
                       // customer's id, or null when there is none.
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
    // The request carries the key from CuentaMesaController's intentoCobro for this body; it is
    // concluded only after a successful charge.
    const ResultadoCobro r = co_await SalonService::cobrarCuenta(c_->idCuenta, cuerpo, c_->intentoCobro().clave(cuerpo));
    if (!yo)
        co_return;
    // The server can still report a closed register: the register state is reloaded, opening it is
    // offered, and when it is open afterwards the charge is retried with the same data.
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
        // The retry passes datos as anterior, so no prompt or dialog is shown again.
        if (yo && ambito_.caja().state().caja)
            co_await cobrar(datos);
        co_return;
    }
    if (!r.success) {
        OrvaneToast::error(this, r.mensaje.value_or(QStringLiteral("No se pudo cobrar la mesa")));
        co_return;
    }
    // A failed charge returns earlier and leaves the key open for the next attempt.
    c_->intentoCobro().concluir();
    const QString codigo = r.venta ? r.venta->value(QStringLiteral("codigo_comercial")).toVariant().toString() : QString();
    OrvaneToast::success(this, (mesa ? QStringLiteral("Mesa cobrada") : QStringLiteral("Pedido cobrado")) +
                                   (codigo.isEmpty() ? QString() : QStringLiteral(" · Venta ") + codigo));
    // The reload is started without waiting, so it runs while the receipt offer is shown.
    cargar();
    if (r.venta)
        co_await ofrecerRecibo(*r.venta);
}

// Offers to print the sale's receipt with the session user's data and the business logo; a failure
// to open printing becomes a warning.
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
    // ErrorExportacion from ReciboVentaPdf::imprimir is turned into a warning toast instead of
    // leaving the coroutine.
    try {
        co_await ReciboVentaPdf::imprimir(venta, sesion, logo, {}, this);
    } catch (const ErrorExportacion &e) {
        if (yo)
            OrvaneToast::warning(this, QStringLiteral("No se pudo abrir la impresión: ") + e.texto());
    }
}

// ---- account operations -------------------------------------------------------------------------------

QCoro::Task<> CuentaMesaScreen::anular()
{
    // Annulling the whole account follows the line pattern: the confirm button waits for a reason,
    // which is checked again, trimmed, after the dialog.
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
    co_await procesar(SalonService::anularCuenta(c_->idCuenta, motivo->text().trimmed()));
}

// Moves the ticked lines to a new account, optionally on another free table.
QCoro::Task<> CuentaMesaScreen::dividir()
{
    QPointer<CuentaMesaScreen> yo(this);
    QList<QPair<qint64, QPair<QString, QString>>> candidatas;
    for (const QJsonValue &v : c_->cuenta().value_or(QJsonObject()).value(QStringLiteral("lineas")).toArray()) {
        const QJsonObject l = v.toObject();
        // Annulled lines are left out, both from the choice and from the count checked below.
        if (l.value(QStringLiteral("estado_linea")).toString() == ce::kAnulada)
            continue;
        QString sub = cantidad::formatearCantidad(numero(l.value(QStringLiteral("cantidad")))) + u(" × ") +
                      dinero(Dinero::desdeJson(l.value(QStringLiteral("precio_unitario"))).value_or(Dinero()));
        QStringList mods;
        for (const QJsonValue &m : l.value(QStringLiteral("modificadores")).toArray())
            mods << m.toObject().value(QStringLiteral("nombre")).toString();
        if (const QString t = mods.join(QStringLiteral(", ")); !t.isEmpty())
            sub += u(" · ") + t;
        candidatas.append({l.value(QStringLiteral("id_detalle_cuenta_mesa")).toInteger(), {nombreLinea(l), sub}});
    }
    // Fewer than two candidate lines cannot be split into two non-empty accounts.
    if (candidatas.size() < 2) {
        OrvaneToast::warning(this, u("Para dividir, la cuenta necesita al menos dos platos sin anular"));
        co_return;
    }
    auto elegidas = std::make_shared<QList<qint64>>();
    auto destino = std::make_shared<std::optional<qint64>>();
    auto *cuerpo = cuerpoTexto({});
    cuerpo->layout()->addWidget(listaMarcable(candidatas, elegidas, false, 320));
    // Only a table account offers a destination table; leaving it empty keeps the new account on
    // the same table.
    if (c_->tipoPedido() == QStringLiteral("mesa"))
        cuerpo->layout()->addWidget(campoMesasLibres(QStringLiteral("MESA DE LA CUENTA NUEVA (OPCIONAL)"), QStringLiteral("Misma mesa"),
                                                     QStringLiteral("No hay otra mesa libre: la cuenta nueva queda en esta misma mesa"), destino));
    auto *ok = cerrarCon(AppButton::primary(QStringLiteral("Dividir")), cuerpo, true);
    ok->setObjectName(QStringLiteral("confirmarDividir"));
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Dividir cuenta"), cuerpo,
                                               {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("Cancelar")), cuerpo, false), ok},
                                                .maxHeight = 560,
                                                .subtitle = u("Elige las líneas que se van a la cuenta nueva"),
                                                .width = 460});
    if (!yo || r != QVariant(true))
        co_return;
    // The choice must be neither empty nor complete: with 3 candidates, ticking 1 or 2 is a split,
    // ticking all 3 is refused.
    if (elegidas->isEmpty() || elegidas->size() == candidatas.size()) {
        OrvaneToast::warning(this, u("Elige al menos una línea, y no todas: eso es mover, no dividir"));
        co_return;
    }
    co_await procesar(SalonService::dividirCuenta(c_->idCuenta, *elegidas, *destino));
}

// Merges another open account of the same type into this one; the chosen account's lines come
// here.
QCoro::Task<> CuentaMesaScreen::unir()
{
    QPointer<CuentaMesaScreen> yo(this);
    // Reads the first page of open accounts, up to 100 of them.
    const PaginaLista pagina = co_await SalonService::fetchCuentas(idNegocio(ambito_), QStringLiteral("abierta"), 1, 100);
    if (!yo)
        co_return;
    if (pagina.error) {
        OrvaneToast::error(this, QStringLiteral("No se pudieron leer las cuentas abiertas"), pagina.mensaje);
        co_return;
    }
    const QString propio = c_->tipoPedido();
    QList<QPair<qint64, QString>> opciones;
    for (const QJsonValue &v : pagina.items) {
        const QJsonObject c = v.toObject();
        const QString tipo = c.value(QStringLiteral("tipo_pedido")).toString().isEmpty() ? QStringLiteral("mesa")
                                                                                         : c.value(QStringLiteral("tipo_pedido")).toString();
        const qint64 id = c.value(QStringLiteral("id_cuenta_mesa")).toInteger();
        // The account itself and accounts of another order type are left out; a missing type
        // counts as a table.
        if (id != c_->idCuenta && tipo == propio)
            opciones.append({id, c_->etiquetaCuentaCorta(c)});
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
    co_await procesar(SalonService::unirCuentas(c_->idCuenta, **origen));
}

// Moves the account to a free table chosen from campoMesasLibres; nothing is sent without a
// choice.
QCoro::Task<> CuentaMesaScreen::mover()
{
    QPointer<CuentaMesaScreen> yo(this);
    auto destino = std::make_shared<std::optional<qint64>>();
    auto *cuerpo = cuerpoTexto({});
    cuerpo->layout()->addWidget(campoMesasLibres(QStringLiteral("MESA DESTINO"), QStringLiteral("Selecciona..."),
                                                 QStringLiteral("No hay ninguna mesa libre para mover esta cuenta"), destino));
    auto *ok = cerrarCon(AppButton::primary(QStringLiteral("Mover")), cuerpo, true);
    ok->setObjectName(QStringLiteral("confirmarMover"));
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Mover cuenta"), cuerpo,
                                               {.actions = {cerrarCon(AppButton::ghost(QStringLiteral("Cancelar")), cuerpo, false), ok},
                                                .subtitle = QStringLiteral("De ") + c_->nombreMesa() + QStringLiteral(" a..."),
                                                .width = 380});
    if (!yo || r != QVariant(true) || !*destino)
        co_return;
    co_await procesar(SalonService::moverCuenta(c_->idCuenta, **destino));
}

// Field showing the free tables, redrawn on each mesasLibresCambiadas: an error with a retry
// button, a loading text until an answer arrives, the sinMesas text when none are free, or a
// dropdown writing into destino.
QWidget *CuentaMesaScreen::campoMesasLibres(const QString &etiquetaCampo, const QString &hint, const QString &sinMesas,
                                            std::shared_ptr<std::optional<qint64>> destino)
{
    auto *zona = new QWidget;
    zona->setObjectName(QStringLiteral("zonaMesasLibres"));
    auto *v = new QVBoxLayout(zona);
    v->setContentsMargins(0, 0, 0, 0);
    const auto pintarZona = [this, v, etiquetaCampo, hint, sinMesas, destino] {
        while (QLayoutItem *i = v->takeAt(0)) {
            if (i->widget())
                i->widget()->deleteLater();
            delete i;
        }
        const EstadoLista<CuentaMesaController::MesaLibre> &s = c_->mesasLibres();
        if (s.error) {
            auto *fila = new QHBoxLayout;
            auto *texto = etiqueta(*s.error, AppTextStyle::caption, &OrvaneColors::danger);
            texto->setObjectName(QStringLiteral("falloMesasLibres"));
            texto->setWordWrap(true);
            fila->addWidget(texto, 1);
            auto *re = AppButton::secondary(QStringLiteral("Reintentar"), {.onPressed = [this] { c_->cargarMesasLibres(); }, .small = true});
            re->setObjectName(QStringLiteral("reintentarMesasLibres"));
            fila->addWidget(re);
            v->addLayout(fila);
        } else if (s.cargando || !s.respondida) {
            auto *texto = etiqueta(QStringLiteral("Cargando las mesas libres..."), AppTextStyle::caption, &OrvaneColors::text3);
            texto->setObjectName(QStringLiteral("cargandoMesasLibres"));
            v->addWidget(texto);
        } else if (s.filas.isEmpty()) {
            auto *texto = etiqueta(sinMesas, AppTextStyle::caption, &OrvaneColors::text3);
            texto->setObjectName(QStringLiteral("sinMesasLibres"));
            texto->setWordWrap(true);
            v->addWidget(texto);
        } else {
            auto *d = desplegable(etiquetaCampo, hint, s.filas, destino);
            d->setObjectName(QStringLiteral("campoMesaDestino"));
            v->addWidget(d);
        }
    };
    // zona is the connection's context, so the redraws stop once the dialog's body is destroyed.
    connect(c_, &CuentaMesaController::mesasLibresCambiadas, zona, pintarZona);
    pintarZona();
    // The load starts after connecting, so its answer redraws the zone.
    c_->cargarMesasLibres();
    return zona;
}

// Edits the receiver and phone of a takeaway or delivery order, and for delivery also the address,
// courier and delivery charge. The dialog has its own buttons and closes only after a successful
// save.
QCoro::Task<> CuentaMesaScreen::editarEntrega()
{
    QPointer<CuentaMesaScreen> yo(this);
    if (!c_->cuenta())
        co_return;
    const QJsonObject c = *c_->cuenta();
    const bool domicilio = c.value(QStringLiteral("tipo_pedido")).toString() == QStringLiteral("domicilio");
    // Active employees are fetched only for delivery orders, where they fill the courier list.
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
    // The stored delivery charge is truncated to whole units and shown with thousands separators.
    envio->setText(moneda::formatoMiles(std::trunc(numero(c.value(QStringLiteral("cargo_envio"))))));
    const QJsonValue rep = c.value(QStringLiteral("id_empleado_repartidor"));
    auto repartidor = std::make_shared<std::optional<qint64>>(rep.isDouble() ? std::optional<qint64>(rep.toInteger()) : std::nullopt);
    if (domicilio) {
        cuerpo->layout()->addWidget(direccion);
        // Without active employees no courier field is shown and the stored courier, if any, is
        // sent unchanged.
        if (!empleados.isEmpty()) {
            QList<QPair<qint64, QString>> op;
            for (const auto &[id, nombre] : empleados)
                op.append({id.toLongLong(), nombre});
            cuerpo->layout()->addWidget(desplegable(QStringLiteral("REPARTIDOR"), QStringLiteral("Sin asignar"), op, repartidor));
        }
        cuerpo->layout()->addWidget(envio);
    } else {
        // Takeaway orders have no address or charge; these unused fields are deleted and never
        // read.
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
    // cuerpoTexto always builds a QVBoxLayout, so this cast is sound.
    static_cast<QVBoxLayout *>(cuerpo->layout())->addLayout(botones);
    const qint64 id = c_->idCuenta;
    QPointer<QWidget> dialogo(cuerpo);
    // Pressing Guardar keeps the dialog open: an empty address on a delivery is refused in place,
    // and a server error is shown under the fields.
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
            // A charge that does not parse is sent as zero.
            b.insert(QStringLiteral("cargo_envio"), moneda::parseMoneda(envio->text()).value_or(Dinero()).aJson());
        }
        const ResultadoServicio r = co_await SalonService::actualizarEntrega(id, b);
        // The dialog may have been closed during the request; its widgets are not touched then.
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
        {.subtitle = (domicilio ? QStringLiteral("Domicilio #%1") : QStringLiteral("Para llevar #%1")).arg(c_->idCuenta), .width = 440});
    // The account is reloaded only after a successful save, the only case where the dialog closes
    // with true.
    if (yo && r == QVariant(true))
        co_await cargar();
}
