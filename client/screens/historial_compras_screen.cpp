/*
 * Shows the purchase history, paged by the server, newest first, with three KPI cards filled from
 * the answer's stats. A click on a row runs verDetalle: when the purchase has an id_cxp, a spinner
 * modal stays up while its payment history loads, then cuerpoDetalle builds the detail for a modal
 * with optional actions. A "devolucion" result from that modal opens the return modal. The retry
 * button sends the support document again, closes the detail and reloads. pagada, saldo and
 * insigniaDian decide the states and amounts shown in both the table and the detail.
 */
#include "screens/historial_compras_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/estado_dian.h"
#include "services/compra_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/fechas.h"
#include "utils/moneda.h"
#include "widgets/dialogos/devolucion_compra_modal.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_caja_tono.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString kLista = QStringLiteral("historial_compras");
const QString kSinDato = QStringLiteral("—");
// The tipo_documento_dian value of a support document. Only those get a DIAN badge, the support
// badge and the retry button.
const QString kSoporte = QStringLiteral("documento_soporte");

QString dinero(Dinero d) { return moneda::formatoMoneda(d.pesos()); }
// A missing or unreadable amount becomes Dinero(), so sums and comparisons go on without a value.
Dinero montoDe(const QJsonObject &o, const char *clave) { return Dinero::desdeJson(o.value(QLatin1String(clave))).value_or(Dinero()); }
// An empty or missing text gives siFalta, "-" unless the caller passes another.
QString textoDe(const QJsonObject &o, const char *clave, const QString &siFalta = QStringLiteral("-"))
{
    const QString t = lectura::texto(o.value(QLatin1String(clave)));
    return t.isEmpty() ? siFalta : t;
}

// Adapts the list's query (page, search, sort field and direction) to the service's paged call.
QCoro::Task<PaginaLista> fuente(qint64 idNegocio, ConsultaLista c)
{
    co_return co_await CompraService::fetchComprasPaginado(idNegocio, c.pagina, c.busqueda, c.ordenarPor, c.ascendente);
}

QLabel *seccion(const QString &texto)
{
    return AppType::etiqueta(texto, AppTextStyle::label, &OrvaneColors::text2);
}
}

const QList<AppTableColumn> &HistorialComprasScreen::columnas()
{
    // The order matches celda's switch: cases 0 to 4, then the DIAN column as the default.
    static const QList<AppTableColumn> c = {
        {QStringLiteral("FACTURA"), QStringLiteral("numero_factura"), 14},
        {QStringLiteral("PROVEEDOR"), QString(), 28},
        {QStringLiteral("FECHA"), QStringLiteral("fecha"), 14},
        {QStringLiteral("TOTAL"), QStringLiteral("total"), 18, Qt::AlignRight},
        {QStringLiteral("ESTADO"), QStringLiteral("estado"), 14, Qt::AlignHCenter},
        {QStringLiteral("DIAN"), QString(), 14, Qt::AlignHCenter},
    };
    return c;
}

std::optional<Insignia> HistorialComprasScreen::insigniaDian(const QJsonObject &c)
{
    // A purchase that is not a support document gets no badge whatever its estado_dian says.
    if (lectura::texto(c.value(QStringLiteral("tipo_documento_dian"))) != kSoporte)
        return std::nullopt;
    return estado_dian::insignia(lectura::texto(c.value(QStringLiteral("estado_dian"))),
                                 {.emitida = QStringLiteral("Emitida DIAN"), .rechazada = QStringLiteral("Rechazada DIAN"), .enCola = QStringLiteral("En cola DIAN")});
}

bool HistorialComprasScreen::pagada(const QJsonObject &c)
{
    // Compared in lower case, so "Pagado" and "PAGADO" count too.
    return lectura::texto(c.value(QStringLiteral("estado_pago"))).toLower() == QStringLiteral("pagado");
}

Dinero HistorialComprasScreen::saldo(const QJsonObject &c, const QJsonArray &pagos)
{
    // A paid purchase owes nothing, without summing the payments.
    if (pagada(c))
        return Dinero();
    Dinero abonado;
    for (const QJsonValue &p : pagos)
        abonado += montoDe(p.toObject(), "monto");
    // What a return took off a purchase on credit is no longer owed.
    const Dinero resto = montoDe(c, "total_final") - montoDe(c, "total_devuelto") - abonado;
    // Payments and returns above the total would give a negative remainder; it is shown as
    // Dinero() instead.
    return resto.esNegativo() ? Dinero() : resto;
}

bool HistorialComprasScreen::ofreceDevolucion(const QJsonObject &c) const
{
    // A purchase without "estado" counts as "activa". An "anulada" one (fully returned) offers no
    // return, and the offer also needs DEVOLUCIONES_COMPRA crear.
    return lectura::texto(c.value(QStringLiteral("estado")), QStringLiteral("activa")) != QStringLiteral("anulada")
           && puede(QStringLiteral("DEVOLUCIONES_COMPRA"), QStringLiteral("crear"));
}

bool HistorialComprasScreen::ofreceReintento(const QJsonObject &c)
{
    // Offered for any support document not "emitida": pending, rejected, or with an empty or
    // unknown DIAN state.
    return lectura::texto(c.value(QStringLiteral("tipo_documento_dian"))) == kSoporte
           && lectura::texto(c.value(QStringLiteral("estado_dian"))) != QStringLiteral("emitida");
}

// Both the page and the list get a zero wait, and the list starts sorted by "fecha" descending.
HistorialComprasScreen::HistorialComprasScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = QStringLiteral("Historial de compras"),
                                .subtitulo = QStringLiteral("Registro de compras y cuentas por pagar"),
                                .busqueda = QStringLiteral("Buscar por proveedor o factura..."),
                                .iconoVacio = QStringLiteral("receipt"),
                                .textoVacio = QStringLiteral("No hay registros"),
                                .porPagina = CompraService::kPorPaginaHistorial,
                                .espera = std::chrono::milliseconds(0)},
                     .nombreLista = kLista,
                     .lista = {.fuente = &fuente,
                               .consulta = ConsultaLista{.porPagina = CompraService::kPorPaginaHistorial, .ordenarPor = QStringLiteral("fecha"),
                                                         .ascendente = false},
                               .espera = std::chrono::milliseconds(0),
                               .ordenNuevoDescendente = true},
                     .columnas = columnas()},
                    parent)
{
    setObjectName(QStringLiteral("historialComprasScreen"));
    // The KPIs show "—" until an answer arrives.
    kpiCompras_ = new AppKpiCard(QStringLiteral("Total compras"), kSinDato, QStringLiteral("shopping-bag"), 230);
    kpiCompras_->setObjectName(QStringLiteral("kpiTotalCompras"));
    kpiIva_ = new AppKpiCard(QStringLiteral("IVA en compras"), kSinDato, QStringLiteral("percent"), 230);
    kpiIva_->setObjectName(QStringLiteral("kpiIva"));
    kpiPendiente_ = new AppKpiCard(QStringLiteral("Saldo por pagar"), kSinDato, QStringLiteral("wallet"), 230);
    kpiPendiente_->setObjectName(QStringLiteral("kpiPendiente"));
    for (AppKpiCard *k : {kpiCompras_, kpiIva_, kpiPendiente_})
        pagina_->cabecera()->addKpi(k);
    pagina_->buscador()->setObjectName(QStringLiteral("buscarCompras"));
    pagina_->tabla()->setObjectName(QStringLiteral("tablaCompras"));

    // A row without a readable id gets "compra_0". Every row is clickable.
    setLector({.celda = [this](const QJsonObject &o, int c) { return celda(o, c); },
               .id = [](const QJsonObject &o) { return QStringLiteral("compra_") + QString::number(lectura::entero(o.value(QStringLiteral("id_compra"))).value_or(0)); },
               .pulsable = [](const QJsonObject &) { return true; }});
    alPulsarFila([this](const QJsonObject &o) { verDetalle(o); });
    setTextosError(&textosErrorCarga);
    alCambiar([this](const EstadoLista<QJsonObject> &s) {
        // On an error the KPIs go back to "—" rather than keeping figures of an earlier answer.
        if (s.error) {
            for (AppKpiCard *k : {kpiCompras_, kpiIva_, kpiPendiente_})
                k->setValue(kSinDato);
            return;
        }
        // While loading, or before any answer, the KPIs keep what they show.
        if (s.cargando || !s.respondida)
            return;
        const QJsonObject stats = s.cuerpo.value(QStringLiteral("stats")).toObject();
        kpiCompras_->setValue(dinero(montoDe(stats, "total_compras")));
        kpiIva_->setValue(dinero(montoDe(stats, "total_iva")));
        kpiPendiente_->setValue(dinero(montoDe(stats, "total_pendiente")));
    });
    iniciar();
}

AppCelda HistorialComprasScreen::celda(const QJsonObject &o, int columna) const
{
    switch (columna) {
    case 0:
        return AppCelda::de(textoDe(o, "numero_factura"), 600).llamada(QStringLiteral("factura"));
    case 1:
        return AppCelda::de(textoDe(o, "nombre_proveedor", QString()), 700).llamada(QStringLiteral("proveedor"));
    case 2:
        return AppCelda::de(fechas::textoFecha(o.value(QStringLiteral("fecha"))), 400, &OrvaneColors::text2).llamada(QStringLiteral("fecha"));
    case 3:
        // The table shows total_final, before any return; the net appears only in the detail.
        return AppCelda::cifra(dinero(montoDe(o, "total_final")), &OrvaneColors::text1, true).llamada(QStringLiteral("total"));
    case 4:
        return (pagada(o) ? AppCelda::insignia(QStringLiteral("Pagado"), AppStatusBadge::Kind::success)
                          : AppCelda::insignia(QStringLiteral("Pendiente"), AppStatusBadge::Kind::warning))
            .llamada(QStringLiteral("estado"));
    default:
        if (const std::optional<Insignia> d = insigniaDian(o))
            return AppCelda::insignia(*d).llamada(QStringLiteral("dian"));
        // Without a badge the cell is empty but keeps its name "dian".
        return AppCelda::de(QString()).llamada(QStringLiteral("dian"));
    }
}

// pagos empty means no payments; nullopt means the history failed to load, and then the balance is
// withheld.
QWidget *HistorialComprasScreen::cuerpoDetalle(const QJsonObject &c, const std::optional<QJsonArray> &pagos)
{
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("detalleCompra"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    auto *insignias = new QHBoxLayout;
    insignias->setSpacing(6);
    const QString estado = lectura::texto(c.value(QStringLiteral("estado")), QStringLiteral("activa"));
    if (estado != QStringLiteral("activa")) {
        // Any state other than "activa": "anulada" is a full return, any other value a partial
        // one.
        auto *b = estado == QStringLiteral("anulada") ? new AppStatusBadge(Insignia{QStringLiteral("Devuelta total"), &OrvaneColors::danger})
                                                      : new AppStatusBadge(Insignia{QStringLiteral("Devuelta parcial"), &OrvaneColors::warning});
        b->setObjectName(QStringLiteral("insigniaDevolucion"));
        insignias->addWidget(b);
    }
    if (lectura::texto(c.value(QStringLiteral("tipo_documento_dian"))) == kSoporte) {
        auto *b = new AppStatusBadge(Insignia{QStringLiteral("Documento soporte"), &OrvaneColors::accent});
        b->setObjectName(QStringLiteral("insigniaSoporte"));
        insignias->addWidget(b);
        // The DIAN badge follows the support badge only when the state is one of the three known.
        if (const std::optional<Insignia> d = insigniaDian(c)) {
            auto *e = new AppStatusBadge(*d);
            e->setObjectName(QStringLiteral("insigniaDian"));
            insignias->addWidget(e);
        }
    }
    insignias->addStretch(1);
    col->addLayout(insignias);

    col->addWidget(seccion(QStringLiteral("INFORMACIÓN GENERAL")));
    col->addWidget(new AppFilaDato(QStringLiteral("Fecha"), fechas::textoFecha(c.value(QStringLiteral("fecha")))));
    col->addWidget(new AppFilaDato(QStringLiteral("Proveedor"), textoDe(c, "nombre_proveedor"), {.fuerte = true}));
    col->addWidget(new AppFilaDato(QStringLiteral("Factura N°"), textoDe(c, "numero_factura"), {.fuerte = true}));
    // The DIAN number, CUDE and the DIAN's message are added only when present.
    if (const QString n = lectura::texto(c.value(QStringLiteral("numero_dian"))); !n.isEmpty())
        col->addWidget(new AppFilaDato(QStringLiteral("N° documento soporte"), n, {.nombre = QStringLiteral("numeroDian")}));
    if (const QString cude = lectura::texto(c.value(QStringLiteral("cude"))); !cude.isEmpty())
        col->addWidget(new AppFilaDato(QStringLiteral("CUDE"), cude, {.nombre = QStringLiteral("cude")}));
    if (const QString m = lectura::texto(c.value(QStringLiteral("dian_mensaje"))); !m.isEmpty())
        col->addWidget(estado_dian::mensaje(m, QStringLiteral("mensajeDian")));

    col->addWidget(new AppDivisor);
    col->addWidget(seccion(QStringLiteral("PRODUCTOS ADQUIRIDOS")));
    for (const QJsonObject &d : lectura::objetos(c.value(QStringLiteral("detalles")).toArray())) {
        const QString linea = moneda::formatearNumero(lectura::numero(d.value(QStringLiteral("cantidad_paquetes"))), 0, 6) + QStringLiteral(" un x ")
                              + dinero(montoDe(d, "costo_unitario_paquete"));
        // The label is the product name, a line break, then quantity "un x" unit cost; the value
        // is the line subtotal.
        auto *fila = new AppFilaDato(textoDe(d, "nombre_producto", QStringLiteral("Producto")) + QStringLiteral("\n") + linea,
                                     dinero(montoDe(d, "subtotal")), {.fuerte = true, .nombre = QStringLiteral("lineaCompra")});
        col->addWidget(fila);
    }

    col->addWidget(new AppDivisor);
    // The box's tone: warning when the history failed, success when loaded and paid, the plain
    // border when loaded and unpaid.
    auto *caja = new AppCajaTono(pagos ? (pagada(c) ? &OrvaneColors::success : &OrvaneColors::border) : &OrvaneColors::warning, nullptr,
                                 AppCajaTono::Direccion::columna);
    caja->setObjectName(QStringLiteral("pagosCompra"));
    caja->contenido()->addWidget(seccion(QStringLiteral("PAGOS Y ABONOS")));
    if (!pagos) {
        // No balance is shown in this case, only the notice.
        QLabel *l = AppType::etiqueta(QStringLiteral("No se pudo cargar el historial de pagos. El saldo pendiente no se muestra para no arriesgar "
                                                     "un dato incorrecto — vuelve a intentarlo."),
                                      AppTextStyle::caption, &OrvaneColors::warning);
        l->setWordWrap(true);
        l->setObjectName(QStringLiteral("pagosFallidos"));
        caja->contenido()->addWidget(l);
    } else {
        Dinero abonado;
        for (const QJsonObject &p : lectura::objetos(*pagos)) {
            abonado += montoDe(p, "monto");
            caja->contenido()->addWidget(new AppFilaDato(fechas::textoFecha(p.value(QStringLiteral("fecha_pago"))) + QStringLiteral(" — ")
                                                             + textoDe(p, "metodo_pago"),
                                                         dinero(montoDe(p, "monto")), {.rol = &OrvaneColors::success, .nombre = QStringLiteral("pago")}));
        }
        // With no payments, "Sin abonos registrados"; otherwise a divider and the sum of what was
        // paid.
        if (pagos->isEmpty()) {
            QLabel *l = AppType::etiqueta(QStringLiteral("Sin abonos registrados"), AppTextStyle::bodyMuted);
            l->setObjectName(QStringLiteral("sinAbonos"));
            caja->contenido()->addWidget(l);
        } else {
            caja->contenido()->addWidget(new AppDivisor);
            caja->contenido()->addWidget(new AppFilaDato(QStringLiteral("Total abonado"), dinero(abonado),
                                                         {.rol = &OrvaneColors::success, .nombre = QStringLiteral("totalAbonado")}));
        }
        // Taken from saldo, so it is zero for a paid purchase (shown in success) and in danger
        // otherwise.
        caja->contenido()->addWidget(new AppFilaDato(QStringLiteral("Saldo pendiente"), dinero(saldo(c, *pagos)),
                                                     {.rol = pagada(c) ? &OrvaneColors::success : &OrvaneColors::danger, .fuerte = true,
                                                      .nombre = QStringLiteral("saldoPendiente")}));
    }
    col->addWidget(caja);

    col->addWidget(new AppDivisor);
    col->addWidget(new AppFilaDato(QStringLiteral("Subtotal neto"), dinero(montoDe(c, "total_compra")), {.nombre = QStringLiteral("subtotal")}));
    col->addWidget(new AppFilaDato(QStringLiteral("IVA"), dinero(montoDe(c, "impuesto_iva")), {.nombre = QStringLiteral("iva")}));
    // Discount, freight and withholding rows appear only above zero; discount and withholding are
    // shown as subtractions.
    if (montoDe(c, "descuento") > Dinero())
        col->addWidget(new AppFilaDato(QStringLiteral("Descuento"), QStringLiteral("- ") + dinero(montoDe(c, "descuento")),
                                       {.rol = &OrvaneColors::success, .nombre = QStringLiteral("descuento")}));
    if (montoDe(c, "flete") > Dinero())
        col->addWidget(new AppFilaDato(QStringLiteral("Flete / Envío"), dinero(montoDe(c, "flete")),
                                       {.rol = &OrvaneColors::accent, .nombre = QStringLiteral("flete")}));
    if (montoDe(c, "retencion_fuente") > Dinero())
        col->addWidget(new AppFilaDato(QStringLiteral("Ret. Fuente"), QStringLiteral("- ") + dinero(montoDe(c, "retencion_fuente")),
                                       {.rol = &OrvaneColors::danger, .nombre = QStringLiteral("retencion")}));
    col->addWidget(new AppDivisor);
    col->addWidget(new AppFilaDato(QStringLiteral("TOTAL FACTURA"), dinero(montoDe(c, "total_final")),
                                   {.rol = &OrvaneColors::accent, .grande = true, .nombre = QStringLiteral("totalFactura")}));
    // The net total appears only after a return, e.g. 1,000,000 − 200,000 shows 800,000.
    if (const Dinero devuelto = montoDe(c, "total_devuelto"); devuelto > Dinero()) {
        col->addWidget(new AppFilaDato(QStringLiteral("Devuelto al proveedor"), QStringLiteral("- ") + dinero(devuelto),
                                       {.rol = &OrvaneColors::danger, .nombre = QStringLiteral("devuelto")}));
        col->addWidget(new AppFilaDato(QStringLiteral("Total neto"), dinero(montoDe(c, "total_final") - devuelto),
                                       {.fuerte = true, .nombre = QStringLiteral("totalNeto")}));
    }
    return cuerpo;
}

QCoro::Task<> HistorialComprasScreen::verDetalle(QJsonObject c)
{
    QPointer<HistorialComprasScreen> yo(this);
    // Starts as an empty list, so a purchase without id_cxp shows "Sin abonos registrados" and a
    // balance from its totals alone.
    std::optional<QJsonArray> pagos = QJsonArray();
    if (const std::optional<qint64> idCxp = lectura::entero(c.value(QStringLiteral("id_cxp")))) {
        auto *espera = new QWidget;
        espera->setObjectName(QStringLiteral("esperaDetalle"));
        auto *l = new QVBoxLayout(espera);
        l->setContentsMargins(0, 24, 0, 24);
        l->addWidget(new AppLoader(28), 0, Qt::AlignCenter);
        QPointer<QWidget> pe(espera);
        // The spinner can't be dismissed. Its task is kept and awaited after closing, so that
        // modal has finished before the detail opens.
        QCoro::Task<QVariant> cargando = AppModal::show(this, QStringLiteral("Compra"), espera, {.barrierDismissible = false, .width = 240});
        // A nullopt result goes on to cuerpoDetalle, which shows the failure notice instead of a
        // balance.
        pagos = co_await CompraService::fetchHistorialPagos(*idCxp);
        // Closed only while the spinner's widget still exists.
        if (pe)
            AppModal::cerrar(pe);
        co_await std::move(cargando);
        if (!yo)
            co_return;
    }
    QWidget *cuerpo = cuerpoDetalle(c, pagos);
    // Both buttons close the detail through this QPointer, which they check first, so a detail
    // already closed is left alone.
    QPointer<QWidget> pc(cuerpo);
    QList<QWidget *> acciones;
    if (ofreceDevolucion(c)) {
        // The button only closes the detail with "devolucion"; the return modal opens after the
        // detail is gone.
        auto *b = AppButton::secondary(QStringLiteral("Registrar devolución"), {.icono = QStringLiteral("arrow-u-up-left"), .onPressed = [pc] {
                                                                                   if (pc)
                                                                                       AppModal::cerrar(pc, QStringLiteral("devolucion"));
                                                                               },
                                                                               .small = true});
        b->setObjectName(QStringLiteral("registrarDevolucion"));
        acciones << b;
    }
    if (ofreceReintento(c)) {
        // The retry closes the detail itself, after the service answers.
        acciones << estado_dian::botonReintentar(QStringLiteral("reintentarEmision"), [yo, c, pc]() -> QCoro::Task<> {
            if (yo)
                co_await yo->reintentarEmision(c, pc);
        });
    }
    // Without codigo_comercial the title is "COMPRA".
    const QString titulo = lectura::texto(c.value(QStringLiteral("codigo_comercial")), QStringLiteral("Compra")).toUpper();
    const QString subtitulo = QStringLiteral("Proveedor: ") + textoDe(c, "nombre_proveedor") + QStringLiteral(" · Factura: ") + textoDe(c, "numero_factura");
    const QVariant r = co_await AppModal::show(this, titulo, cuerpo, {.actions = acciones, .envolverAcciones = true, .subtitle = subtitulo, .width = 540});
    // Any other result, such as the empty one of a retry or a plain close, does nothing more.
    if (yo && r.toString() == QStringLiteral("devolucion"))
        co_await yo->registrarDevolucion(c);
}

QCoro::Task<> HistorialComprasScreen::registrarDevolucion(QJsonObject c)
{
    const std::optional<qint64> idNegocio = ambito_.auth().idNegocio();
    // Without a business in the session there is no return.
    if (!idNegocio)
        co_return;
    QPointer<HistorialComprasScreen> yo(this);
    const std::optional<bool> r = co_await DevolucionCompraModal::show(this, c, *idNegocio);
    // Reloads only when the return modal answers true.
    if (yo && r == true)
        yo->recargar();
}

QCoro::Task<> HistorialComprasScreen::reintentarEmision(QJsonObject c, QPointer<QWidget> cuerpo)
{
    const std::optional<qint64> idNegocio = ambito_.auth().idNegocio();
    const std::optional<qint64> idCompra = lectura::entero(c.value(QStringLiteral("id_compra")));
    if (!idNegocio || !idCompra)
        co_return;
    QPointer<HistorialComprasScreen> yo(this);
    const ResultadoServicio r = co_await CompraService::reintentarEmision(*idNegocio, *idCompra);
    if (!yo)
        co_return;
    // Closes the detail with an empty result, so verDetalle's await ends without opening the
    // return.
    if (cuerpo)
        AppModal::cerrar(cuerpo, {});
    if (r.exito())
        OrvaneToast::success(yo, QStringLiteral("Documento soporte emitido correctamente"));
    else
        OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("No se pudo emitir el documento soporte") : r.texto());
    // Reloads on success and on failure, so the row's DIAN state is brought up to date.
    yo->recargar();
}
