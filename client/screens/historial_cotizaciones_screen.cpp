/*
 * Shows the business's quotations as a remote, paged list (newest first, searchable, filterable by
 * state) with four figures on top, and opens a detail dialog from each row. The list is fed by
 * `fuente` through `configLista`, and every change of its state repaints the figures through
 * `pintarCifras`. Each button in the detail closes the modal with an action string, and
 * `verDetalle` then sends it to PDF, edit, annul, state change or conversion into a sale. Actions
 * that change data reload the list when they succeed. Each coroutine keeps a QPointer to the
 * screen and stops after any await if the screen is gone.
 */
#include "screens/historial_cotizaciones_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/cobro_documento.h"
#include "screens/cotizaciones_comun.h"
#include "screens/cotizaciones_screen.h"
#include "services/cotizacion_service.h"
#include "services/venta_service.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/fechas.h"
#include "utils/moneda.h"
#include "utils/reloj.h"
#include "widgets/dialogos/certificado_retencion_modal.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/ventas/cotizacion_detalle_view.h"
#include "widgets/shared/lista_opciones.h"
#include "widgets/shared/orvane_toast.h"

#include <QLabel>
#include <QTimer>

#include <cmath>

namespace {
const QString kLista = QStringLiteral("historial_cotizaciones");
// This one key serves three uses: the stored state field read by `estadoGuardado`, the filter
// group key of the dropdown, and the filter value `fuente` passes to the service.
const QString kEstado = QStringLiteral("estado");

// Adapts a list query to the service: page, search text, sort column and direction, and whatever
// value is chosen under the "estado" filter.
QCoro::Task<PaginaLista> fuente(qint64 idNegocio, ConsultaLista c)
{
    co_return co_await CotizacionService::fetchHistorialPaginado(idNegocio, c.pagina, c.busqueda, c.ordenarPor, c.ascendente, c.filtro(kEstado));
}

// The list starts sorted by "fecha" descending with a 0 ms wait, and a newly chosen sort column
// starts descending.
ListaRemota<QJsonObject>::Config configLista()
{
    return {.fuente = &fuente,
            .consulta = ConsultaLista{.porPagina = CotizacionService::kPorPagina, .ordenarPor = QStringLiteral("fecha"), .ascendente = false},
            .espera = std::chrono::milliseconds(0),
            .ordenNuevoDescendente = true};
}

// This is the stored state, and it falls back to "borrador" when absent. It differs from
// `estado_efectivo`, which the figures and the cells read and which can say "vencida".
QString estadoGuardado(const QJsonObject &c)
{
    return lectura::texto(c.value(kEstado), QStringLiteral("borrador"));
}

Dinero total(const QJsonObject &c)
{
    return lectura::dinero(c.value(QStringLiteral("total")));
}

// Callers that get no id stop silently, and the row key and code cell fall back to 0.
std::optional<qint64> idDe(const QJsonObject &c)
{
    return lectura::entero(c.value(QStringLiteral("id_cotizacion")));
}
}

// The order here must match the cases of `celda`: 0 code, 1 date, 2 validity, 3 customer, 4
// seller, 5 state, and 6 total through `default`. CLIENTE and VENDEDOR carry no field key.
const QList<AppTableColumn> &HistorialCotizacionesScreen::columnas()
{
    static const QList<AppTableColumn> c = {
        {QStringLiteral("CÓDIGO"), QStringLiteral("id_cotizacion"), 10},
        {QStringLiteral("FECHA"), QStringLiteral("fecha"), 16},
        {QStringLiteral("VIGENCIA"), QStringLiteral("fecha_vencimiento"), 14},
        {QStringLiteral("CLIENTE"), QString(), 18},
        {QStringLiteral("VENDEDOR"), QString(), 14},
        {QStringLiteral("ESTADO"), QStringLiteral("estado"), 16},
        {QStringLiteral("TOTAL"), QStringLiteral("total"), 16, Qt::AlignRight},
    };
    return c;
}

// The figures are first counted on the shown page only, and then each is replaced by the server's
// summary value when that key holds a JSON number. Example: rows in borrador, enviada, convertida
// and rechazada give 3 decided and 1 converted, so the rate is 33.3%. The open amount is the sum
// of the totals of the borrador and enviada rows.
HistorialCotizacionesScreen::Cifras HistorialCotizacionesScreen::cifras(const QJsonObject &resumen, const QList<QJsonObject> &filas, const QDate &hoy)
{
    Cifras pagina;
    int convertidas = 0, decididas = 0;
    for (const QJsonObject &c : filas) {
        const std::optional<QDateTime> f = fechas::leer(c.value(QStringLiteral("fecha")));
        // A row whose date cannot be read is not counted. Comparing year and month against `hoy`
        // limits the count to the current calendar month.
        if (f && f->date().year() == hoy.year() && f->date().month() == hoy.month())
            ++pagina.delMes;
        const QString e = lectura::texto(c.value(QStringLiteral("estado_efectivo")));
        if (e == QStringLiteral("borrador") || e == QStringLiteral("enviada"))
            pagina.montoVigente += total(c);
        convertidas += e == QStringLiteral("convertida");
        // Every effective state other than "borrador" counts as decided, including "vencida" and
        // an empty one.
        decididas += e != QStringLiteral("borrador");
    }
    // When no row is decided, the rate is 0 instead of a division by zero.
    pagina.tasaConversion = decididas > 0 ? 100.0 * convertidas / decididas : 0.0;
    // A summary key that is missing or not numeric leaves the page value in place. `del_mes` is
    // truncated to an integer.
    Cifras r = pagina;
    if (const QJsonValue v = resumen.value(QStringLiteral("del_mes")); v.isDouble())
        r.delMes = qint64(v.toDouble());
    if (const QJsonValue v = resumen.value(QStringLiteral("monto_vigente")); v.isDouble())
        r.montoVigente = lectura::dinero(v);
    if (const QJsonValue v = resumen.value(QStringLiteral("tasa_conversion")); v.isDouble())
        r.tasaConversion = v.toDouble();
    return r;
}

// Closed states ("convertida", "anulada") get no options. "enviada" is offered only from
// "borrador", and "aceptada" and "rechazada" are offered unless they are the current state.
// Example: "enviada" gives [aceptada, rechazada], and "aceptada" gives [rechazada]. The result
// must stay the same for the same input, because `verDetalle` stores only the chosen index and
// rebuilds this list afterwards.
QList<HistorialCotizacionesScreen::OpcionEstado> HistorialCotizacionesScreen::opcionesCambioEstado(const QString &estado)
{
    QList<OpcionEstado> o;
    if (estado == QStringLiteral("convertida") || estado == QStringLiteral("anulada"))
        return o;
    if (estado == QStringLiteral("borrador"))
        o.append({QStringLiteral("enviada"), QStringLiteral("Marcar enviada"), QStringLiteral("Cotización marcada como enviada")});
    if (estado != QStringLiteral("aceptada"))
        o.append({QStringLiteral("aceptada"), QStringLiteral("Marcar aceptada"), QStringLiteral("Cotización marcada como aceptada")});
    if (estado != QStringLiteral("rechazada"))
        o.append({QStringLiteral("rechazada"), QStringLiteral("Marcar rechazada"), QStringLiteral("Cotización marcada como rechazada")});
    return o;
}

// A quotation with no stored state reads as "borrador", so it counts as open.
bool HistorialCotizacionesScreen::cerrada(const QJsonObject &c)
{
    const QString e = estadoGuardado(c);
    return e == QStringLiteral("convertida") || e == QStringLiteral("anulada");
}

HistorialCotizacionesScreen::HistorialCotizacionesScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = QStringLiteral("Historial de cotizaciones"),
                                .subtitulo = QStringLiteral("Ofertas de precio registradas por el negocio"),
                                .busqueda = QStringLiteral("Buscar por código, cliente o identificación..."),
                                .iconoVacio = QStringLiteral("file-text"),
                                .textoVacio = QStringLiteral("No se encontraron registros"),
                                .porPagina = CotizacionService::kPorPagina,
                                .espera = std::chrono::milliseconds(0)},
                     .nombreLista = kLista,
                     .lista = configLista(),
                     .columnas = columnas()},
                    parent)
{
    setObjectName(QStringLiteral("historialCotizacionesScreen"));
    kpiMes_ = new AppKpiCard(QStringLiteral("Cotizaciones del mes"), QStringLiteral("0"), QStringLiteral("calendar"));
    kpiMes_->setObjectName(QStringLiteral("kpiMes"));
    kpiMonto_ = new AppKpiCard(QStringLiteral("Monto ofertado vigente"), moneda::formatoMoneda(0), QStringLiteral("coins"), 230);
    kpiMonto_->setObjectName(QStringLiteral("kpiMonto"));
    kpiTasa_ = new AppKpiCard(QStringLiteral("Tasa de conversión"), QStringLiteral("0%"), QStringLiteral("chart-line-up"));
    kpiTasa_->setObjectName(QStringLiteral("kpiTasa"));
    kpiTotal_ = new AppKpiCard(QStringLiteral("Total registros"), QStringLiteral("0"), QStringLiteral("file-text"));
    kpiTotal_->setObjectName(QStringLiteral("kpiTotal"));
    // The cards are added to the header in this order: month, amount, rate, total.
    for (AppKpiCard *k : {kpiMes_, kpiMonto_, kpiTasa_, kpiTotal_})
        pagina_->cabecera()->addKpi(k);
    pagina_->buscador()->setObjectName(QStringLiteral("buscarCotizaciones"));
    // "vigentes" and "vencidas" are not stored states. Like the others, they are only passed to
    // the service as the filter value.
    auto *filtro = new AppFilterDropdown(
        QStringLiteral("Estado"),
        QList<GrupoFiltro>{{.clave = kEstado,
                            .titulo = QStringLiteral("ESTADO"),
                            .opciones = {{QStringLiteral("vigentes"), QStringLiteral("Vigentes")},
                                         {QStringLiteral("vencidas"), QStringLiteral("Vencidas")},
                                         {QStringLiteral("borrador"), QStringLiteral("Borrador")},
                                         {QStringLiteral("enviada"), QStringLiteral("Enviada")},
                                         {QStringLiteral("aceptada"), QStringLiteral("Aceptada")},
                                         {QStringLiteral("rechazada"), QStringLiteral("Rechazada")},
                                         {QStringLiteral("convertida"), QStringLiteral("Convertida")},
                                         {QStringLiteral("anulada"), QStringLiteral("Anulada")}},
                            .etiquetaTodos = QStringLiteral("Todas")}});
    filtro->setObjectName(QStringLiteral("filtroEstado"));
    agregarFiltro(filtro);

    // The row key is "cotizacion_" plus the id, so rows without an id all share "cotizacion_0".
    // Every row can be clicked.
    setLector({.celda = [this](const QJsonObject &c, int col) { return celda(c, col); },
               .id = [](const QJsonObject &c) { return QStringLiteral("cotizacion_") + QString::number(idDe(c).value_or(0)); },
               .pulsable = [](const QJsonObject &) { return true; }});
    // The detail coroutine is started and not awaited, so the click handler returns at once.
    alPulsarFila([this](const QJsonObject &c) { verDetalle(c); });
    setTextosError(&textosErrorRedOServidor);
    // Every list state change repaints the four figures.
    alCambiar([this](const EstadoLista<QJsonObject> &s) { pintarCifras(s); });
    // Called last, once the reader, the row click, the error texts and the change callback are
    // set.
    iniciar();
}

// Only the first show triggers the read. It is deferred with a zero timer so it runs after the
// show event returns, and it is skipped when the screen is gone or there is no business id.
void HistorialCotizacionesScreen::showEvent(QShowEvent *e)
{
    PantallaLista::showEvent(e);
    if (!primerCuadro_)
        return;
    primerCuadro_ = false;
    QPointer<HistorialCotizacionesScreen> yo(this);
    QTimer::singleShot(0, this, [yo] {
        if (yo && yo->ambito_.auth().idNegocio())
            yo->cargarDisponibilidadFe(*yo->ambito_.auth().idNegocio());
    });
}

// The result is not used here. `convertirEnVenta` later passes `fe_->sinLeer()` and
// `fe_->disponible()` to the payment dialog.
QCoro::Task<> HistorialCotizacionesScreen::cargarDisponibilidadFe(qint64 idNegocio)
{
    co_await fe_->leer(idNegocio);
}

// On error all four figures show a dash. While loading, or before any response, the previous
// values stay.
void HistorialCotizacionesScreen::pintarCifras(const EstadoLista<QJsonObject> &s)
{
    if (s.error) {
        for (AppKpiCard *k : {kpiMes_, kpiMonto_, kpiTasa_, kpiTotal_})
            k->setValue(QStringLiteral("—"));
        return;
    }
    if (s.cargando || !s.respondida)
        return;
    // The current month is judged by the server's date through `reloj::hoyServidor`, not the local
    // clock.
    const Cifras c = cifras(s.cuerpo.value(QStringLiteral("resumen")).toObject(), s.filas, reloj::hoyServidor());
    kpiMes_->setValue(cantidad::entero(c.delMes));
    kpiMonto_->setValue(moneda::formatoMoneda(c.montoVigente));
    // The rate is rounded to a whole percent, for example 33.33 becomes "33%".
    kpiTasa_->setValue(QString::number(qint64(std::round(c.tasaConversion))) + QStringLiteral("%"));
    // The total comes from the list state (`s.total`), not from the rows of the shown page.
    kpiTotal_->setValue(cantidad::entero(s.total));
}

AppCelda HistorialCotizacionesScreen::celda(const QJsonObject &c, int columna) const
{
    // An expired quotation is detected by its effective state. The validity cell then turns bold
    // (600) and warning-colored.
    const bool vencida = c.value(QStringLiteral("estado_efectivo")).toString() == QStringLiteral("vencida");
    switch (columna) {
    case 0:
        // Shows the commercial code when the field is a string; otherwise it shows "#" plus the
        // id, such as "#0" when there is no id.
        return AppCelda::de(c.value(QStringLiteral("codigo_comercial")).isString() ? c.value(QStringLiteral("codigo_comercial")).toString()
                                                                                   : QStringLiteral("#") + QString::number(idDe(c).value_or(0)),
                            700, &OrvaneColors::text3, 12.5)
            .llamada(QStringLiteral("codigo"));
    case 1:
        return AppCelda::de(fechas::textoFechaHora(c.value(QStringLiteral("fecha"))), 400, &OrvaneColors::text2).llamada(QStringLiteral("fecha"));
    case 2:
        return AppCelda::de(fechas::textoFecha(c.value(QStringLiteral("fecha_vencimiento")), QStringLiteral("Sin vigencia")), vencida ? 600 : 400,
                            vencida ? &OrvaneColors::warning : &OrvaneColors::text2)
            .llamada(QStringLiteral("vigencia"));
    case 3:
        // A quotation without a customer name shows "Consumidor final".
        return AppCelda::de(lectura::texto(c.value(QStringLiteral("nombre_cliente")), QStringLiteral("Consumidor final")), 600).llamada(QStringLiteral("cliente"));
    case 4:
        return AppCelda::de(lectura::texto(c.value(QStringLiteral("nombre_usuario")), QStringLiteral("N/A")), 400, &OrvaneColors::text2)
            .llamada(QStringLiteral("vendedor"));
    case 5:
        return AppCelda::insignia(estadoCotizacion(c)).llamada(QStringLiteral("estado"));
    default:
        // `default` covers column 6, the right-aligned total.
        return AppCelda::cifra(moneda::formatoMoneda(total(c)), &OrvaneColors::text1, true).llamada(QStringLiteral("total"));
    }
}

// ---------------------------------------------------------------- detail and its actions

QCoro::Task<> HistorialCotizacionesScreen::verDetalle(QJsonObject fila)
{
    // `c` tracks the body, so a button pressed after the modal's body is gone does nothing.
    auto *cuerpo = new CotizacionDetalleView(fila);
    QPointer<QWidget> c(cuerpo);
    QPointer<HistorialCotizacionesScreen> yo(this);
    // Whether the quotation is closed is judged by the stored state, not the effective one.
    const bool cerrado = cerrada(fila);
    const bool puedeVender = puede(QStringLiteral("VENTAS"), QStringLiteral("crear"));
    // Builds button handlers that close the modal with an action string. That string becomes the
    // result of `AppModal::show`, so every action runs only after the dialog has closed.
    const auto cerrarCon = [c](const QString &accion) {
        return [c, accion] {
            if (c)
                AppModal::cerrar(c, accion);
        };
    };
    QList<QWidget *> acciones;
    auto *pdf = AppButton::ghost(QStringLiteral("PDF"), {.icono = QStringLiteral("file-pdf"), .onPressed = cerrarCon(QStringLiteral("pdf")), .small = true});
    pdf->setObjectName(QStringLiteral("accionPdf"));
    acciones << pdf;
    // The retention certificate button is added only when the quotation has withholdings applied,
    // and it does not close the modal.
    if (tieneRetencionesPracticadas(fila))
        acciones << new BotonCertificadoRetencion(QStringLiteral("cotizacion"), fila.value(QStringLiteral("id_cotizacion")).toInteger());
    // A closed quotation offers only PDF and, when it applies, the certificate.
    if (!cerrado) {
        auto *editarB = AppButton::secondary(QStringLiteral("Editar"), {.icono = QStringLiteral("pencil-simple"), .onPressed = cerrarCon(QStringLiteral("editar")),
                                                                        .small = true});
        editarB->setObjectName(QStringLiteral("accionEditar"));
        acciones << editarB;
        const QList<OpcionEstado> opciones = opcionesCambioEstado(estadoGuardado(fila));
        if (!opciones.isEmpty()) {
            auto *menu = AppButton::secondary(QStringLiteral("Cambiar estado"), {.icono = QStringLiteral("arrows-left-right"), .small = true});
            menu->setObjectName(QStringLiteral("accionCambiarEstado"));
            menu->setToolTip(QStringLiteral("Cambiar estado"));
            QPointer<AppButton> m(menu);
            // Opens a list of the option labels under the button. Picking entry i closes the modal
            // with "estado:i", which is decoded after the modal returns.
            menu->setOnPressed([m, c, opciones] {
                                   if (!m)
                                       return;
                                   QList<OpcionLista> textos;
                                   for (const OpcionEstado &o : opciones)
                                       textos.append({o.etiqueta});
                                   ListaOpciones *l = ListaOpciones::abrir(m, textos);
                                   l->setObjectName(QStringLiteral("menuEstados"));
                                   QObject::connect(l, &ListaOpciones::elegido, m, [c](int i) {
                                       if (c)
                                           AppModal::cerrar(c, QStringLiteral("estado:%1").arg(i));
                                   });
                               });
            acciones << menu;
        }
        auto *anularB = AppButton::danger(QStringLiteral("Anular"), {.icono = QStringLiteral("prohibit"), .onPressed = cerrarCon(QStringLiteral("anular")),
                                                                     .small = true});
        anularB->setObjectName(QStringLiteral("accionAnular"));
        acciones << anularB;
        // Both branches need the VENTAS "crear" permission. A quotation that requires a service
        // order only gets an info toast here and is never converted from this screen.
        if (puedeVender && lectura::esVerdadero(fila.value(QStringLiteral("requiere_orden")))) {
            auto *orden = AppButton::secondary(QStringLiteral("Requiere orden de servicio"),
                                               {.icono = QStringLiteral("wrench"), .onPressed = [yo] {
                                                    if (yo)
                                                        OrvaneToast::info(yo, QStringLiteral("Esta cotización incluye servicios que requieren orden: crea la "
                                                                                             "orden de servicio con estos datos y factúrala desde ahí."));
                                                },
                                                .small = true});
            orden->setObjectName(QStringLiteral("accionRequiereOrden"));
            acciones << orden;
        } else if (puedeVender) {
            auto *convertir = AppButton::primary(QStringLiteral("Convertir en venta"),
                                                 {.icono = QStringLiteral("shopping-cart"), .onPressed = cerrarCon(QStringLiteral("convertir")), .small = true});
            convertir->setObjectName(QStringLiteral("accionConvertir"));
            acciones << convertir;
        }
    }
    // The screen may be destroyed while the modal is open, so `yo` is checked after it returns.
    const QVariant r = co_await AppModal::show(this, tituloCotizacionDetalle(fila), cuerpo,
                                               {.actions = acciones, .envolverAcciones = true, .subtitle = subtituloCotizacionDetalle(fila), .width = 640});
    if (!yo)
        co_return;
    const QString accion = r.toString();
    // An empty or unknown result, such as a modal closed without a button, matches no branch and
    // does nothing.
    if (accion == QStringLiteral("pdf"))
        co_await yo->elegirPdf(fila);
    else if (accion == QStringLiteral("editar"))
        co_await yo->editar(fila);
    else if (accion == QStringLiteral("anular"))
        co_await yo->anular(fila);
    else if (accion == QStringLiteral("convertir"))
        co_await yo->convertirEnVenta(fila);
    else if (accion.startsWith(QStringLiteral("estado:"))) {
        // Rebuilt from the same row, so the indices match the menu shown. The 7 skips "estado:",
        // and the bounds check drops any index outside the list.
        const QList<OpcionEstado> opciones = opcionesCambioEstado(estadoGuardado(fila));
        const int i = accion.mid(7).toInt();
        if (i >= 0 && i < opciones.size())
            co_await yo->cambiarEstado(fila, opciones.at(i));
    }
}

// Without an id it does nothing. A failure shows the server's text or a fallback; success shows
// the option's message and reloads.
QCoro::Task<> HistorialCotizacionesScreen::cambiarEstado(QJsonObject fila, OpcionEstado opcion)
{
    const std::optional<qint64> id = idDe(fila);
    if (!id)
        co_return;
    QPointer<HistorialCotizacionesScreen> yo(this);
    const ResultadoServicio r = co_await CotizacionService::cambiarEstado(*id, opcion.estado);
    if (!yo)
        co_return;
    if (!r.exito()) {
        OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("No se pudo actualizar el estado") : r.texto());
        co_return;
    }
    OrvaneToast::success(yo, opcion.mensaje);
    yo->recargar();
}

// Asks for confirmation before calling the service. Declining, or losing the screen while asked,
// ends the action without a request.
QCoro::Task<> HistorialCotizacionesScreen::anular(QJsonObject fila)
{
    const std::optional<qint64> id = idDe(fila);
    if (!id)
        co_return;
    QPointer<HistorialCotizacionesScreen> yo(this);
    const bool si = co_await cotizaciones::preguntar(
        this, {.titulo = QStringLiteral("Anular cotización"),
               .subtitulo = lectura::texto(fila.value(QStringLiteral("codigo_comercial"))),
               .icono = QStringLiteral("prohibit"),
               .rol = &OrvaneColors::danger,
               .texto = QStringLiteral("Vas a anular esta cotización. Queda como registro histórico, pero ya no podrás editarla, moverla de estado ni "
                                       "convertirla en venta."),
               .aceptar = QStringLiteral("Anular"),
               .peligro = true});
    if (!yo || !si)
        co_return;
    const ResultadoServicio r = co_await CotizacionService::anularCotizacion(*id);
    if (!yo)
        co_return;
    if (!r.exito()) {
        OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("No se pudo anular") : r.texto());
        co_return;
    }
    OrvaneToast::success(yo, QStringLiteral("Cotización anulada"));
    yo->recargar();
}

QCoro::Task<> HistorialCotizacionesScreen::editar(QJsonObject fila)
{
    const std::optional<qint64> id = idDe(fila);
    if (!id)
        co_return;
    QPointer<HistorialCotizacionesScreen> yo(this);
    // The editor is built from this freshly fetched quotation, not from the list row.
    const std::optional<QJsonObject> completa = co_await CotizacionService::fetchDetalle(*id);
    if (!yo)
        co_return;
    if (!completa) {
        OrvaneToast::error(yo, QStringLiteral("No se pudo cargar la cotización para editarla"));
        co_return;
    }
    // Without a navigator above the screen, editing silently does nothing.
    Navegador *n = Navegador::de(yo);
    if (!n)
        co_return;
    // The editor is a page of its own over the list; the list reloads when it closes.
    QPointer<Navegador> pn(n);
    // When the editor finishes, it is popped only if it is still the current page, so a page
    // pushed over it is not popped instead. The list reloads either way, and the bool argument is
    // ignored.
    yo->editor_ = new CotizacionesScreen(yo->ambito_, *completa, [yo, pn](bool) {
        if (pn && yo && pn->actual() == yo->editor_)
            pn->pop();
        if (yo)
            yo->recargar();
    });
    n->push(yo->editor_);
}

QCoro::Task<> HistorialCotizacionesScreen::elegirPdf(QJsonObject fila)
{
    // A small chooser: Cancelar closes with an empty string, which matches neither branch below.
    auto *cuerpo = new QLabel(QStringLiteral("Genera el papel de esta oferta para imprimirla o enviarla al cliente."));
    cuerpo->setWordWrap(true);
    QPointer<QWidget> c(cuerpo);
    const auto cerrarCon = [c](const QString &v) {
        return [c, v] {
            if (c)
                AppModal::cerrar(c, v);
        };
    };
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = cerrarCon(QString())});
    auto *guardarB = AppButton::secondary(QStringLiteral("Guardar PDF"), {.icono = QStringLiteral("download-simple"), .onPressed = cerrarCon(QStringLiteral("guardar"))});
    guardarB->setObjectName(QStringLiteral("guardarPdf"));
    auto *imprimirB = AppButton::primary(QStringLiteral("Imprimir"), {.icono = QStringLiteral("printer"), .onPressed = cerrarCon(QStringLiteral("imprimir"))});
    imprimirB->setObjectName(QStringLiteral("imprimirPdf"));
    QPointer<HistorialCotizacionesScreen> yo(this);
    const QVariant r = co_await AppModal::show(this, QStringLiteral("PDF de la cotización"), cuerpo,
                                               {.actions = {cancelar, guardarB, imprimirB},
                                                .subtitle = lectura::texto(fila.value(QStringLiteral("codigo_comercial"))),
                                                .width = 420});
    if (!yo)
        co_return;
    if (r.toString() == QStringLiteral("imprimir"))
        co_await cotizaciones::imprimir(yo, yo->ambito_, fila, false);
    else if (r.toString() == QStringLiteral("guardar"))
        co_await cotizaciones::guardarPdf(yo, yo->ambito_, fila, false);
}

// ---------------------------------------------------------------- conversion into a sale

QCoro::Task<> HistorialCotizacionesScreen::convertirEnVenta(QJsonObject fila)
{
    const std::optional<qint64> id = idDe(fila);
    if (!id)
        co_return;
    QPointer<HistorialCotizacionesScreen> yo(this);
    // An expired quotation is not blocked; the user only has to confirm before going on.
    if (fila.value(QStringLiteral("estado_efectivo")).toString() == QStringLiteral("vencida")) {
        const QString fecha = fechas::textoFecha(fila.value(QStringLiteral("fecha_vencimiento")), QStringLiteral("una fecha anterior"));
        const bool si = co_await cotizaciones::preguntar(
            this, {.titulo = QStringLiteral("Esta cotización venció"),
                   .subtitulo = QStringLiteral("Venció el ") + fecha,
                   .icono = QStringLiteral("warning"),
                   .texto = QStringLiteral("La oferta venció el ") + fecha
                            + QStringLiteral(". El sistema no bloquea la conversión: honrar un precio vencido es una decisión comercial tuya, no una regla "
                                             "del sistema. ¿Confirmas que quieres registrar la venta con los precios que se cotizaron?"),
                   .aceptar = QStringLiteral("Sí, convertir de todas formas"),
                   .ancho = 460});
        if (!yo || !si)
            co_return;
    }
    // Awaited before `fe_->sinLeer()` and `fe_->disponible()` are read for the payment dialog.
    co_await fe_->lista();
    if (!yo)
        co_return;
    // A quotation closed to the final consumer leaves no one to owe the balance: one without a
    // customer, or whose customer is the final consumer's record.
    const QString cliente = lectura::texto(fila.value(QStringLiteral("nombre_cliente"))).trimmed();
    // True when there is no `id_cliente`, the name is empty, or the name equals "CONSUMIDOR FINAL"
    // ignoring case. In that case `sinCredito` carries the refusal text; otherwise it is empty.
    const bool consumidorFinal = !lectura::entero(fila.value(QStringLiteral("id_cliente"))) || cliente.isEmpty()
                                 || cliente.toUpper() == QStringLiteral("CONSUMIDOR FINAL");
    const std::optional<DatosCobro> datos = co_await cobro_documento::pedir(
        this, {.ruta = CotizacionService::rutaPrevisualizar(*id),
               .filas = {{QStringLiteral("Subtotal"), moneda::formatoMoneda(lectura::dinero(fila.value(QStringLiteral("subtotal"))))},
                         {QStringLiteral("IVA"), moneda::formatoMoneda(lectura::dinero(fila.value(QStringLiteral("iva"))))}},
               .respaldo = lectura::dinero(fila.value(QStringLiteral("total"))),
               .feSinLeer = fe_->sinLeer(),
               .feDisponible = fe_->disponible(),
               .titulo = QStringLiteral("Convertir en venta"),
               .subtitulo = cliente.isEmpty() ? QStringLiteral("CONSUMIDOR FINAL") : cliente,
               .sinCredito = consumidorFinal ? QStringLiteral("Esta cotización se cerró a Consumidor Final: el crédito requiere un cliente identificado")
                                             : QString(),
               .textoConfirmar = QStringLiteral("Confirmar y convertir"),
               .ambito = &ambito_,
               .textoCajaCerrada = QStringLiteral("Debes abrir tu caja antes de convertir la cotización en venta. Ábrela para continuar.")});
    // An empty result means the payment dialog was cancelled.
    if (!yo || !datos)
        co_return;
    co_await yo->ejecutarConversion(fila, datos->toJson());
}

// Also called again for retries, with the same row and payment body, after the cash register is
// opened or the customer's data is corrected.
QCoro::Task<> HistorialCotizacionesScreen::ejecutarConversion(QJsonObject fila, QJsonObject cuerpo)
{
    const std::optional<qint64> id = idDe(fila);
    if (!id)
        co_return;
    QPointer<HistorialCotizacionesScreen> yo(this);
    // The charge key is derived from the screen, the id and the payment body. Each retry below
    // passes the same inputs to it.
    const ResultadoCobro r = co_await CotizacionService::convertirEnVenta(*id, cuerpo, cobro_documento::claveCobro(this, *id, cuerpo));
    if (!yo)
        co_return;
    // The sale needs an open cash register. The conversion is retried only if the register gets
    // opened and the screen still exists; otherwise it ends here.
    if (r.requiereCaja) {
        if (co_await cobro_documento::abrirCajaParaReintentar(yo, yo->ambito_,
                                                              QStringLiteral("Debes abrir tu caja antes de registrar esta venta. Ábrela para continuar."))
            && yo)
            co_await yo->ejecutarConversion(fila, cuerpo);
        co_return;
    }
    // The customer's data is missing for invoicing. The retry runs from the correction callback,
    // and it is started there without being awaited.
    if (r.clienteIncompleto) {
        co_await cobro_documento::corregirCliente(yo, yo->ambito_, r.mensaje.value_or(QStringLiteral("Faltan datos del cliente para poder facturar.")),
                                                  lectura::texto(fila.value(QStringLiteral("identificacion_cliente"))).trimmed(), [yo, fila, cuerpo] {
                                                      if (yo)
                                                          yo->ejecutarConversion(fila, cuerpo);
                                                  });
        co_return;
    }
    if (r.success) {
        cobro_documento::concluirCobro(yo);
        const QString venta = r.venta ? lectura::texto(r.venta->value(QStringLiteral("codigo_comercial"))) : QString();
        OrvaneToast::success(yo, QStringLiteral("Cotización convertida") + (venta.isEmpty() ? QString() : QStringLiteral(" · Venta ") + venta));
        yo->recargar();
        co_return;
    }
    // A generated sale id in a failed answer means the quotation was already converted. The user
    // is told, and the list is reloaded to show the new state.
    if (!r.idVentaGenerada.isUndefined() && !r.idVentaGenerada.isNull()) {
        co_await cobro_documento::avisarYaVendido(yo, QStringLiteral("Ya estaba convertida"), QStringLiteral("Esta cotización ya se había convertido antes"),
                                                  r.codigoVentaGenerada.toString());
        if (yo)
            yo->recargar();
        co_return;
    }
    // Any other failure shows the server's message or a generic one.
    OrvaneToast::error(yo, r.mensaje.value_or(QStringLiteral("No se pudo convertir la cotización")));
}
