/*
 * Shows the business's sales page by page with a search box and server-side sorting, starting by
 * date, newest first, through a ListaRemota registered under one shared name. Three cards show
 * today's sales count, the amount sold today and the total of records: figures taken from the
 * response's resumen_hoy, each on its own, else counted over today's rows on the page. A row opens
 * a detail modal whose buttons reprint or save the receipt and retry the electronic invoice. The
 * debit-note and credit-note buttons close the modal with a code, and the matching note dialog
 * opens only after that. A successful retry or note reloads the list.
 */
#include "screens/historial_ventas_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/logo_negocio_provider.h"
#include "services/facturacion_service.h"
#include "services/venta_service.h"
#include "utils/cantidad.h"
#include "utils/export/error_exportacion.h"
#include "utils/export/recibo_venta_pdf.h"
#include "utils/fechas.h"
#include "utils/moneda.h"
#include "utils/reloj.h"
#include "widgets/dialogos/certificado_retencion_modal.h"
#include "widgets/dialogos/nota_credito_modal.h"
#include "widgets/dialogos/nota_debito_modal.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/ventas/venta_detalle_view.h"

#include <QDir>

namespace {
// One name for both listaEn and the constructor, so both reach the list registered under it.
const QString kLista = QStringLiteral("historial_ventas");

// Forwards page, search text, sort key and direction; the query's porPagina is not passed.
QCoro::Task<PaginaLista> fuente(qint64 idNegocio, ConsultaLista c)
{
    co_return co_await VentaService::fetchHistorialVentasPaginado(idNegocio, c.pagina, c.busqueda, c.ordenarPor, c.ascendente);
}

// The reader wraps every object, so no row is ever dropped while parsing; the default order is
// "fecha" descending.
ListaRemota<DocumentoVenta>::Config configLista()
{
    return {.fuente = &fuente,
            .lector = [](const QJsonObject &o) { return std::optional<DocumentoVenta>(DocumentoVenta::fromJson(o)); },
            .consulta = ConsultaLista{.porPagina = VentaService::kPorPaginaHistorial, .ordenarPor = QStringLiteral("fecha"), .ascendente = false},
            .espera = std::chrono::milliseconds(0),
            .ordenNuevoDescendente = true};
}

// Only "rechazada" and "pendiente" qualify; a sale with no DIAN state compares unequal to both and
// gets no retry.
bool esEstadoReintentable(const std::optional<QString> &estadoDian)
{
    return estadoDian == QStringLiteral("rechazada") || estadoDian == QStringLiteral("pendiente");
}
}

// Lets other code reach the same list under kLista with the same configuration this screen uses.
ListaRemota<DocumentoVenta> &HistorialVentasScreen::listaEn(AmbitoRaiz &ambito)
{
    return ListaRemota<DocumentoVenta>::de(ambito, kLista, configLista());
}

// The second field is the key sent as ordenarPor when the column is sorted; VENDEDOR, CLIENTE and
// ESTADO have none and cannot drive the order.
const QList<AppTableColumn> &HistorialVentasScreen::columnas()
{
    static const QList<AppTableColumn> c = {
        // The sale's code gets room for "VEN-000123" in bold, also with the large text.
        {QStringLiteral("ID"), QStringLiteral("id_venta"), 14},
        {QStringLiteral("FECHA Y HORA"), QStringLiteral("fecha"), 16},
        {QStringLiteral("VENDEDOR"), QString(), 14},
        {QStringLiteral("CLIENTE"), QString(), 15},
        {QStringLiteral("MÉTODO"), QStringLiteral("metodo_pago"), 13},
        {QStringLiteral("ESTADO"), QString(), 13},
        {QStringLiteral("TOTAL"), QStringLiteral("total"), 15, Qt::AlignRight},
    };
    return c;
}

// First counts the page's rows dated on the given day, skipping rows without a date. Then each
// resumen_hoy field overrides its figure alone: with 2 rows today summing 30,000 and resumen_hoy
// {cantidad: 45}, the result is 45 sales and 30,000 sold. With no resumen_hoy object, the page's
// figures stand.
HistorialVentasScreen::CifrasHoy HistorialVentasScreen::cifrasHoy(const QJsonObject &respuesta, const QList<DocumentoVenta> &filas, const QDate &hoy)
{
    CifrasHoy pagina;
    for (const DocumentoVenta &v : filas) {
        const std::optional<QDateTime> f = v.fecha();
        if (!f || f->date() != hoy)
            continue;
        ++pagina.ventas;
        pagina.vendido += v.total();
    }
    const QJsonValue resumen = respuesta.value(QStringLiteral("resumen_hoy"));
    if (!resumen.isObject())
        return pagina;
    const QJsonObject r = resumen.toObject();
    CifrasHoy c = pagina;
    if (const QJsonValue cantidad = r.value(QStringLiteral("cantidad")); cantidad.isDouble())
        c.ventas = qint64(cantidad.toDouble());
    if (const std::optional<Dinero> total = Dinero::desdeJson(r.value(QStringLiteral("total"))))
        c.vendido = *total;
    return c;
}

// The skeleton widths repeat the column widths so the loading rows line up with the real table.
HistorialVentasScreen::HistorialVentasScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = QStringLiteral("Historial de ventas"),
                                .subtitulo = QStringLiteral("Registro de todas las transacciones realizadas"),
                                .busqueda = QStringLiteral("Buscar por código, cliente o vendedor..."),
                                .iconoVacio = QStringLiteral("receipt"),
                                .textoVacio = QStringLiteral("No se encontraron registros"),
                                .anchosEsqueleto = {14, 16, 14, 15, 13, 13, 15},
                                .porPagina = VentaService::kPorPaginaHistorial,
                                .espera = std::chrono::milliseconds(0)},
                     .nombreLista = kLista,
                     .lista = configLista(),
                     .columnas = columnas()},
                    parent)
{
    setObjectName(QStringLiteral("historialVentasScreen"));
    // Cards start at zero, and pintarCifras overwrites them once a response arrives.
    kpiVentas_ = new AppKpiCard(QStringLiteral("Ventas de hoy"), QStringLiteral("0"), QStringLiteral("shopping-cart"));
    kpiVentas_->setObjectName(QStringLiteral("kpiVentasHoy"));
    kpiVendido_ = new AppKpiCard(QStringLiteral("Vendido hoy"), moneda::formatoMoneda(0), QStringLiteral("coins"), 230);
    kpiVendido_->setObjectName(QStringLiteral("kpiVendidoHoy"));
    // The server's figure is what was sold, net of today's notes, before the customers'
    // withholdings: the rows' totals are what each customer paid.
    kpiVendido_->setCaption(QStringLiteral("Antes de retenciones"));
    kpiTotal_ = new AppKpiCard(QStringLiteral("Total registros"), QStringLiteral("0"), QStringLiteral("receipt"));
    kpiTotal_->setObjectName(QStringLiteral("kpiTotal"));
    pagina_->cabecera()->addKpi(kpiVentas_);
    pagina_->cabecera()->addKpi(kpiVendido_);
    pagina_->cabecera()->addKpi(kpiTotal_);
    pagina_->buscador()->setObjectName(QStringLiteral("buscarVentas"));

    // A sale without an id gets the bare "venta_" as its key.
    setLector({.celda = [this](const DocumentoVenta &v, int c) { return celda(v, c); },
               .id = [](const DocumentoVenta &v) {
                   const std::optional<qint64> id = v.idVenta();
                   return QStringLiteral("venta_") + (id ? QString::number(*id) : QString());
               },
               .pulsable = [](const DocumentoVenta &) { return true; }});
    alPulsarFila([this](const DocumentoVenta &v) { verDetalle(v); });
    setTextosError(&textosErrorRedOServidor);
    alCambiar([this](const EstadoLista<DocumentoVenta> &s) { pintarCifras(s); });
    iniciar();
}

// An error blanks all three cards; while a load is running or before any answer, the previous
// values stay. "Today" comes from reloj::hoyServidor, so the page count follows the server's date.
void HistorialVentasScreen::pintarCifras(const EstadoLista<DocumentoVenta> &s)
{
    if (s.error) {
        for (AppKpiCard *k : {kpiVentas_, kpiVendido_, kpiTotal_})
            k->setValue(QStringLiteral("—"));
        return;
    }
    if (s.cargando || !s.respondida)
        return;
    const CifrasHoy hoy = cifrasHoy(s.cuerpo, s.filas, reloj::hoyServidor());
    kpiVentas_->setValue(cantidad::entero(hoy.ventas));
    kpiVendido_->setValue(moneda::formatoMoneda(hoy.vendido.pesos()));
    // A search that matches very many sales is counted only up to a cap (`total_exacto` false).
    const bool exacto = s.cuerpo.value(QStringLiteral("total_exacto")) != QJsonValue(false);
    kpiTotal_->setValue((exacto ? QString() : QStringLiteral("Más de ")) + cantidad::entero(s.total));
}

AppCelda HistorialVentasScreen::celda(const DocumentoVenta &v, int columna) const
{
    switch (columna) {
    case 0:
        return AppCelda::de(v.numero(), 700).llamada(QStringLiteral("numero"));
    case 1:
        return AppCelda::de(fechas::textoFechaHora(v.json.value(QStringLiteral("fecha"))), 400, &OrvaneColors::text2).llamada(QStringLiteral("fecha"));
    case 2:
        return AppCelda::de(v.nombreUsuario().value_or(QStringLiteral("N/A")), 400, &OrvaneColors::text2).llamada(QStringLiteral("vendedor"));
    case 3:
        return AppCelda::de(v.nombreCliente().value_or(QStringLiteral("Consumidor final")), 600).llamada(QStringLiteral("cliente"));
    case 4:
        // The payment method is passed through enFrase before display.
        return AppCelda::de(enFrase(v.metodoPago()), 600, &OrvaneColors::accent).llamada(QStringLiteral("metodo"));
    case 5:
        // A note's mark first, then where the invoice stands before DIAN, else the sale as recorded.
        if (const std::optional<Insignia> e = estadoVenta(v.estado()))
            return AppCelda::insignia(*e).llamada(QStringLiteral("estado"));
        if (const std::optional<Insignia> d = estadoDianVenta(v.estadoDian()))
            return AppCelda::insignia(*d).llamada(QStringLiteral("estado"));
        return AppCelda::insignia(Insignia{QStringLiteral("Registrada"), &OrvaneColors::success}).llamada(QStringLiteral("estado"));
    default:
        // Right-aligned money in pesos, with the same formatting the "Vendido hoy" card uses.
        return AppCelda::cifra(moneda::formatoMoneda(v.total().pesos()), &OrvaneColors::text1, true).llamada(QStringLiteral("total"));
    }
}

// Needs a retriable DIAN state, a sale id to send and an admin session.
bool HistorialVentasScreen::ofreceReintento(const DocumentoVenta &v) const
{
    return esEstadoReintentable(v.estadoDian()) && v.idVenta() && ambito_.auth().esAdmin();
}

// The credit note is what the "Anular venta" button leads to; voided sales and users without the
// create permission on NOTAS_CREDITO do not get it.
bool HistorialVentasScreen::ofreceNotaCredito(const DocumentoVenta &v) const
{
    return !v.anulada() && puede(QStringLiteral("NOTAS_CREDITO"), QStringLiteral("crear"));
}

bool HistorialVentasScreen::ofreceNotaDebito(const DocumentoVenta &v) const
{
    return !v.anulada() && puede(QStringLiteral("NOTAS_DEBITO"), QStringLiteral("crear"));
}

// Each button lambda holds a guarded pointer to the screen and its own copy of the sale, so a
// press after the screen is gone does nothing. `c` tracks the modal body so a button can close the
// modal. The withholding certificate is offered only when the sale has withholdings and an id.
QCoro::Task<> HistorialVentasScreen::verDetalle(DocumentoVenta v)
{
    auto *cuerpo = new VentaDetalleView(v);
    QPointer<QWidget> c(cuerpo);
    QPointer<HistorialVentasScreen> yo(this);
    QList<QWidget *> acciones;
    if (tieneRetencionesPracticadas(v.json) && v.idVenta())
        acciones << new BotonCertificadoRetencion(QStringLiteral("venta"), *v.idVenta());
    auto *reimprimir = AppButton::ghost(QStringLiteral("Reimprimir recibo"), {.icono = QStringLiteral("printer"), .onPressedAsync = [yo, v]() -> QCoro::Task<> {
                                                                                  if (yo)
                                                                                      co_await yo->reimprimir(v);
                                                                              },
                                                                              .small = true});
    reimprimir->setObjectName(QStringLiteral("reimprimirRecibo"));
    auto *guardarPdf = AppButton::ghost(QStringLiteral("Guardar PDF"), {.icono = QStringLiteral("download-simple"),
                                                                        .onPressedAsync = [yo, v]() -> QCoro::Task<> {
                                                                            if (yo)
                                                                                co_await yo->guardarReciboPdf(v);
                                                                        },
                                                                        .small = true});
    guardarPdf->setObjectName(QStringLiteral("guardarReciboPdf"));
    acciones << reimprimir << guardarPdf;
    if (ofreceReintento(v)) {
        auto *b = AppButton::secondary(QStringLiteral("Reintentar emisión"), {.icono = QStringLiteral("arrow-clockwise"),
                                                                             .onPressedAsync = [yo, v, c]() -> QCoro::Task<> {
                                                                                 if (yo)
                                                                                     co_await yo->reintentarEmision(v, c);
                                                                             },
                                                                             .small = true});
        b->setObjectName(QStringLiteral("reintentarEmision"));
        acciones << b;
    }
    if (ofreceNotaDebito(v)) {
        auto *b = AppButton::secondary(QStringLiteral("Emitir nota débito"), {.icono = QStringLiteral("plus-circle"), .onPressed = [c] {
                                                                                 if (c)
                                                                                     AppModal::cerrar(c, QStringLiteral("debito"));
                                                                             },
                                                                             .small = true});
        b->setObjectName(QStringLiteral("notaDebito"));
        acciones << b;
    }
    if (ofreceNotaCredito(v)) {
        auto *b = AppButton::danger(QStringLiteral("Anular venta"), {.icono = QStringLiteral("minus-circle"), .onPressed = [c] {
                                                                        if (c)
                                                                            AppModal::cerrar(c, QStringLiteral("credito"));
                                                                    },
                                                                    .small = true});
        b->setObjectName(QStringLiteral("anularVenta"));
        acciones << b;
    }
    // Waits for the modal to close; its result is the code set by a note button, or empty
    // otherwise.
    const QVariant r = co_await AppModal::show(this, tituloVentaDetalle(v), cuerpo,
                                               {.actions = acciones, .envolverAcciones = true, .subtitle = subtituloVentaDetalle(v), .width = 520});
    if (!yo)
        co_return;
    // The note dialogs open here, after the detail modal is gone, so the two never overlap.
    if (r.toString() == QStringLiteral("debito"))
        co_await yo->abrirNotaDebito(v);
    else if (r.toString() == QStringLiteral("credito"))
        co_await yo->abrirNotaCredito(v);
}

// Printing path of recibo.
QCoro::Task<> HistorialVentasScreen::reimprimir(DocumentoVenta v)
{
    return recibo(std::move(v), false);
}

// PDF path of recibo.
QCoro::Task<> HistorialVentasScreen::guardarReciboPdf(DocumentoVenta v)
{
    return recibo(std::move(v), true);
}

// Without a session nothing happens. The logo is awaited first, and the screen is checked again
// afterwards. Printing passes no charge amounts. Saving shows a toast with the native path only
// when a path comes back. Any ErrorExportacion becomes a warning whose prefix names the failed
// mode.
QCoro::Task<> HistorialVentasScreen::recibo(DocumentoVenta v, bool comoPdf)
{
    const std::optional<UsuarioSesion> sesion = ambito_.auth().state();
    if (!sesion)
        co_return;
    QPointer<HistorialVentasScreen> yo(this);
    const std::optional<QByteArray> logo = co_await logoParaImprimir(ambito_);
    if (!yo)
        co_return;
    try {
        // No amounts of a charge: the receipt takes the cash received and the change from the sale.
        if (!comoPdf) {
            co_await ReciboVentaPdf::imprimir(v.json, sesion->json, logo, {}, yo);
        } else if (const std::optional<QString> ruta = co_await ReciboVentaPdf::guardarPdf(v.json, sesion->json, logo, yo); ruta && yo) {
            OrvaneToast::success(yo, QStringLiteral("Recibo guardado en ") + QDir::toNativeSeparators(*ruta));
        }
    } catch (const ErrorExportacion &e) {
        if (yo)
            OrvaneToast::warning(yo, (comoPdf ? QStringLiteral("No se pudo guardar el PDF: ") : QStringLiteral("No se pudo abrir la impresión: "))
                                         + e.texto());
    }
}

// Needs both the business id and the sale id. On failure it shows the server's text, or a generic
// one, and leaves the modal open. On success it closes the modal if still there, shows a toast and
// reloads the list so the new DIAN state appears.
QCoro::Task<> HistorialVentasScreen::reintentarEmision(DocumentoVenta v, QPointer<QWidget> cuerpo)
{
    const std::optional<qint64> idNegocio = ambito_.auth().idNegocio();
    const std::optional<qint64> idVenta = v.idVenta();
    if (!idNegocio || !idVenta)
        co_return;
    QPointer<HistorialVentasScreen> yo(this);
    const ResultadoServicio r = co_await FacturacionElectronicaService::reintentarFactura(*idNegocio, *idVenta);
    if (!yo)
        co_return;
    if (!r.exito()) {
        OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("No se pudo emitir") : r.texto());
        co_return;
    }
    if (cuerpo)
        AppModal::cerrar(cuerpo, {});
    OrvaneToast::success(yo, QStringLiteral("Factura emitida ante la DIAN"));
    yo->recargar();
}

// Reloads only when the dialog returns true; false or no result leave the list as is.
QCoro::Task<> HistorialVentasScreen::abrirNotaCredito(DocumentoVenta v)
{
    const std::optional<qint64> idNegocio = ambito_.auth().idNegocio();
    if (!idNegocio)
        co_return;
    QPointer<HistorialVentasScreen> yo(this);
    const std::optional<bool> r = co_await NotaCreditoModal::show(this, ambito_, *idNegocio, v);
    if (yo && r == true)
        yo->recargar();
}

// Same flow as the credit note: no business id means no dialog, and only a true result reloads.
QCoro::Task<> HistorialVentasScreen::abrirNotaDebito(DocumentoVenta v)
{
    const std::optional<qint64> idNegocio = ambito_.auth().idNegocio();
    if (!idNegocio)
        co_return;
    QPointer<HistorialVentasScreen> yo(this);
    const std::optional<bool> r = co_await NotaDebitoModal::show(this, ambito_, *idNegocio, v);
    if (yo && r == true)
        yo->recargar();
}
