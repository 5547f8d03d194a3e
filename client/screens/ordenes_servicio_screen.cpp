/*
 * Shows the service-orders screen: a paged, filterable list with four KPI cards, a detail modal
 * per order, and the actions launched from that modal (edit, advance state, void, invoice,
 * retention certificate). Each list query goes through `fuente` to OrdenServicioService, and every
 * list state change repaints the KPIs and the "Nueva orden" button. Clicking a row opens the
 * modal, and the action string the modal closes with picks the follow-up coroutine. While an order
 * is created or edited, the list page is hidden and an OrdenServicioFormScreen takes its place in
 * the same layout; closing it shows the page again and reloads after a save. Invoicing first
 * awaits the electronic-invoicing settings held in `fe_`, then asks for payment data, then retries
 * after opening the cash box or fixing the customer when the server asks for it.
 */
#include "screens/ordenes_servicio_screen.h"

#include "models/lectura_json.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/cobro_documento.h"
#include "screens/cotizaciones_comun.h"
#include "screens/orden_servicio_form_screen.h"
#include "services/orden_servicio_service.h"
#include "services/venta_service.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/fechas.h"
#include "utils/moneda.h"
#include "utils/ordenes_servicio_estados.h"
#include "widgets/dialogos/certificado_retencion_modal.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Name given to the remote list in the screen's config.
const QString kLista = QStringLiteral("ordenes_servicio");
// Permission section checked with `puede` for create, edit and void; invoicing checks the "VENTAS"
// section instead.
const QString kSeccion = QStringLiteral("ORDENES_SERVICIO");

// Turns the list's query into the service call: page, sort column, direction, search text and the
// "estado" filter chosen in the dropdown.
QCoro::Task<PaginaLista> fuente(qint64 idNegocio, ConsultaLista c)
{
    co_return co_await OrdenServicioService::fetchHistorialPaginado(idNegocio, c.pagina, c.ordenarPor, c.ascendente,
                                                                    {.search = c.busqueda, .estado = c.filtro(QStringLiteral("estado"))});
}

// Newest first by "fecha", the service's page size, and a zero wait, so a query change fetches at
// once with no debounce.
ListaRemota<QJsonObject>::Config configLista()
{
    return {.fuente = &fuente,
            .consulta = ConsultaLista{.porPagina = OrdenServicioService::kPorPagina, .ordenarPor = QStringLiteral("fecha"), .ascendente = false},
            .espera = std::chrono::milliseconds(0),
            .ordenNuevoDescendente = true};
}

// Reads a money field from a JSON object by key.
Dinero montoDe(const QJsonObject &o, const char *clave) { return lectura::dinero(o.value(QLatin1String(clave))); }
// Same as montoDe, formatted for display.
QString dinero(const QJsonObject &o, const char *clave) { return moneda::formatoMoneda(montoDe(o, clave)); }

// Counts only a JSON string that is not blank after trimming, so null, numbers and "   " all count
// as missing.
bool tieneTexto(const QJsonValue &v) { return v.isString() && !v.toString().trimmed().isEmpty(); }
}

// One-shot flag: returns true once and clears the state, so a second call returns false until
// someone sets it again.
bool AbrirNuevaOrdenNotifier::consumir()
{
    if (!state())
        return false;
    setState(false);
    return true;
}

// Maps a state to its badge colour; any state other than the four tested keeps the muted text3
// role.
Insignia estadoOrdenServicio(const QString &estado)
{
    using namespace ordenes_servicio;
    RolColor rol = &OrvaneColors::text3;
    if (estado == kProgramada)
        rol = &OrvaneColors::info;
    else if (estado == kEnProceso)
        rol = &OrvaneColors::warning;
    else if (estado == kEjecutada)
        rol = &OrvaneColors::success;
    else if (estado == kFacturada)
        rol = &OrvaneColors::accent;
    return {etiquetaEstadoOrden(estado), rol};
}

// ---------------------------------------------------------------- detail view

OrdenDetalleView::OrdenDetalleView(const QJsonObject &o, QWidget *parent) : QWidget(parent)
{
    // Builds, top to bottom: badge, customer data, lines, money breakdown, total, and the free
    // texts. Every money row is also recorded in `desglose_`.
    setObjectName(QStringLiteral("ordenDetalle"));
    col_ = new QVBoxLayout(this);
    col_->setContentsMargins(0, 0, 0, 0);
    col_->setSpacing(6);
    auto *badge = new AppStatusBadge(estadoOrdenServicio(ordenes_servicio::estadoDe(o)), this);
    badge->setObjectName(QStringLiteral("estadoOrden"));
    col_->addWidget(badge, 0, Qt::AlignLeft);
    const auto linea = [this](const QString &texto, AppTextStyle estilo, const QString &nombre) {
        auto *l = AppType::etiqueta(texto, estilo, nullptr, this);
        l->setWordWrap(true);
        l->setObjectName(nombre);
        col_->addWidget(l);
    };
    // Customer name and identification appear only when present; the technician and schedule lines
    // below always appear, with a fallback text.
    if (tieneTexto(o.value(QStringLiteral("nombre_cliente"))))
        linea(QStringLiteral("Cliente: ") + o.value(QStringLiteral("nombre_cliente")).toString(), AppTextStyle::title, QStringLiteral("cliente"));
    if (tieneTexto(o.value(QStringLiteral("identificacion_cliente"))))
        linea(QStringLiteral("Identificación: ") + o.value(QStringLiteral("identificacion_cliente")).toString(), AppTextStyle::caption,
              QStringLiteral("identificacion"));
    linea(QStringLiteral("Técnico: ") + (tieneTexto(o.value(QStringLiteral("nombre_empleado_responsable")))
                                             ? o.value(QStringLiteral("nombre_empleado_responsable")).toString()
                                             : QStringLiteral("Sin asignar")),
          AppTextStyle::body, QStringLiteral("tecnico"));
    // A missing or unreadable date gives "Sin fecha programada" instead of a date.
    const std::optional<QDateTime> programada = fechas::leer(o.value(QStringLiteral("fecha_programada")));
    linea(programada ? QStringLiteral("Programada: ") + fechas::textoFechaHora(*programada) : QStringLiteral("Sin fecha programada"),
          AppTextStyle::body, QStringLiteral("programada"));
    // The execution line appears only when textoEjecucionOrden returns a text for this order.
    if (const std::optional<QString> e = ordenes_servicio::textoEjecucionOrden(o))
        linea(*e, AppTextStyle::bodyMuted, QStringLiteral("ejecucion"));
    if (tieneTexto(o.value(QStringLiteral("direccion_servicio"))))
        linea(QStringLiteral("Dirección: ") + o.value(QStringLiteral("direccion_servicio")).toString(), AppTextStyle::body,
              QStringLiteral("direccion"));

    // Draws a 1-pixel divider with 6 px of space above and below; its colour is re-applied on
    // every theme change, so it follows light and dark themes.
    const auto divisor = [this] {
        auto *d = new QFrame(this);
        d->setFixedHeight(1);
        alCambiarTema(d, [d] { d->setStyleSheet(QStringLiteral("background: %1;").arg(OrvaneColors::c().borderSubtle.name())); });
        col_->addSpacing(6);
        col_->addWidget(d);
        col_->addSpacing(6);
    };
    divisor();
    // One row per entry of "detalles"; a missing array draws no rows and leaves the two dividers
    // next to each other.
    for (const QJsonValue &v : o.value(QStringLiteral("detalles")).toArray()) {
        const QJsonObject d = v.toObject();
        // Only the exact value "servicio" gets the wrench icon; every other tipo_item shows the
        // package icon.
        const bool servicio = d.value(QStringLiteral("tipo_item")).toString() == QStringLiteral("servicio");
        const double cantidad = d.value(QStringLiteral("cantidad")).toDouble();
        const Dinero precio = montoDe(d, "precio_unitario");
        const QJsonValue sub = d.value(QStringLiteral("subtotal"));
        // The server's subtotal wins when it is numeric; otherwise price × quantity, e.g.
        // precio_unitario 15000 and cantidad 2 with no subtotal give 30000.
        const Dinero monto = sub.isDouble() ? lectura::dinero(sub) : precio.porCantidad(cantidad);
        auto *fila = new QWidget(this);
        fila->setObjectName(QStringLiteral("lineaOrden"));
        auto *h = new QHBoxLayout(fila);
        h->setContentsMargins(0, 2, 0, 2);
        h->setSpacing(10);
        h->addWidget(new AppIconView(servicio ? QStringLiteral("wrench") : QStringLiteral("package"), 18, &OrvaneColors::accent, fila), 0,
                     Qt::AlignTop);
        auto *izq = new QVBoxLayout;
        izq->setSpacing(2);
        const QString nombre = d.value(QStringLiteral("nombre")).toString();
        // A line with no name shows "Ítem" so the row never renders blank.
        auto *n = AppType::etiqueta(nombre.isEmpty() ? QStringLiteral("Ítem") : nombre, AppTextStyle::title, nullptr, fila);
        n->setWordWrap(true);
        izq->addWidget(n);
        izq->addWidget(AppType::etiqueta(QStringLiteral("Unitario: ") + moneda::formatoMoneda(precio), AppTextStyle::caption, nullptr, fila));
        h->addLayout(izq, 1);
        auto *der = new QVBoxLayout;
        der->setSpacing(2);
        auto *cant = AppType::etiqueta(QStringLiteral("x") + cantidad::formatearCantidad(cantidad), AppTextStyle::caption, nullptr, fila);
        cant->setObjectName(QStringLiteral("cantidadLinea"));
        cant->setAlignment(Qt::AlignRight);
        der->addWidget(cant);
        auto *m = AppType::etiqueta(moneda::formatoMoneda(monto), AppTextStyle::title, &OrvaneColors::accent, fila);
        m->setObjectName(QStringLiteral("montoLinea"));
        m->setAlignment(Qt::AlignRight);
        der->addWidget(m);
        h->addLayout(der);
        col_->addWidget(fila);
    }
    // Subtotal and IVA rows are always drawn, even at zero; the withholding rows below appear only
    // when their amount is above zero.
    divisor();
    fila(QStringLiteral("Subtotal"), dinero(o, "subtotal"));
    fila(QStringLiteral("IVA"), dinero(o, "iva"));
    const Dinero retencion = montoDe(o, "valor_retencion");
    const Dinero reteiva = montoDe(o, "valor_reteiva");
    const Dinero reteica = montoDe(o, "valor_reteica");
    if (retencion > Dinero()) {
        // The longer "Retención en la fuente" label is used only when ReteIVA or ReteICA also
        // appear, to tell it apart from them. E.g. retención 40000, reteica 5000, concept set,
        // tarifa 4 gives "Retención en la fuente (4%)".
        QString e = reteiva > Dinero() || reteica > Dinero() ? QStringLiteral("Retención en la fuente") : QStringLiteral("Retención");
        // The rate is appended only when a concept text exists, even if tarifa_retencion is set.
        if (tieneTexto(o.value(QStringLiteral("concepto_retencion"))))
            e += QStringLiteral(" (") + cantidad::formatearCantidad(o.value(QStringLiteral("tarifa_retencion")).toDouble()) + QStringLiteral("%)");
        fila(e, QStringLiteral("- ") + moneda::formatoMoneda(retencion), &OrvaneColors::danger);
    }
    if (reteiva > Dinero())
        fila(QStringLiteral("ReteIVA"), QStringLiteral("- ") + moneda::formatoMoneda(reteiva), &OrvaneColors::danger);
    if (reteica > Dinero())
        fila(QStringLiteral("ReteICA"), QStringLiteral("- ") + moneda::formatoMoneda(reteica), &OrvaneColors::danger);
    // The total row is built here rather than through fila because of its larger style, so it is
    // appended to `desglose_` by hand to keep the breakdown complete.
    auto *total = new QWidget(this);
    auto *th = new QHBoxLayout(total);
    th->setContentsMargins(0, 6, 0, 0);
    th->addWidget(AppType::etiqueta(QStringLiteral("TOTAL"), AppTextStyle::sectionTitle, &OrvaneColors::accent, total));
    th->addStretch(1);
    auto *tv = AppType::etiqueta(dinero(o, "total"), AppTextStyle::headline, &OrvaneColors::accent, total);
    tv->setObjectName(QStringLiteral("totalOrden"));
    th->addWidget(tv);
    desglose_.append({QStringLiteral("TOTAL"), dinero(o, "total")});
    col_->addWidget(total);
    // The divider before the free texts is drawn once, and only if at least one of the three texts
    // exists.
    bool primero = true;
    for (const auto &[clave, titulo] : {std::pair{"diagnostico", "DIAGNÓSTICO"}, {"notas", "NOTAS"}, {"observaciones_cierre", "OBSERVACIONES DE CIERRE"}}) {
        if (!tieneTexto(o.value(QLatin1String(clave))))
            continue;
        if (primero)
            divisor();
        primero = false;
        col_->addWidget(AppType::etiqueta(QString::fromUtf8(titulo), AppTextStyle::labelMuted, nullptr, this));
        // The JSON key doubles as the label's object name ("diagnostico", "notas",
        // "observaciones_cierre").
        linea(o.value(QLatin1String(clave)).toString(), AppTextStyle::body, QLatin1String(clave));
    }
}

// Adds one label/value row of the breakdown and records the same pair in `desglose_`, so the list
// follows the order the rows were drawn.
void OrdenDetalleView::fila(const QString &etiqueta, const QString &valor, RolColor color)
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("filaDesglose"));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(AppType::etiqueta(etiqueta, AppTextStyle::bodyMuted, nullptr, w));
    h->addStretch(1);
    auto *v = AppType::etiqueta(valor, AppTextStyle::title, color, w);
    h->addWidget(v);
    col_->addWidget(w);
    desglose_.append({etiqueta, valor});
}

// ---------------------------------------------------------------- list

const QList<AppTableColumn> &OrdenesServicioScreen::columnas()
{
    // Built once and shared by every call. The widths must stay in step with `anchosEsqueleto` in
    // the constructor ({10, 16, 18, 14, 14, 16}). CLIENTE and TÉCNICO carry an empty second field.
    static const QList<AppTableColumn> c = {
        {QStringLiteral("CÓDIGO"), QStringLiteral("id_orden"), 10},
        {QStringLiteral("PROGRAMADA"), QStringLiteral("fecha_programada"), 16},
        {QStringLiteral("CLIENTE"), QString(), 18},
        {QStringLiteral("TÉCNICO"), QString(), 14},
        {QStringLiteral("ESTADO"), QStringLiteral("estado"), 14},
        {QStringLiteral("TOTAL"), QStringLiteral("total"), 16, Qt::AlignRight},
    };
    return c;
}

// Uses the commercial code when it is non-empty; otherwise e.g. id_orden 42 gives "Orden #42".
QString OrdenesServicioScreen::tituloOrden(const QJsonObject &o)
{
    const QString codigo = o.value(QStringLiteral("codigo_comercial")).toString();
    return codigo.isEmpty() ? QStringLiteral("Orden #") + QString::number(o.value(QStringLiteral("id_orden")).toInteger()) : codigo;
}

// The page texts, skeleton widths and page size go to PantallaLista; the list itself comes from
// configLista.
OrdenesServicioScreen::OrdenesServicioScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = QStringLiteral("Órdenes de servicio"),
                                .subtitulo = QStringLiteral("Agenda, ejecución y facturación del ciclo de servicios"),
                                .busqueda = QStringLiteral("Buscar por código, cliente o identificación..."),
                                .iconoVacio = QStringLiteral("wrench"),
                                .textoVacio = QStringLiteral("No se encontraron registros"),
                                .anchosEsqueleto = {10, 16, 18, 14, 14, 16},
                                .porPagina = OrdenServicioService::kPorPagina,
                                .espera = std::chrono::milliseconds(0)},
                     .nombreLista = kLista,
                     .lista = configLista(),
                     .columnas = columnas()},
                    parent)
{
    setObjectName(QStringLiteral("ordenesServicioScreen"));
    // The button's visibility is not set here; the alCambiar handler sets it from the create
    // permission on each list state change.
    nueva_ = AppButton::primary(QStringLiteral("Nueva orden"), {.icono = QStringLiteral("plus"), .onPressed = [this] { nuevaOrden(); }, .small = true});
    nueva_->setObjectName(QStringLiteral("nuevaOrden"));
    pagina_->cabecera()->addAction(nueva_);
    // KPI cards start at "0" until pintarCifras gets an answered, error-free state.
    kpiMes_ = new AppKpiCard(QStringLiteral("Órdenes del mes"), QStringLiteral("0"), QStringLiteral("calendar-blank"));
    kpiMes_->setObjectName(QStringLiteral("kpiMes"));
    kpiPendientes_ = new AppKpiCard(QStringLiteral("Pendientes de ejecutar"), QStringLiteral("0"), QStringLiteral("hourglass"));
    kpiPendientes_->setObjectName(QStringLiteral("kpiPendientes"));
    kpiPorFacturar_ = new AppKpiCard(QStringLiteral("Por facturar"), QStringLiteral("0"), QStringLiteral("receipt"));
    kpiPorFacturar_->setObjectName(QStringLiteral("kpiPorFacturar"));
    kpiTotal_ = new AppKpiCard(QStringLiteral("Total registros"), QStringLiteral("0"), QStringLiteral("wrench"));
    kpiTotal_->setObjectName(QStringLiteral("kpiTotal"));
    for (AppKpiCard *k : {kpiMes_, kpiPendientes_, kpiPorFacturar_, kpiTotal_})
        pagina_->cabecera()->addKpi(k);
    pagina_->buscador()->setObjectName(QStringLiteral("buscarOrdenes"));

    // One filter option per known state, labelled as in the badges; "Todas" clears the filter.
    OpcionesFiltro opciones;
    for (const QString &e : ordenes_servicio::estados())
        opciones.append({e, ordenes_servicio::etiquetaEstadoOrden(e)});
    auto *filtro = new AppFilterDropdown(QStringLiteral("Estado"),
                                         QList<GrupoFiltro>{{.clave = QStringLiteral("estado"), .titulo = QStringLiteral("ESTADO"),
                                                             .opciones = opciones, .etiquetaTodos = QStringLiteral("Todas")}});
    filtro->setObjectName(QStringLiteral("filtroEstado"));
    agregarFiltro(filtro);

    // Row ids are "orden_" plus id_orden, e.g. "orden_42". Every row is clickable, whatever its
    // state.
    setLector({.celda = [this](const QJsonObject &o, int c) { return celda(o, c); },
               .id = [](const QJsonObject &o) { return QStringLiteral("orden_") + QString::number(o.value(QStringLiteral("id_orden")).toInteger()); },
               .pulsable = [](const QJsonObject &) { return true; }});
    alPulsarFila([this](const QJsonObject &o) { verDetalle(o); });
    setTextosError(&textosErrorRedOServidor);
    // Runs on every list state change: re-checks the create permission, then repaints the KPIs.
    alCambiar([this](const EstadoLista<QJsonObject> &s) {
        nueva_->setVisible(puede(kSeccion, QStringLiteral("crear")));
        pintarCifras(s);
    });
    // Called last, once the filter, reader and callbacks are all in place.
    iniciar();

    // After the first frame: a new order asked from elsewhere, then the invoicing settings.
    QPointer<OrdenesServicioScreen> yo(this);
    // Deferred to the next event-loop turn, with a QPointer guard in case the screen is gone by
    // then.
    QTimer::singleShot(0, this, [yo] {
        if (!yo)
            return;
        // consumir() runs first, so a pending request is cleared even when the user lacks create
        // permission and no editor opens.
        if (yo->ambito_.de<AbrirNuevaOrdenNotifier>().consumir() && yo->puede(kSeccion, QStringLiteral("crear")))
            yo->nuevaOrden();
        // The electronic-invoicing settings load in the background here, so facturar can later
        // await them.
        yo->cargarDisponibilidadFe();
    });
}

void OrdenesServicioScreen::pintarCifras(const EstadoLista<QJsonObject> &s)
{
    // On error all four cards show "—". While loading, or before any answer, the previous figures
    // are kept.
    if (s.error) {
        for (AppKpiCard *k : {kpiMes_, kpiPendientes_, kpiPorFacturar_, kpiTotal_})
            k->setValue(QStringLiteral("—"));
        return;
    }
    if (s.cargando || !s.respondida)
        return;
    // Stats values are truncated to whole numbers, and a missing key reads as 0.
    const auto cifra = [&s](const char *k) { return QString::number(qint64(s.stats.value(QLatin1String(k)).toDouble())); };
    kpiMes_->setValue(cifra("del_mes"));
    kpiPendientes_->setValue(cifra("pendientes"));
    kpiPorFacturar_->setValue(cifra("por_facturar"));
    const QJsonValue total = s.stats.value(QStringLiteral("total"));
    // Falls back to the list's own total when stats has no numeric "total", e.g. s.total 61 shows
    // 61.
    kpiTotal_->setValue(cantidad::entero(total.isDouble() ? qint64(total.toDouble()) : s.total));
}

AppCelda OrdenesServicioScreen::celda(const QJsonObject &o, int columna) const
{
    // Columns follow the order in columnas(); each cell gets a name via `llamada`, and index 5 or
    // higher falls to the total.
    switch (columna) {
    case 0:
        // When the codigo_comercial key exists, its value is shown as is; otherwise "#" plus
        // id_orden, e.g. "#42".
        return AppCelda::de(o.contains(QStringLiteral("codigo_comercial")) ? o.value(QStringLiteral("codigo_comercial")).toString()
                                                                            : QStringLiteral("#") + QString::number(o.value(QStringLiteral("id_orden")).toInteger()),
                            700, &OrvaneColors::text3)
            .llamada(QStringLiteral("codigo"));
    case 1:
        if (const std::optional<QDateTime> f = fechas::leer(o.value(QStringLiteral("fecha_programada"))))
            return AppCelda::de(fechas::textoFechaHora(*f), 400, &OrvaneColors::text2).llamada(QStringLiteral("programada"));
        return AppCelda::de(QStringLiteral("Sin programar"), 400, &OrvaneColors::text3).llamada(QStringLiteral("programada"));
    case 2: {
        const QString c = o.value(QStringLiteral("nombre_cliente")).toString();
        return AppCelda::de(c.isEmpty() ? QStringLiteral("-") : c, 600).llamada(QStringLiteral("cliente"));
    }
    case 3: {
        const QString t = o.value(QStringLiteral("nombre_empleado_responsable")).toString();
        return AppCelda::de(t.isEmpty() ? QStringLiteral("Sin asignar") : t, 400, &OrvaneColors::text2).llamada(QStringLiteral("tecnico"));
    }
    case 4:
        return AppCelda::insignia(estadoOrdenServicio(ordenes_servicio::estadoDe(o))).llamada(QStringLiteral("estado"));
    default:
        return AppCelda::cifra(dinero(o, "total"), &OrvaneColors::text1, true).llamada(QStringLiteral("total"));
    }
}

QCoro::Task<> OrdenesServicioScreen::cargarDisponibilidadFe()
{
    // Without a business id in the session nothing is read and configFeLeida is not emitted.
    const std::optional<qint64> id = ambito_.auth().idNegocio();
    if (!id)
        co_return;
    QPointer<OrdenesServicioScreen> yo(this);
    co_await fe_->leer(*id);
    // The signal is emitted only if the screen outlived the read.
    if (yo)
        emit yo->configFeLeida();
}

// ---------------------------------------------------------------- editor in place of the list

void OrdenesServicioScreen::nuevaOrden() { abrirEditor(std::nullopt); }

void OrdenesServicioScreen::abrirEditor(std::optional<QJsonObject> orden)
{
    // Only one editor at a time: a second request while one is open is ignored.
    if (editor_)
        return;
    QPointer<OrdenesServicioScreen> yo(this);
    // The close callback holds a QPointer, so an editor that outlives the screen does not call
    // into it.
    editor_ = new OrdenServicioFormScreen(ambito_, std::move(orden), [yo](bool guardado) {
        if (yo)
            yo->cerrarFormulario(guardado);
    }, this);
    // The editor joins the screen's own layout while the list page is hidden, so they take turns
    // in the same space.
    pagina_->hide();
    layout()->addWidget(editor_);
    editor_->show();
}

void OrdenesServicioScreen::cerrarFormulario(bool guardado)
{
    // The editor is usually the caller (through alCerrar), so it is scheduled with deleteLater
    // rather than destroyed while its code is still running.
    if (editor_) {
        editor_->hide();
        editor_->deleteLater();
        editor_ = nullptr;
    }
    pagina_->show();
    // Reloads only after a save; leaving without saving keeps the list as it was.
    if (guardado)
        recargar();
}

// ---------------------------------------------------------------- detail and its actions

QStringList OrdenesServicioScreen::accionesDisponibles(const QJsonObject &o) const
{
    using namespace ordenes_servicio;
    // The list order is the button order in the modal. The certificate needs no permission, edit
    // and advance need "editar", void needs "eliminar", and invoicing needs VENTAS "crear". The
    // state rules come from ordenes_servicio.
    const QString estado = estadoDe(o);
    const bool editar = puede(kSeccion, QStringLiteral("editar"));
    QStringList a;
    if (tieneRetencionesPracticadas(o))
        a << QStringLiteral("certificado");
    if (editar && puedeEditarContenido(estado))
        a << QStringLiteral("editar");
    if (editar && siguienteEstado(estado))
        a << QStringLiteral("avanzar");
    if (puede(kSeccion, QStringLiteral("eliminar")) && puedeAnular(estado))
        a << QStringLiteral("anular");
    if (puede(QStringLiteral("VENTAS"), QStringLiteral("crear")) && puedeFacturar(estado))
        a << QStringLiteral("facturar");
    return a;
}

// Each action button closes the modal with its own action string, and that string is dispatched
// after the modal returns. The certificate button is its own widget and does not close the modal.
QCoro::Task<> OrdenesServicioScreen::verDetalle(QJsonObject o)
{
    auto *cuerpo = new OrdenDetalleView(o);
    QPointer<QWidget> c(cuerpo);
    // Each button holds a QPointer to the body, so a press after the modal is gone does nothing.
    const auto cerrarCon = [c](const QString &accion) {
        return [c, accion] {
            if (c)
                AppModal::cerrar(c, accion);
        };
    };
    // Worked out once. "avanzar" is offered only when a next state exists, so dereferencing it in
    // the button label is covered.
    const std::optional<QString> siguiente = ordenes_servicio::siguienteEstado(ordenes_servicio::estadoDe(o));
    QList<QWidget *> acciones;
    for (const QString &a : accionesDisponibles(o)) {
        AppButton *b = nullptr;
        if (a == QStringLiteral("certificado")) {
            acciones << new BotonCertificadoRetencion(QStringLiteral("orden_servicio"), o.value(QStringLiteral("id_orden")).toInteger());
            continue;
        }
        if (a == QStringLiteral("editar"))
            b = AppButton::secondary(QStringLiteral("Editar"), {.icono = QStringLiteral("pencil-simple"), .onPressed = cerrarCon(a), .small = true});
        else if (a == QStringLiteral("avanzar"))
            b = AppButton::secondary(QStringLiteral("Marcar ") + ordenes_servicio::etiquetaEstadoOrden(*siguiente).toLower(),
                                     {.icono = QStringLiteral("arrow-right"), .onPressed = cerrarCon(a), .small = true});
        else if (a == QStringLiteral("anular"))
            b = AppButton::danger(QStringLiteral("Anular"), {.icono = QStringLiteral("prohibit"), .onPressed = cerrarCon(a), .small = true});
        else
            b = AppButton::primary(QStringLiteral("Facturar"), {.icono = QStringLiteral("receipt"), .onPressed = cerrarCon(a), .small = true});
        b->setObjectName(QStringLiteral("accion_") + a);
        acciones << b;
    }
    const QString nombre = o.value(QStringLiteral("nombre_cliente")).toString();
    QPointer<OrdenesServicioScreen> yo(this);
    // Closing the modal any other way gives a value that matches no action, so nothing follows.
    const QVariant r = co_await AppModal::show(this, tituloOrden(o), cuerpo,
                                               {.actions = acciones, .envolverAcciones = true, .subtitle = nombre, .width = 640});
    if (!yo)
        co_return;
    const QString accion = r.toString();
    // Each follow-up runs on `yo`, which was just checked, after the modal's await.
    if (accion == QStringLiteral("editar"))
        co_await yo->editarOrden(o);
    else if (accion == QStringLiteral("avanzar") && siguiente)
        co_await yo->cambiarEstado(o, *siguiente);
    else if (accion == QStringLiteral("anular"))
        co_await yo->confirmarAnular(o);
    else if (accion == QStringLiteral("facturar"))
        co_await yo->facturar(o);
}

QCoro::Task<> OrdenesServicioScreen::cambiarEstado(QJsonObject o, QString destino)
{
    QPointer<OrdenesServicioScreen> yo(this);
    // A failed call shows the server's text when it has one, else a generic message; the list is
    // not reloaded.
    const ResultadoServicio r = co_await OrdenServicioService::cambiarEstado(o.value(QStringLiteral("id_orden")).toInteger(), destino);
    if (!yo)
        co_return;
    if (!r.exito()) {
        OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("No se pudo actualizar el estado") : r.texto());
        co_return;
    }
    // On success the list reloads, so the row shows its new state.
    OrvaneToast::success(yo, QStringLiteral("Orden marcada como ") + ordenes_servicio::etiquetaEstadoOrden(destino).toLower());
    yo->recargar();
}

QCoro::Task<> OrdenesServicioScreen::confirmarAnular(QJsonObject o)
{
    // Body of the confirmation; `c` lets both buttons close the modal with false or true.
    QWidget *cuerpo = cotizaciones::iconoYTexto(QStringLiteral("prohibit"), &OrvaneColors::danger,
                                                QStringLiteral("Vas a anular esta orden. Queda como registro histórico, pero ya no podrás editarla, "
                                                               "moverla de estado ni facturarla."),
                                                QStringLiteral("textoAviso"));
    QPointer<QWidget> c(cuerpo);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [c] {
                                          if (c)
                                              AppModal::cerrar(c, false);
                                      }});
    auto *anular = AppButton::danger(QStringLiteral("Anular"), {.onPressed = [c] {
                                         if (c)
                                             AppModal::cerrar(c, true);
                                     }});
    anular->setObjectName(QStringLiteral("confirmarAnular"));
    QPointer<OrdenesServicioScreen> yo(this);
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Anular orden de servicio"), cuerpo,
                                               {.actions = {cancelar, anular}, .subtitle = o.value(QStringLiteral("codigo_comercial")).toString(),
                                                .width = 440});
    // Only an explicit true (the "Anular" button) goes on; cancel or dismissing the modal stops
    // here.
    if (!yo || r != QVariant(true))
        co_return;
    // The void call goes out only after confirmation; on failure a toast shows and the list stays
    // as is.
    const ResultadoServicio a = co_await OrdenServicioService::anularOrden(o.value(QStringLiteral("id_orden")).toInteger());
    if (!yo)
        co_return;
    if (!a.exito()) {
        OrvaneToast::error(yo, a.texto().isEmpty() ? QStringLiteral("No se pudo anular") : a.texto());
        co_return;
    }
    OrvaneToast::success(yo, QStringLiteral("Orden anulada"));
    yo->recargar();
}

QCoro::Task<> OrdenesServicioScreen::editarOrden(QJsonObject o)
{
    QPointer<OrdenesServicioScreen> yo(this);
    // The full order is fetched again rather than reusing the list row, which may lack fields the
    // editor needs. A failed fetch opens no editor.
    const std::optional<QJsonObject> actual = co_await OrdenServicioService::fetchDetalle(o.value(QStringLiteral("id_orden")).toInteger());
    if (!yo)
        co_return;
    if (!actual) {
        OrvaneToast::error(yo, QStringLiteral("No se pudo cargar la orden para editarla"));
        co_return;
    }
    yo->abrirEditor(*actual);
}

// ---------------------------------------------------------------- invoicing

QCoro::Task<> OrdenesServicioScreen::facturar(QJsonObject o)
{
    // `fe_->lista()` is awaited first, so sinLeer/disponible below read settled values.
    QPointer<OrdenesServicioScreen> yo(this);
    co_await fe_->lista();
    if (!yo)
        co_return;
    // Asks for payment data over the order's preview route, showing subtotal and IVA. A cancelled
    // dialog gives no data and stops.
    const std::optional<DatosCobro> datos = co_await cobro_documento::pedir(
        this, {.ruta = OrdenServicioService::rutaPrevisualizar(o.value(QStringLiteral("id_orden")).toInteger()),
               .filas = {{QStringLiteral("Subtotal"), dinero(o, "subtotal")}, {QStringLiteral("IVA"), dinero(o, "iva")}},
               // The order's own total when the preview failed.
               .respaldo = montoDe(o, "total"),
               .feSinLeer = fe_->sinLeer(),
               .feDisponible = fe_->disponible(),
               .titulo = QStringLiteral("Facturar orden de servicio"),
               .subtitulo = o.value(QStringLiteral("nombre_cliente")).toString(),
               .ambito = &ambito_,
               .textoCajaCerrada = QStringLiteral("Debes abrir tu caja antes de facturar la orden. Ábrela para continuar.")});
    if (!yo || !datos)
        co_return;
    co_await yo->ejecutarFacturacion(o, *datos);
}

QCoro::Task<> OrdenesServicioScreen::ejecutarFacturacion(QJsonObject o, DatosCobro datos)
{
    // Each branch below handles one kind of server answer; retries resend the same order and the
    // same payment data.
    QPointer<OrdenesServicioScreen> yo(this);
    const qint64 id = o.value(QStringLiteral("id_orden")).toInteger();
    const QJsonObject cuerpo = datos.toJson();
    // The key from claveCobro is built from the screen, the id and the same body, so a retry
    // passes identical inputs.
    const ResultadoCobro r = co_await OrdenServicioService::facturarOrden(id, cuerpo, cobro_documento::claveCobro(this, id, cuerpo));
    if (!yo)
        co_return;
    if (r.requiereCaja) {
        // Retries only if the cash box was opened and the screen still exists; the retry re-enters
        // this method, so it can ask again.
        if (co_await cobro_documento::abrirCajaParaReintentar(yo, yo->ambito_,
                                                              QStringLiteral("Debes abrir tu caja antes de registrar esta venta. Ábrela para continuar."))
            && yo)
            co_await yo->ejecutarFacturacion(o, datos);
    } else if (r.clienteIncompleto) {
        // Missing customer data goes to the correction flow, with the server's message or a
        // generic one.
        co_await yo->corregirClienteYReintentar(datos, r.mensaje.value_or(QStringLiteral("Faltan datos del cliente para poder facturar.")), o);
    } else if (r.success) {
        // On success the payment flow is closed and the toast adds the sale's code when the server
        // returned it as a string.
        cobro_documento::concluirCobro(yo);
        QString texto = QStringLiteral("Orden facturada");
        if (r.venta && r.venta->value(QStringLiteral("codigo_comercial")).isString())
            texto += QStringLiteral(" · Venta ") + r.venta->value(QStringLiteral("codigo_comercial")).toString();
        OrvaneToast::success(yo, texto);
        yo->recargar();
    } else if (!r.idVentaGenerada.isNull() && !r.idVentaGenerada.isUndefined()) {
        co_await cobro_documento::avisarYaVendido(yo, QStringLiteral("Ya estaba facturada"), QStringLiteral("Esta orden ya se había facturado antes"),
                                                  r.codigoVentaGenerada.toString());
        if (yo)
            yo->recargar();
    } else {
        OrvaneToast::error(yo, r.mensaje.value_or(QStringLiteral("No se pudo facturar la orden")));
    }
}

QCoro::Task<> OrdenesServicioScreen::corregirClienteYReintentar(DatosCobro datos, QString mensaje, QJsonObject o)
{
    QPointer<OrdenesServicioScreen> yo(this);
    // The callback starts ejecutarFacturacion without awaiting it, so the retry runs on its own
    // once the customer is fixed; the QPointer skips it if the screen is gone.
    co_await cobro_documento::corregirCliente(this, ambito_, mensaje, o.value(QStringLiteral("identificacion_cliente")).toString(), [yo, o, datos] {
        if (yo)
            yo->ejecutarFacturacion(o, datos);
    });
}
