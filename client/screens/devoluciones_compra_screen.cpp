/*
 * Lists purchase returns page by page from DevolucionCompraService, with a search and six columns.
 * Two KPI cards show the server's total count and the sum of the shown page's totals. Clicking a
 * row builds a detail body (lines, amounts, and the adjustment note's DIAN status) and shows it in
 * a modal. When the note is rejected or pending, a button in that body asks the server to retry
 * the note; on success it closes the modal and reloads the list. The list state drives the cards:
 * an error blanks them, and a load in progress leaves them as they were.
 */
#include "screens/devoluciones_compra_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/estado_dian.h"
#include "services/devolucion_compra_service.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/fechas.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString kLista = QStringLiteral("devoluciones_compra");
// The dash shown wherever a value is missing or not yet loaded.
const QString kSinDato = QStringLiteral("—");

QString dinero(Dinero d) { return moneda::formatoMoneda(d.pesos()); }
// A missing or unreadable amount counts as zero, so sums and comparisons against Dinero() get a
// value instead of failing.
Dinero montoDe(const QJsonObject &o, const char *clave) { return Dinero::desdeJson(o.value(QLatin1String(clave))).value_or(Dinero()); }
// The text of a key, or siFalta when it is empty. The code column passes an empty QString, so a
// missing code stays blank instead of showing a dash.
QString textoDe(const QJsonObject &o, const char *clave, const QString &siFalta = kSinDato)
{
    const QString t = lectura::texto(o.value(QLatin1String(clave)));
    return t.isEmpty() ? siFalta : t;
}

QCoro::Task<PaginaLista> fuente(qint64 idNegocio, ConsultaLista c)
{
    // Forwards the page number and search text; the page size is fixed by the consulta given in
    // the constructor.
    co_return co_await DevolucionCompraService::fetchPaginado(idNegocio, c.pagina, c.busqueda);
}

// The adjustment note as an object. When the key is missing or not an object this is an empty
// object, so later lookups in it read empty text.
QJsonObject notaDe(const QJsonObject &d) { return d.value(QStringLiteral("nota_ajuste_soporte")).toObject(); }
}

const QList<AppTableColumn> &DevolucionesCompraScreen::columnas()
{
    static const QList<AppTableColumn> c = {
        {QStringLiteral("CÓDIGO"), QString(), 12},
        {QStringLiteral("FECHA"), QString(), 18},
        {QStringLiteral("COMPRA"), QString(), 15},
        {QStringLiteral("PROVEEDOR"), QString(), 20},
        {QStringLiteral("TIPO"), QString(), 12},
        {QStringLiteral("TOTAL"), QString(), 15, Qt::AlignRight},
    };
    return c;
}

Insignia DevolucionesCompraScreen::insigniaTipo(const QJsonObject &d)
{
    // Only the exact text "total" counts as a total return; anything else, including a missing
    // type, shows as Parcial.
    return lectura::texto(d.value(QStringLiteral("tipo"))) == QStringLiteral("total") ? Insignia{QStringLiteral("Total"), &OrvaneColors::danger}
                                                                                   : Insignia{QStringLiteral("Parcial"), &OrvaneColors::warning};
}

std::optional<Insignia> DevolucionesCompraScreen::insigniaNota(const QJsonObject &d)
{
    // Without a note object there is no badge, and the detail adds no note row.
    if (!d.value(QStringLiteral("nota_ajuste_soporte")).isObject())
        return std::nullopt;
    // When estado_dian::insignia gives no badge for the state, the note is shown as an internal
    // record in the muted colour.
    return estado_dian::insignia(lectura::texto(notaDe(d).value(QStringLiteral("estado_dian"))),
                                 {.emitida = QStringLiteral("Nota de ajuste emitida DIAN"),
                                  .rechazada = QStringLiteral("Nota de ajuste rechazada DIAN"),
                                  .enCola = QStringLiteral("Nota de ajuste en cola DIAN")})
        .value_or(Insignia{QStringLiteral("Nota de ajuste (registro interno)"), &OrvaneColors::text3});
}

bool DevolucionesCompraScreen::ofreceReintento(const QJsonObject &d)
{
    const QString e = lectura::texto(notaDe(d).value(QStringLiteral("estado_dian")));
    // Only these two states get the retry button. A return without a note reads empty text here
    // and gets none.
    return e == QStringLiteral("rechazada") || e == QStringLiteral("pendiente");
}

// Sums only the rows on the current page: rows with totals 10 000 and 2 500 give 12 500. This is
// not the total across all pages.
Dinero DevolucionesCompraScreen::sumaPagina(const QList<QJsonObject> &filas)
{
    Dinero s;
    for (const QJsonObject &f : filas)
        s += montoDe(f, "total");
    return s;
}

// Both espera values are zero, so no delay is set between typing in the search and the query.
DevolucionesCompraScreen::DevolucionesCompraScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = QStringLiteral("Devoluciones de compra"),
                                .subtitulo = QStringLiteral("Devoluciones de mercancía a proveedores"),
                                .busqueda = QStringLiteral("Buscar por código, compra o proveedor..."),
                                .iconoVacio = QStringLiteral("arrow-u-up-left"),
                                .textoVacio = QStringLiteral("Aún no hay devoluciones de compra"),
                                .porPagina = DevolucionCompraService::kPorPagina,
                                .espera = std::chrono::milliseconds(0)},
                     .nombreLista = kLista,
                     .lista = {.fuente = &fuente,
                               .consulta = ConsultaLista{.porPagina = DevolucionCompraService::kPorPagina},
                               .espera = std::chrono::milliseconds(0)},
                     .columnas = columnas()},
                    parent)
{
    setObjectName(QStringLiteral("devolucionesCompraScreen"));
    // Both cards show a dash until the first answer arrives.
    kpiTotal_ = new AppKpiCard(QStringLiteral("Total devoluciones"), kSinDato, QStringLiteral("arrow-u-up-left"));
    kpiTotal_->setObjectName(QStringLiteral("kpiTotal"));
    kpiPagina_ = new AppKpiCard(QStringLiteral("Devuelto (página)"), kSinDato, QStringLiteral("coins"), 230);
    kpiPagina_->setObjectName(QStringLiteral("kpiPagina"));
    pagina_->cabecera()->addKpi(kpiTotal_);
    pagina_->cabecera()->addKpi(kpiPagina_);
    pagina_->buscador()->setObjectName(QStringLiteral("buscarDevoluciones"));
    pagina_->tabla()->setObjectName(QStringLiteral("tablaDevoluciones"));

    // Row ids read "devolucion_<id>", and a row without a readable id gets "devolucion_0". Every
    // row can be clicked.
    setLector({.celda = [this](const QJsonObject &o, int c) { return celda(o, c); },
               .id = [](const QJsonObject &o) {
                   return QStringLiteral("devolucion_") + QString::number(lectura::entero(o.value(QStringLiteral("id_devolucion"))).value_or(0));
               },
               .pulsable = [](const QJsonObject &) { return true; }});
    alPulsarFila([this](const QJsonObject &o) { verDetalle(o); });
    setTextosError(&textosErrorCarga);
    // An error blanks both cards and stops. While loading, or before any answer, the cards keep
    // their previous values. Only an answered load writes the count and the page sum.
    alCambiar([this](const EstadoLista<QJsonObject> &s) {
        if (s.error) {
            kpiTotal_->setValue(kSinDato);
            kpiPagina_->setValue(kSinDato);
            return;
        }
        if (s.cargando || !s.respondida)
            return;
        // The first card shows the server's count of returns, not money.
        kpiTotal_->setValue(cantidad::entero(s.total));
        kpiPagina_->setValue(dinero(sumaPagina(s.filas)));
    });
    // The first load starts only after the reader, click handler, error texts and state callback
    // are set.
    iniciar();
}

AppCelda DevolucionesCompraScreen::celda(const QJsonObject &o, int columna) const
{
    // Column indexes follow columnas(): 0 code, 1 date, 2 purchase, 3 supplier, 4 type. Any index
    // past 4 draws the total.
    switch (columna) {
    case 0:
        return AppCelda::de(textoDe(o, "codigo_comercial", QString()), 700).llamada(QStringLiteral("codigo"));
    case 1:
        return AppCelda::de(fechas::textoFechaHora(o.value(QStringLiteral("fecha"))), 400, &OrvaneColors::text2).llamada(QStringLiteral("fecha"));
    case 2:
        return AppCelda::de(textoDe(o, "codigo_compra"), 600).llamada(QStringLiteral("compra"));
    case 3:
        return AppCelda::de(textoDe(o, "nombre_proveedor")).llamada(QStringLiteral("proveedor"));
    case 4:
        return AppCelda::insignia(insigniaTipo(o)).llamada(QStringLiteral("tipo"));
    default:
        return AppCelda::cifra(dinero(montoDe(o, "total")), &OrvaneColors::danger, true).llamada(QStringLiteral("total"));
    }
}

// Returns a new widget with no parent; verDetalle hands it to AppModal::show.
QWidget *DevolucionesCompraScreen::cuerpoDetalle(const QJsonObject &d)
{
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("detalleDevolucion"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *cabeza = new QHBoxLayout;
    auto *tipo = new AppStatusBadge(insigniaTipo(d));
    tipo->setObjectName(QStringLiteral("insigniaTipo"));
    cabeza->addWidget(tipo);
    cabeza->addStretch(1);
    cabeza->addWidget(AppType::etiqueta(fechas::textoFechaHora(d.value(QStringLiteral("fecha"))), AppTextStyle::caption, &OrvaneColors::text2));
    col->addLayout(cabeza);
    col->addWidget(AppType::etiqueta(QStringLiteral("Proveedor: ") + textoDe(d, "nombre_proveedor"), AppTextStyle::body));
    col->addWidget(AppType::etiqueta(QStringLiteral("Factura: ") + textoDe(d, "numero_factura"), AppTextStyle::body));
    // The reason text is added whenever the key is present, even if its value is empty.
    if (d.contains(QStringLiteral("motivo_descripcion"))) {
        QLabel *m = AppType::etiqueta(lectura::texto(d.value(QStringLiteral("motivo_descripcion"))), AppTextStyle::bodyMuted);
        m->setWordWrap(true);
        col->addWidget(m);
    }
    col->addWidget(new AppDivisor);
    // One row per returned line: the name, "  x" and the quantity, then the line subtotal.
    for (const QJsonObject &l : lectura::objetos(d.value(QStringLiteral("detalles")).toArray()))
        col->addWidget(new AppFilaDato(lectura::texto(l.value(QStringLiteral("nombre"))) + QStringLiteral("  x")
                                           + cantidad::formatearCantidad(lectura::numero(l.value(QStringLiteral("cantidad")))),
                                       dinero(montoDe(l, "subtotal")), {.fuerte = true, .nombre = QStringLiteral("lineaDevuelta")}));
    col->addWidget(new AppDivisor);
    col->addWidget(new AppFilaDato(QStringLiteral("Base"), dinero(montoDe(d, "subtotal")), {.nombre = QStringLiteral("base")}));
    // Discount, freight and withholding rows appear only when their amount is positive, with
    // discount and withholding prefixed by "- ". Base, IVA and total always show.
    if (montoDe(d, "descuento") > Dinero())
        col->addWidget(new AppFilaDato(QStringLiteral("Descuento"), QStringLiteral("- ") + dinero(montoDe(d, "descuento")), {.nombre = QStringLiteral("descuento")}));
    if (montoDe(d, "flete") > Dinero())
        col->addWidget(new AppFilaDato(QStringLiteral("Flete"), dinero(montoDe(d, "flete")), {.nombre = QStringLiteral("flete")}));
    col->addWidget(new AppFilaDato(QStringLiteral("IVA"), dinero(montoDe(d, "iva")), {.nombre = QStringLiteral("iva")}));
    if (montoDe(d, "retencion_fuente") > Dinero())
        col->addWidget(new AppFilaDato(QStringLiteral("Ret. Fuente"), QStringLiteral("- ") + dinero(montoDe(d, "retencion_fuente")),
                                       {.nombre = QStringLiteral("retencion")}));
    col->addWidget(new AppFilaDato(QStringLiteral("TOTAL DEVUELTO"), dinero(montoDe(d, "total")),
                                   {.rol = &OrvaneColors::danger, .grande = true, .nombre = QStringLiteral("totalDevuelto")}));
    // The note block appears only when the return has a note object. Its code and DIAN message are
    // added only when they are not empty.
    if (const std::optional<Insignia> n = insigniaNota(d)) {
        auto *fila = new QHBoxLayout;
        auto *b = new AppStatusBadge(*n);
        b->setObjectName(QStringLiteral("insigniaNota"));
        fila->addWidget(b);
        if (const QString c = lectura::texto(notaDe(d).value(QStringLiteral("codigo_comercial"))); !c.isEmpty())
            fila->addWidget(AppType::etiqueta(c, AppTextStyle::caption, &OrvaneColors::text3));
        fila->addStretch(1);
        col->addLayout(fila);
        if (const QString m = lectura::texto(notaDe(d).value(QStringLiteral("dian_mensaje"))); !m.isEmpty())
            col->addWidget(estado_dian::mensaje(m, QStringLiteral("mensajeNota")));
    }
    return cuerpo;
}

QCoro::Task<> DevolucionesCompraScreen::verDetalle(QJsonObject d)
{
    QWidget *cuerpo = cuerpoDetalle(d);
    // Guarded pointers, because the retry runs while the modal is open and may come after the
    // screen or the body is destroyed.
    QPointer<QWidget> pc(cuerpo);
    QPointer<DevolucionesCompraScreen> yo(this);
    if (ofreceReintento(d)) {
        // The lambda captures copies of d and the guarded pointers, not this, so a click after the
        // screen is gone does nothing.
        AppButton *b = estado_dian::botonReintentar(QStringLiteral("reintentarAjuste"), [yo, d, pc]() -> QCoro::Task<> {
            if (yo)
                co_await yo->reintentarAjuste(d, pc);
        });
        // Added to the body's layout after it is built, so the button sits last and right-aligned.
        cuerpo->layout()->addWidget(b);
        cuerpo->layout()->setAlignment(b, Qt::AlignRight);
    }
    // For example "Sobre compra · " when the return has neither a purchase code nor a reason name.
    const QString subtitulo = QStringLiteral("Sobre ") + textoDe(d, "codigo_compra", QStringLiteral("compra")) + QStringLiteral(" · ")
                              + lectura::texto(d.value(QStringLiteral("motivo_nombre")));
    // Suspends until the modal closes. The title falls back to "Devolución" when the return has no
    // code.
    co_await AppModal::show(this, textoDe(d, "codigo_comercial", QStringLiteral("Devolución")), cuerpo, {.subtitle = subtitulo, .width = 520});
}

QCoro::Task<> DevolucionesCompraScreen::reintentarAjuste(QJsonObject d, QPointer<QWidget> cuerpo)
{
    const std::optional<qint64> idNegocio = ambito_.auth().idNegocio();
    const std::optional<qint64> id = lectura::entero(d.value(QStringLiteral("id_devolucion")));
    // With no business id or no return id, nothing is sent and no message is shown.
    if (!idNegocio || !id)
        co_return;
    QPointer<DevolucionesCompraScreen> yo(this);
    const ResultadoServicio r = co_await DevolucionCompraService::reintentarAjuste(*idNegocio, *id);
    // The screen may have been destroyed during the await, so nothing after this line touches it
    // unless yo is still alive.
    if (!yo)
        co_return;
    if (!r.exito()) {
        // A refused retry leaves the modal open and shows the server's mensaje.
        OrvaneToast::error(yo, r.valor(QStringLiteral("mensaje")).toString());
        co_return;
    }
    // The user may already have closed the modal, so it is closed here only if the body still
    // exists.
    if (cuerpo)
        AppModal::cerrar(cuerpo, {});
    OrvaneToast::success(yo, QStringLiteral("Nota de ajuste emitida ante la DIAN"));
    // Reloads the list so it shows the note's new state.
    yo->recargar();
}
