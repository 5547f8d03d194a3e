/*
 * Builds the contracts screen: a two-tab page that switches between the contract list and the
 * approval inbox of generated periods, plus the read-only detail of a contract. Both tabs are
 * PantallaLista lists fed through one shared ContratosController. The controller supplies the list
 * configurations, KPI figures, allowed actions and every server call. The tabs build widgets, ask
 * for confirmation and show the controller's answer as a toast. While editing, the contract tab
 * swaps its list page for a ContratoFormScreen and emits editando, so the screen hides its header
 * and tabs. The inbox runs approval through a retention preview, a cash-register retry and the
 * already-invoiced case.
 */
#include "models/lectura_json.h"
#include "screens/contratos_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/sede_provider.h"
#include "screens/contrato_form_screen.h"
#include "screens/cobro_documento.h"
#include "screens/cotizaciones_comun.h"
#include "services/venta_service.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/fechas.h"
#include "utils/moneda.h"
#include "utils/reloj.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_caja_tono.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/icono_linea.h"
#include "widgets/shared/app_list_page.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/ventas/modal_cobro.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>

#include <algorithm>
#include <QVBoxLayout>

namespace {
// The filter key that the state dropdowns of both tabs use.
const QString kEstado = QStringLiteral("estado");

QString texto(const QJsonObject &o, const char *clave, const QString &siFalta = {})
{
    return lectura::texto(o.value(QLatin1String(clave)), siFalta);
}

Dinero monto(const QJsonObject &o, const char *clave)
{
    return lectura::dinero(o.value(QLatin1String(clave)));
}

// Every amount on these screens goes through pesos() and then the shared currency format.
QString dinero(Dinero d) { return moneda::formatoMoneda(d.pesos()); }

QString codigoContrato(const QJsonObject &c)
{
    // Uses the commercial code only when it is a JSON string. Otherwise it shows "#" plus the
    // numeric id, or "#0" when the id is missing too.
    return c.value(QStringLiteral("codigo_comercial")).isString() ? texto(c, "codigo_comercial")
                                                                  : QStringLiteral("#") + QString::number(lectura::entero(c.value(QStringLiteral("id_contrato"))).value_or(0));
}

QString periodo(const QJsonObject &g)
{
    // Both ends must parse as dates, or the whole period becomes a dash instead of half a range.
    // For example, a start date with a null end shows "-".
    if (!fechas::leer(g.value(QStringLiteral("periodo_inicio"))) || !fechas::leer(g.value(QStringLiteral("periodo_fin"))))
        return QStringLiteral("-");
    return fechas::textoFecha(g.value(QStringLiteral("periodo_inicio"))) + QStringLiteral(" - ") + fechas::textoFecha(g.value(QStringLiteral("periodo_fin")));
}

QLabel *etiqueta(const QString &t, AppTextStyle estilo, RolColor rol, QWidget *padre, const QString &nombre = {}, int peso = 0)
{
    QLabel *l = AppType::etiqueta(t, estilo, rol, padre);
    // Every label wraps, so long client names, notes or warnings grow downwards instead of
    // widening the modal.
    l->setWordWrap(true);
    // An empty name leaves the label without an object name.
    if (!nombre.isEmpty())
        l->setObjectName(nombre);
    // A weight of 0 keeps the style's own weight. Any positive value is cast straight to
    // QFont::Weight, for example 600 for the client line and 700 for line names and amounts.
    if (peso > 0) {
        QFont f = l->font();
        f.setWeight(QFont::Weight(peso));
        l->setFont(f);
    }
    return l;
}

// A label-and-value row of a detail.
QWidget *fila(const QString &e, const QString &v, QWidget *padre, const QString &nombre = {}, RolColor rol = nullptr, bool grande = false)
{
    // The value is always drawn strong; grande enlarges the row, and the total rows pass it.
    return new AppFilaDato(e, v, {.rol = rol, .fuerte = true, .grande = grande, .nombre = nombre}, padre);
}
}

// ---------------------------------------------------------------- contract detail

ContratoDetalleView::ContratoDetalleView(AmbitoRaiz &ambito, QJsonObject c, QWidget *parent) : QWidget(parent)
{
    // The detail is built once, top to bottom, from the JSON passed in: state badge, client and
    // branch, schedule, agreed charge, lines, agreed totals and notes.
    setObjectName(QStringLiteral("contratoDetalle"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(new AppStatusBadge(estadoContrato(texto(c, "estado")), this), 0, Qt::AlignLeft);
    // The client name and identification appear only when the server sends them as strings; a null
    // or absent value leaves the line out.
    if (c.value(QStringLiteral("nombre_cliente")).isString())
        col->addWidget(etiqueta(QStringLiteral("Cliente: ") + texto(c, "nombre_cliente"), AppTextStyle::body, &OrvaneColors::text1, this,
                                QStringLiteral("cliente"), 600));
    if (c.value(QStringLiteral("identificacion_cliente")).isString())
        col->addWidget(etiqueta(QStringLiteral("Identificación: ") + texto(c, "identificacion_cliente"), AppTextStyle::caption, &OrvaneColors::text3, this));
    // The branch name comes from the branch provider's state by id. The line is skipped when
    // id_sede does not read as an integer.
    if (const std::optional<qint64> sede = lectura::entero(c.value(QStringLiteral("id_sede"))))
        col->addWidget(etiqueta(QStringLiteral("Sede: ") + ambito.sede().state().nombreSede(QJsonValue(*sede)), AppTextStyle::caption, &OrvaneColors::text2, this,
                                QStringLiteral("sede")));
    // A missing cut-off day prints a dash, so the line reads for example "Mensual · corte día 15"
    // or "Mensual · corte día -".
    const std::optional<qint64> dia = lectura::entero(c.value(QStringLiteral("dia_corte")));
    col->addWidget(etiqueta(etiquetaPeriodicidad(texto(c, "periodicidad")) + QStringLiteral(" · corte día ") + (dia ? QString::number(*dia) : QStringLiteral("-")),
                            AppTextStyle::body, &OrvaneColors::text2, this, QStringLiteral("periodicidad")));
    // A missing end date reads "indefinido", so an open-ended contract shows its start date →
    // indefinido.
    col->addWidget(etiqueta(QStringLiteral("Vigencia: ") + fechas::textoFecha(c.value(QStringLiteral("fecha_inicio"))) + QStringLiteral(" → ")
                                + fechas::textoFecha(c.value(QStringLiteral("fecha_fin")), QStringLiteral("indefinido")),
                            AppTextStyle::body, &OrvaneColors::text2, this, QStringLiteral("vigencia")));
    // Checks that the date parses, not only that the key exists. A value that does not parse
    // therefore gives the "no next generation" text instead of an empty date.
    col->addWidget(etiqueta(fechas::leer(c.value(QStringLiteral("proxima_generacion")))
                                ? QStringLiteral("Próxima generación: ") + fechas::textoFecha(c.value(QStringLiteral("proxima_generacion")))
                                : QStringLiteral("Sin próxima generación programada"),
                            AppTextStyle::body, &OrvaneColors::text1, this, QStringLiteral("proxima"), 600));
    col->addWidget(new AppDivisor(this));
    // The charge type defaults to Contado. Crédito shows its days (0 when absent); any other type
    // shows its payment method or "-". For example, Crédito with dias_credito 30 and no electronic
    // invoicing gives "COBRO PACTADO: Crédito · 30 días · sin factura electrónica".
    const QString tipo = texto(c, "tipo_venta", QStringLiteral("Contado"));
    QString cobro = QStringLiteral("COBRO PACTADO: ") + tipo;
    cobro += tipo == QStringLiteral("Crédito") ? QStringLiteral(" · %1 días").arg(lectura::entero(c.value(QStringLiteral("dias_credito"))).value_or(0))
                                               : QStringLiteral(" · ") + texto(c, "metodo_pago", QStringLiteral("-"));
    cobro += lectura::esVerdadero(c.value(QStringLiteral("facturar_electronicamente"))) ? QStringLiteral(" · con factura electrónica")
                                                                                         : QStringLiteral(" · sin factura electrónica");
    col->addWidget(etiqueta(cobro, AppTextStyle::caption, &OrvaneColors::text2, this, QStringLiteral("cobro"), 600));
    // One row per contract line: the item icon and the name with its unit price on the left, the
    // quantity and subtotal aligned right.
    for (const QJsonValue &v : c.value(QStringLiteral("detalles")).toArray()) {
        const QJsonObject d = v.toObject();
        auto *w = new QWidget(this);
        w->setObjectName(QStringLiteral("lineaContrato"));
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 2, 0, 2);
        // The icon receives true only for items of type "servicio"; every other type gets the
        // other icon.
        h->addWidget(new IconoLinea(texto(d, "tipo_item") == QStringLiteral("servicio"), w), 0, Qt::AlignTop);
        auto *izq = new QVBoxLayout;
        izq->addWidget(etiqueta(texto(d, "nombre", QStringLiteral("Ítem")), AppTextStyle::body, &OrvaneColors::text1, w, {}, 700));
        izq->addWidget(etiqueta(QStringLiteral("Unitario: ") + dinero(monto(d, "precio_unitario")), AppTextStyle::caption, &OrvaneColors::text3, w));
        h->addLayout(izq, 1);
        auto *der = new QVBoxLayout;
        // The quantity is read as a floating-point number, so fractional quantities are formatted
        // as they come.
        const double unidades = lectura::numero(d.value(QStringLiteral("cantidad")));
        der->addWidget(etiqueta(QStringLiteral("x") + cantidad::formatearCantidad(unidades), AppTextStyle::caption, &OrvaneColors::text1, w, {}, 700), 0,
                       Qt::AlignRight);
        // Uses the server's subtotal when it is a number. Otherwise the subtotal is derived from
        // the unit price with Dinero::porCantidad and the same quantity shown beside it.
        const Dinero subtotal = d.value(QStringLiteral("subtotal")).isDouble() ? monto(d, "subtotal") : monto(d, "precio_unitario").porCantidad(unidades);
        der->addWidget(etiqueta(dinero(subtotal), AppTextStyle::body, &OrvaneColors::accent, w, {}, 700), 0, Qt::AlignRight);
        h->addLayout(der);
        col->addWidget(w);
    }
    col->addWidget(new AppDivisor(this));
    // These totals are the agreed figures stored on the contract, not sums of the line rows above.
    col->addWidget(fila(QStringLiteral("Subtotal (pactado)"), dinero(monto(c, "subtotal")), this, QStringLiteral("subtotal")));
    col->addWidget(fila(QStringLiteral("IVA (pactado)"), dinero(monto(c, "iva")), this, QStringLiteral("iva")));
    col->addWidget(fila(QStringLiteral("TOTAL PACTADO"), dinero(monto(c, "total")), this, QStringLiteral("totalPactado"), &OrvaneColors::accent, true));
    // Notes appear only when they hold more than whitespace, but the text shown keeps its original
    // spacing.
    const QString notas = texto(c, "notas");
    if (!notas.trimmed().isEmpty()) {
        col->addWidget(new AppDivisor(this));
        col->addWidget(etiqueta(QStringLiteral("NOTAS"), AppTextStyle::label, &OrvaneColors::text3, this));
        col->addWidget(etiqueta(notas, AppTextStyle::body, &OrvaneColors::text1, this, QStringLiteral("notas")));
    }
}

// ---------------------------------------------------------------- the screen

ContratosScreen::ContratosScreen(AmbitoRaiz &ambito, QWidget *parent)
    : QWidget(parent), ambito_(ambito), control_(new ContratosController(ambito, this))
{
    // The screen is a header, a row with the tabs and a stack that holds only the current tab.
    setObjectName(QStringLiteral("contratosScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    cabecera_ = new AppPageHeader(QStringLiteral("Contratos"), QStringLiteral("Acuerdos de facturación recurrente y su bandeja de aprobación"), this);
    col->addWidget(cabecera_);
    filaPestanas_ = new QWidget(this);
    pestanas_ = new AppSegmented({{0, QStringLiteral("Contratos")}, {1, QStringLiteral("Pendientes de aprobar")}}, filaPestanas_);
    pestanas_->setObjectName(QStringLiteral("pestanasContratos"));
    // 440 px, or what both names need with a larger text.
    pestanas_->setFixedWidth(std::max(440, pestanas_->sizeHint().width()));
    // The segmented values are 0 for contracts and 1 for the inbox, the indices elegirPestana
    // expects.
    connect(pestanas_, &AppSegmented::changed, this, [this](const QVariant &v) { elegirPestana(v.toInt()); });
    auto *fila = new QHBoxLayout(filaPestanas_);
    fila->setContentsMargins(28, 4, 28, 0);
    fila->addWidget(pestanas_);
    fila->addStretch(1);
    col->addWidget(filaPestanas_);
    pila_ = new QStackedWidget(this);
    col->addWidget(pila_, 1);
    // The screen opens on the contracts tab, which also marks it selected in the segmented
    // control.
    elegirPestana(0);
}

void ContratosScreen::elegirPestana(int indice)
{
    // Keeps the segmented control in step with the tab shown, including the first call from the
    // constructor.
    pestanas_->setSelected(indice);
    // The tab left is discarded with its filters and data; the one chosen is built and loads anew.
    if (actual_) {
        // The tab is removed from the stack at once, so it stops showing. Its deletion waits for
        // the event loop, so code still running inside it can finish.
        pila_->removeWidget(actual_);
        actual_->deleteLater();
    }
    QWidget *w = nullptr;
    // Any index other than 1 builds the contracts tab.
    if (indice == 1) {
        auto *t = new TabPendientes(*control_, ambito_, pila_);
        // Each tab's cargado is forwarded as the screen's own signal, so a listener stays
        // connected across tab switches.
        connect(t, &TabPendientes::cargado, this, &ContratosScreen::cargado);
        w = t;
    } else {
        auto *t = new TabContratos(*control_, ambito_, pila_);
        connect(t, &TabContratos::cargado, this, &ContratosScreen::cargado);
        // The editor is a page of its own, with its own header and way back: the screen's header
        // and tabs give it their room while it shows (and no tab can drop it unasked).
        connect(t, &TabContratos::editando, this, [this](bool si) {
            cabecera_->setVisible(!si);
            filaPestanas_->setVisible(!si);
        });
        w = t;
    }
    // actual_ is the only widget in the stack, so the next switch knows exactly what to remove.
    actual_ = w;
    pila_->addWidget(w);
    pila_->setCurrentWidget(w);
}

// ---------------------------------------------------------------- contracts tab

namespace {
const QList<AppTableColumn> &columnasContratos()
{
    // Six columns, whose order must match the indices in celdaContrato's switch; only the total is
    // right-aligned.
    static const QList<AppTableColumn> c = {{QStringLiteral("CÓDIGO"), QString(), 10},
                                            {QStringLiteral("CLIENTE"), QString(), 18},
                                            {QStringLiteral("PERIODICIDAD"), QString(), 12},
                                            {QStringLiteral("PRÓXIMA GENERACIÓN"), QString(), 14},
                                            {QStringLiteral("ESTADO"), QString(), 12},
                                            {QStringLiteral("TOTAL"), QString(), 14, Qt::AlignRight}};
    return c;
}

AppCelda celdaContrato(const QJsonObject &c, int columna)
{
    // Index 5, and any index past it, falls to the total through the default branch.
    switch (columna) {
    case 0:
        return AppCelda::de(codigoContrato(c), 700, &OrvaneColors::text3, 12.5);
    case 1:
        return AppCelda::de(texto(c, "nombre_cliente", QStringLiteral("-")), 600);
    case 2:
        return AppCelda::de(etiquetaPeriodicidad(texto(c, "periodicidad")), 400, &OrvaneColors::text2);
    case 3: {
        // Without a string date, an active contract shows "Calculando…" and any other state a
        // dash. The overdue check runs only when a date is present.
        if (!c.value(QStringLiteral("proxima_generacion")).isString())
            return AppCelda::de(texto(c, "estado") == QStringLiteral("activo") ? QStringLiteral("Calculando…") : QStringLiteral("-"), 400, &OrvaneColors::text3);
        // Overdue is judged against reloj::ahoraServidor(), the same instant for every row painted
        // in this pass.
        return celdaProximaGeneracion(c, reloj::ahoraServidor());
    }
    case 4:
        return AppCelda::insignia(estadoContrato(texto(c, "estado")));
    default:
        return AppCelda::cifra(dinero(monto(c, "total")), &OrvaneColors::text1, true);
    }
}
}

TabContratos::TabContratos(ContratosController &control, AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.busqueda = QStringLiteral("Buscar por código, cliente o identificación..."),
                                .iconoVacio = QStringLiteral("file-text"),
                                .textoVacio = QStringLiteral("No se encontraron contratos")},
                     .nombreLista = ContratosController::kListaContratos,
                     .lista = ContratosController::configContratos(),
                     .columnas = columnasContratos()},
                    parent),
      control_(control)
{
    // The KPI cards start at "0"; pintarTarjetas fills them once the controller has figures.
    kpiTotal_ = new AppKpiCard(QStringLiteral("Total contratos"), QStringLiteral("0"), QStringLiteral("file-text"));
    kpiTotal_->setObjectName(QStringLiteral("kpiTotal"));
    kpiActivos_ = new AppKpiCard(QStringLiteral("Activos"), QStringLiteral("0"), QStringLiteral("check-circle"));
    kpiActivos_->setObjectName(QStringLiteral("kpiActivos"));
    kpiSuspendidos_ = new AppKpiCard(QStringLiteral("Suspendidos"), QStringLiteral("0"), QStringLiteral("pause-circle"));
    kpiSuspendidos_->setObjectName(QStringLiteral("kpiSuspendidos"));
    kpiRenovar_ = new AppKpiCard(QStringLiteral("Por renovar (30 días)"), QStringLiteral("0"), QStringLiteral("calendar"));
    kpiRenovar_->setObjectName(QStringLiteral("kpiRenovar"));
    for (AppKpiCard *k : {kpiTotal_, kpiActivos_, kpiSuspendidos_, kpiRenovar_})
        pagina_->cabecera()->addKpi(k);
    // The new-contract button exists only with the CONTRATOS crear permission; without it the tab
    // lists, shows and acts on existing contracts only.
    if (puede(QStringLiteral("CONTRATOS"), QStringLiteral("crear"))) {
        auto *nuevoB = AppButton::primary(QStringLiteral("Nuevo contrato"), {.icono = QStringLiteral("plus"), .onPressed = [this] { nuevo(); }, .small = true});
        nuevoB->setObjectName(QStringLiteral("nuevoContrato"));
        pagina_->cabecera()->addAction(nuevoB);
    }
    // The "Todas" entry clears the state filter; the four options are the states that
    // estadoContrato names.
    auto *filtro = new AppFilterDropdown(QStringLiteral("Estado"), QList<GrupoFiltro>{{.clave = kEstado,
                                                                                      .titulo = QStringLiteral("ESTADO"),
                                                                                      .opciones = {{QStringLiteral("borrador"), QStringLiteral("Borrador")},
                                                                                                   {QStringLiteral("activo"), QStringLiteral("Activo")},
                                                                                                   {QStringLiteral("suspendido"), QStringLiteral("Suspendido")},
                                                                                                   {QStringLiteral("terminado"), QStringLiteral("Terminado")}},
                                                                                      .etiquetaTodos = QStringLiteral("Todas")}});
    filtro->setObjectName(QStringLiteral("filtroEstado"));
    agregarFiltro(filtro);

    // The renewal notice sits above the list body and stays hidden until pintarTarjetas finds
    // contracts to renew.
    aviso_ = new AppCajaTono(&OrvaneColors::info, pagina_, AppCajaTono::Direccion::columna);
    aviso_->setObjectName(QStringLiteral("avisoRenovacion"));
    avisoTitulo_ = etiqueta(QString(), AppTextStyle::body, &OrvaneColors::info, aviso_, QStringLiteral("avisoTitulo"), 700);
    avisoDetalle_ = etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::text3, aviso_, QStringLiteral("avisoDetalle"));
    // The title and detail labels go into the tinted box's content layout, one under the other,
    // matching its column direction.
    static_cast<AppCajaTono *>(aviso_)->contenido()->addWidget(avisoTitulo_);
    static_cast<AppCajaTono *>(aviso_)->contenido()->addWidget(avisoDetalle_);
    aviso_->hide();
    pagina_->agregarSobreCuerpo(aviso_);

    // Row ids are "contrato_" plus the id, or "contrato_0" when the id is missing. Every row
    // accepts a click.
    setLector({.celda = &celdaContrato,
               .id = [](const QJsonObject &c) { return QStringLiteral("contrato_") + QString::number(lectura::entero(c.value(QStringLiteral("id_contrato"))).value_or(0)); },
               .pulsable = [](const QJsonObject &) { return true; }});
    // A row click opens the detail modal; the returned task is not awaited here.
    alPulsarFila([this](const QJsonObject &c) { verDetalle(c); });
    setTextosError(&PantallaLista::textosErrorRedOServidor);
    // Every list change repaints the KPI cards and the renewal notice from the controller's
    // current figures.
    alCambiar([this](const EstadoLista<QJsonObject> &) { pintarTarjetas(); });
    // Every answer of the list reads the renewal notice again (a retry, a write, a search).
    connect(&lista(), &ListaRemotaBase::respondida, this, [this] { control_.cargarRenovacion(); });
    // When the renewal answer arrives, the cards and notice repaint again, so they reflect both
    // the list and the renewal data.
    connect(&control_, &ContratosController::renovacionCambiada, this, &TabContratos::pintarTarjetas);
    // Loading starts only after the reader, callbacks and connections are in place, so the first
    // answer is already handled.
    iniciar();
}

void TabContratos::pintarTarjetas()
{
    // The figures come ready from the controller; this method only copies them into the cards and
    // the notice.
    const ContratosController::TarjetasContratos t = control_.tarjetasContratos();
    kpiTotal_->setValue(t.total);
    kpiActivos_->setValue(t.activos);
    kpiSuspendidos_->setValue(t.suspendidos);
    kpiRenovar_->setValue(t.renovar);
    const QList<QJsonObject> &renovar = control_.renovacion().items;
    // An empty renewal list hides the notice. The texts are still set, so they are current
    // whenever the notice shows.
    aviso_->setVisible(!renovar.isEmpty());
    avisoTitulo_->setText(textoRenovacion(int(renovar.size())));
    avisoDetalle_->setText(detalleRenovacion(renovar));
}

QCoro::Task<> TabContratos::verDetalle(QJsonObject c)
{
    // The modal body is the read-only detail. pc lets each action button check that the body still
    // exists before closing the modal with its key.
    auto *cuerpo = new ContratoDetalleView(ambito_, c);
    QPointer<QWidget> pc(cuerpo);
    QList<QWidget *> acciones;
    // Maps each action key to the object name of its button; a key missing from this table gives
    // an empty name.
    static const QHash<QString, QString> nombres = {{QStringLiteral("editar"), QStringLiteral("accionEditar")},
                                                    {QStringLiteral("eliminar"), QStringLiteral("accionEliminar")},
                                                    {QStringLiteral("activo"), QStringLiteral("accionActivar")},
                                                    {QStringLiteral("suspendido"), QStringLiteral("accionSuspender")},
                                                    {QStringLiteral("terminado"), QStringLiteral("accionTerminar")}};
    // The controller decides which actions this contract allows, as key and label pairs. The key
    // becomes the modal's result.
    for (const QPair<QString, QString> &accion : control_.accionesContrato(c)) {
        const QString clave = accion.first, rotulo = accion.second;
        const auto alPulsar = [pc, clave] {
            if (pc)
                AppModal::cerrar(pc, clave);
        };
        // Deleting and terminating are drawn as danger buttons, every other action as secondary.
        const bool peligro = clave == QStringLiteral("eliminar") || clave == QStringLiteral("terminado");
        AppButton *b = peligro ? AppButton::danger(rotulo, {.onPressed = alPulsar, .small = true}) : AppButton::secondary(rotulo, {.onPressed = alPulsar, .small = true});
        b->setObjectName(nombres.value(clave));
        acciones << b;
    }
    // yo is checked after every await, because the tab can be deleted while the modal is open, for
    // example when the user switches tabs.
    QPointer<TabContratos> yo(this);
    // The title is the commercial code when it is a string; otherwise it is "Contrato #" plus the
    // id.
    const QVariant r = co_await AppModal::show(this, c.value(QStringLiteral("codigo_comercial")).isString()
                                                         ? texto(c, "codigo_comercial")
                                                         : QStringLiteral("Contrato #") + QString::number(lectura::entero(c.value(QStringLiteral("id_contrato"))).value_or(0)),
                                               cuerpo, {.actions = acciones, .envolverAcciones = true, .subtitle = texto(c, "nombre_cliente"), .width = 640});
    if (!yo)
        co_return;
    // Closing the modal without an action gives a result that matches no key, so nothing more
    // happens.
    const QString accion = r.toString();
    if (accion == QStringLiteral("editar"))
        co_await yo->editar(c);
    else if (accion == QStringLiteral("eliminar"))
        co_await yo->eliminar(c);
    else if (accion == QStringLiteral("activo") || accion == QStringLiteral("suspendido") || accion == QStringLiteral("terminado")) {
        // Activating runs straight away. Suspending and terminating ask first, and terminating
        // uses the danger look and the wording for a final step.
        if (accion != QStringLiteral("activo")) {
            const bool terminar = accion == QStringLiteral("terminado");
            const bool si = co_await cotizaciones::preguntar(
                yo, {.titulo = terminar ? QStringLiteral("Terminar contrato") : QStringLiteral("Suspender contrato"),
                     .subtitulo = texto(c, "codigo_comercial"),
                     .icono = terminar ? QStringLiteral("prohibit") : QStringLiteral("pause-circle"),
                     .rol = terminar ? &OrvaneColors::danger : &OrvaneColors::warning,
                     .texto = terminar ? QStringLiteral("Esta acción es DEFINITIVA: el contrato deja de facturar y ya no podrás reactivarlo ni editarlo.")
                                       : QStringLiteral("El contrato deja de facturar períodos hasta que lo reactives. Es una pausa reversible."),
                     .aceptar = terminar ? QStringLiteral("Sí, terminar") : QStringLiteral("Confirmar"),
                     .peligro = terminar});
            if (!yo || !si)
                co_return;
        }
        // The new state is the action key itself: activo, suspendido or terminado.
        co_await yo->cambiarEstado(c, accion);
    }
}

QCoro::Task<> TabContratos::cambiarEstado(QJsonObject c, QString estado)
{
    QPointer<TabContratos> yo(this);
    // The controller sends the request and returns the outcome and the toast text.
    const ContratosController::Aviso a = co_await control_.cambiarEstado(c, estado);
    if (!yo)
        co_return;
    // Success or failure is shown as a toast on the tab, only while the tab still exists.
    a.exito ? OrvaneToast::success(yo, a.texto) : OrvaneToast::error(yo, a.texto);
}

QCoro::Task<> TabContratos::eliminar(QJsonObject c)
{
    QPointer<TabContratos> yo(this);
    // Which contracts offer deletion comes from accionesContrato; this dialog only asks for
    // confirmation before the request.
    const bool si = co_await cotizaciones::preguntar(this, {.titulo = QStringLiteral("Eliminar contrato"),
                                                            .subtitulo = texto(c, "codigo_comercial"),
                                                            .icono = QStringLiteral("trash"),
                                                            .rol = &OrvaneColors::danger,
                                                            .texto = QStringLiteral("Vas a eliminar este contrato en borrador. No se puede deshacer."),
                                                            .aceptar = QStringLiteral("Eliminar"),
                                                            .peligro = true,
                                                            .ancho = 420});
    if (!yo || !si)
        co_return;
    // Called through yo, which was checked just above after the confirmation await.
    const ContratosController::Aviso a = co_await yo->control_.eliminar(c);
    if (!yo)
        co_return;
    a.exito ? OrvaneToast::success(yo, a.texto) : OrvaneToast::error(yo, a.texto);
}

QCoro::Task<> TabContratos::editar(QJsonObject c)
{
    QPointer<TabContratos> yo(this);
    // A missing state reads as draft, so such a contract opens without the warning.
    const QString estado = texto(c, "estado", QStringLiteral("borrador"));
    // A contract that already bills asks first, naming the two fields the form will still let the
    // user change for these states.
    if (estado == QStringLiteral("activo") || estado == QStringLiteral("suspendido")) {
        const bool si = co_await cotizaciones::preguntar(
            this, {.titulo = QStringLiteral("Editar contrato ") + estado,
                   .subtitulo = texto(c, "codigo_comercial"),
                   .icono = QStringLiteral("warning"),
                   .texto = QStringLiteral("Este contrato ya factura períodos automáticamente: solo se pueden cambiar su FECHA FIN y sus NOTAS. Para "
                                           "cambiar precios, líneas o periodicidad hay que terminarlo y crear uno nuevo. ¿Abrirlo para editar esos dos datos?"),
                   .aceptar = QStringLiteral("Sí, editar")});
        if (!yo || !si)
            co_return;
    }
    // The full contract is fetched again before the editor opens; the list row itself is not
    // handed to the editor.
    const std::optional<QJsonObject> detalle = co_await yo->control_.detalle(c);
    if (!yo)
        co_return;
    // A failed fetch shows an error and leaves the list page as it was.
    if (!detalle) {
        OrvaneToast::error(yo, QStringLiteral("No se pudo cargar el contrato para editarlo"));
        co_return;
    }
    yo->abrirEditor(*detalle);
}

void TabContratos::nuevo()
{
    abrirEditor(std::nullopt);
}

void TabContratos::abrirEditor(std::optional<QJsonObject> contrato)
{
    // An earlier editor that still exists is scheduled for deletion before the new one takes its
    // place.
    if (editor_)
        editor_->deleteLater();
    QPointer<TabContratos> yo(this);
    // The close callback holds a guarded pointer, so a call after the tab is gone does nothing.
    auto *e = new ContratoFormScreen(ambito_, std::move(contrato), [yo](bool guardado) {
        if (yo)
            yo->cerrarEditor(guardado);
    });
    editor_ = e;
    // The list page hides and the editor joins the tab's own layout, taking the room.
    // editando(true) then lets the screen hide its header and tabs as well.
    pagina_->hide();
    layout()->addWidget(e);
    e->show();
    emit editando(true);
}

void TabContratos::cerrarEditor(bool guardado)
{
    // The editor leaves the layout and hides at once, but its deletion is deferred, because this
    // runs from the editor's own close callback.
    if (editor_) {
        layout()->removeWidget(editor_);
        editor_->hide();
        editor_->deleteLater();
    }
    pagina_->show();
    emit editando(false);
    // Only a save reloads the list; a cancelled edit keeps the rows already loaded.
    if (guardado)
        recargar();
}

// ---------------------------------------------------------------- generations inbox

namespace {
const QList<AppTableColumn> &columnasGeneraciones()
{
    // Six columns, whose order must match celdaGeneracion's indices; only the estimated total is
    // right-aligned.
    static const QList<AppTableColumn> c = {{QStringLiteral("CONTRATO"), QString(), 10},       {QStringLiteral("CLIENTE"), QString(), 16},
                                            {QStringLiteral("PERÍODO"), QString(), 18},        {QStringLiteral("GENERADA"), QString(), 12},
                                            {QStringLiteral("ESTADO"), QString(), 10},         {QStringLiteral("TOTAL ESTIMADO"), QString(), 14, Qt::AlignRight}};
    return c;
}

AppCelda celdaGeneracion(const QJsonObject &g, int columna)
{
    switch (columna) {
    case 0:
        // Shows the contract code when it is a string; otherwise "#" plus the contract id.
        return AppCelda::de(g.value(QStringLiteral("codigo_contrato")).isString()
                                ? texto(g, "codigo_contrato")
                                : QStringLiteral("#") + QString::number(lectura::entero(g.value(QStringLiteral("id_contrato"))).value_or(0)),
                            700, &OrvaneColors::text3, 12.5);
    case 1:
        return AppCelda::de(texto(g, "nombre_cliente", QStringLiteral("-")), 600);
    case 2:
        return AppCelda::de(periodo(g), 400, &OrvaneColors::text2);
    case 3:
        // The generation time shows date and time, while the period shows dates only.
        return AppCelda::de(fechas::textoFechaHora(g.value(QStringLiteral("fecha_generada"))), 400, &OrvaneColors::text2);
    case 4:
        return AppCelda::insignia(estadoGeneracion(texto(g, "estado")));
    default:
        return AppCelda::cifra(dinero(monto(g, "total_estimado")), &OrvaneColors::text1, true);
    }
}
}

TabPendientes::TabPendientes(ContratosController &control, AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.busqueda = QStringLiteral("Filtra por estado a la derecha — la bandeja no busca por texto"),
                                .iconoVacio = QStringLiteral("tray"),
                                .textoVacio = QStringLiteral("No hay generaciones pendientes de aprobar")},
                     .nombreLista = ContratosController::kListaGeneraciones,
                     .lista = ContratosController::configGeneraciones(),
                     .columnas = columnasGeneraciones()},
                    parent),
      control_(control)
{
    // Both KPI cards start empty, with the total formatted as zero money; the change callback
    // below fills them.
    kpiCantidad_ = new AppKpiCard(QStringLiteral("En esta bandeja"), QStringLiteral("0"), QStringLiteral("tray"));
    kpiCantidad_->setObjectName(QStringLiteral("kpiCantidad"));
    kpiTotal_ = new AppKpiCard(QStringLiteral("Total estimado"), dinero(Dinero()), QStringLiteral("coins"), 230);
    kpiTotal_->setObjectName(QStringLiteral("kpiTotalEstimado"));
    pagina_->cabecera()->addKpi(kpiCantidad_);
    pagina_->cabecera()->addKpi(kpiTotal_);
    // This filter's "all" value is "pendiente", so by default the tab shows only pending
    // generations. The other two options list resolved ones.
    auto *filtro = new AppFilterDropdown(QStringLiteral("Estado"), QList<GrupoFiltro>{{.clave = kEstado,
                                                                                      .titulo = QStringLiteral("ESTADO"),
                                                                                      .opciones = {{QStringLiteral("aprobada"), QStringLiteral("Aprobada")},
                                                                                                   {QStringLiteral("descartada"), QStringLiteral("Descartada")}},
                                                                                      .valorTodos = QStringLiteral("pendiente"),
                                                                                      .etiquetaTodos = QStringLiteral("Pendiente")}});
    filtro->setObjectName(QStringLiteral("filtroEstado"));
    agregarFiltro(filtro);
    setLector({.celda = &celdaGeneracion,
               .id = [](const QJsonObject &g) { return QStringLiteral("generacion_") + QString::number(lectura::entero(g.value(QStringLiteral("id_generacion"))).value_or(0)); },
               .pulsable = [](const QJsonObject &) { return true; }});
    alPulsarFila([this](const QJsonObject &g) { verDetalle(g); });
    // A state with no errorRed value counts as a network error; the second error text is left
    // empty.
    setTextosError([](const EstadoLista<QJsonObject> &s) {
        return TextosError{s.errorRed.value_or(true) ? QStringLiteral("No se pudo conectar con el servidor") : QStringLiteral("El servidor no pudo procesar la solicitud"),
                           QString()};
    });
    // Every change refreshes the count, the estimated total and the empty-state title, all
    // supplied by the controller.
    alCambiar([this](const EstadoLista<QJsonObject> &) {
        const ContratosController::TarjetasGeneraciones t = control_.tarjetasGeneraciones();
        kpiCantidad_->setValue(t.cantidad);
        kpiTotal_->setValue(t.total);
        pagina_->vacio()->setTitulo(control_.vacioGeneraciones());
    });
    // Loading starts after the reader, the error texts and the change callback are set.
    iniciar();
}

QCoro::Task<> TabPendientes::verDetalle(QJsonObject g)
{
    // A missing state reads as pending, both for the badge and for the checks below.
    const QString estado = texto(g, "estado", QStringLiteral("pendiente"));
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("generacionDetalle"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(new AppStatusBadge(estadoGeneracion(estado), cuerpo), 0, Qt::AlignLeft);
    col->addWidget(fila(QStringLiteral("Cliente"), texto(g, "nombre_cliente", QStringLiteral("-")), cuerpo));
    col->addWidget(fila(QStringLiteral("Período"), periodo(g), cuerpo));
    col->addWidget(fila(QStringLiteral("Generada"), fechas::textoFechaHora(g.value(QStringLiteral("fecha_generada"))), cuerpo));
    col->addWidget(new AppDivisor(cuerpo));
    col->addWidget(fila(QStringLiteral("TOTAL ESTIMADO"), dinero(monto(g, "total_estimado")), cuerpo, QStringLiteral("totalEstimado"), &OrvaneColors::accent, true));
    // The generated sale appears only for an approved generation that carries its code as a
    // string. The approver line appears only inside that case.
    if (estado == QStringLiteral("aprobada") && g.value(QStringLiteral("codigo_venta_generada")).isString()) {
        col->addWidget(etiqueta(QStringLiteral("Venta generada: ") + texto(g, "codigo_venta_generada"), AppTextStyle::body, &OrvaneColors::success, cuerpo,
                                QStringLiteral("ventaGenerada"), 700));
        if (g.value(QStringLiteral("nombre_usuario_resolvio")).isString())
            col->addWidget(etiqueta(QStringLiteral("Aprobada por: ") + texto(g, "nombre_usuario_resolvio"), AppTextStyle::caption, &OrvaneColors::text3, cuerpo));
    }
    // For a discarded generation, the reason appears only when it holds non-blank text; the person
    // who resolved it appears when sent as a string.
    if (estado == QStringLiteral("descartada")) {
        if (!texto(g, "motivo_descarte").trimmed().isEmpty()) {
            col->addWidget(etiqueta(QStringLiteral("MOTIVO"), AppTextStyle::label, &OrvaneColors::text3, cuerpo));
            col->addWidget(etiqueta(texto(g, "motivo_descarte"), AppTextStyle::body, &OrvaneColors::text1, cuerpo, QStringLiteral("motivo")));
        }
        if (g.value(QStringLiteral("nombre_usuario_resolvio")).isString())
            col->addWidget(etiqueta(QStringLiteral("Descartada por: ") + texto(g, "nombre_usuario_resolvio"), AppTextStyle::caption, &OrvaneColors::text3, cuerpo));
    }
    QPointer<QWidget> pc(cuerpo);
    QList<QWidget *> acciones;
    // Only the actions the controller allows get buttons. "descartar" is a danger button; any
    // other key is primary and named accionAprobar.
    for (const QPair<QString, QString> &accion : control_.accionesGeneracion(g)) {
        const QString clave = accion.first;
        const auto alPulsar = [pc, clave] {
            if (pc)
                AppModal::cerrar(pc, clave);
        };
        AppButton *b = clave == QStringLiteral("descartar") ? AppButton::danger(accion.second, {.onPressed = alPulsar, .small = true})
                                                            : AppButton::primary(accion.second, {.onPressed = alPulsar, .small = true});
        b->setObjectName(clave == QStringLiteral("descartar") ? QStringLiteral("accionDescartar") : QStringLiteral("accionAprobar"));
        acciones << b;
    }
    QPointer<TabPendientes> yo(this);
    const QVariant r = co_await AppModal::show(this, g.value(QStringLiteral("codigo_contrato")).isString()
                                                         ? texto(g, "codigo_contrato")
                                                         : QStringLiteral("Generación #") + QString::number(lectura::entero(g.value(QStringLiteral("id_generacion"))).value_or(0)),
                                               cuerpo, {.actions = acciones, .envolverAcciones = true, .subtitle = texto(g, "nombre_cliente"), .width = 480});
    if (!yo)
        co_return;
    // Only "aprobar" and "descartar" lead on; any other result ends here.
    if (r.toString() == QStringLiteral("aprobar"))
        co_await yo->aprobar(g);
    else if (r.toString() == QStringLiteral("descartar"))
        co_await yo->descartar(g);
}

QCoro::Task<> TabPendientes::aprobar(QJsonObject g)
{
    QPointer<TabPendientes> yo(this);
    // Before the dialog opens, the controller supplies the retention options, the concept already
    // chosen and a first preview.
    const ContratosController::Aprobacion preparada = co_await control_.prepararAprobacion(g);
    if (!yo)
        co_return;
    // concepto is written by the dropdown handler through a reference and read after the modal
    // closes to build the request.
    std::optional<QString> concepto = preparada.concepto;

    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("aprobarGeneracion"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(etiqueta(QStringLiteral("Vas a registrar esta venta: se descuenta de caja, genera cartera y puede emitirse a la DIAN. Esta acción NO se "
                                           "puede deshacer."),
                            AppTextStyle::body, &OrvaneColors::text2, cuerpo));
    // An empty value stands for no retention, the placeholder's meaning. It is also what shows
    // when no concept was prepared.
    auto *retencion = new AppDropdownField(QStringLiteral("RETENCIÓN EN LA FUENTE"), QStringLiteral("Sin retención"), cuerpo);
    retencion->setObjectName(QStringLiteral("retencion"));
    retencion->setOptions(preparada.opciones);
    retencion->setValue(concepto ? *concepto : QString());
    col->addWidget(retencion);
    auto *zona = new QVBoxLayout;
    col->addLayout(zona);
    QPointer<QWidget> resumen;
    // Deletes the previous summary box and builds a new one in zona from the client, period,
    // retention rows and total. Without a preview the total is labelled TOTAL ESTIMADO, and
    // totalPrevisto receives the generation's estimated total as its fallback.
    const auto pintarResumen = [&, cuerpo, zona](const std::optional<VistaPreviaCobro> &p) {
        if (resumen)
            resumen->deleteLater();
        QList<FilaResumenCobro> filas{{QStringLiteral("Cliente"), texto(g, "nombre_cliente", QStringLiteral("-"))}, {QStringLiteral("Período"), periodo(g)}};
        filas += modal_cobro::filasDeRetencion(p);
        const Dinero total = modal_cobro::totalPrevisto(p, lectura::dinero(g.value(QStringLiteral("total_estimado"))));
        resumen = modal_cobro::cajaResumen(filas, {p ? QStringLiteral("TOTAL A COBRAR") : QStringLiteral("TOTAL ESTIMADO"), dinero(total)}, cuerpo);
        zona->addWidget(resumen);
    };
    pintarResumen(preparada.previa);
    QPointer<QWidget> pc(cuerpo);
    // A new concept previews again; the summary follows the last answer while the dialog is open.
    auto turno = std::make_shared<int>(0);
    ContratosController *control = &control_;
    // The connection's context is the body, so the handler stops with the dialog.
    connect(retencion, &AppDropdownField::changed, cuerpo, [&, retencion, control, g, pc, turno, pintarResumen](const QVariant &v) {
        retencion->setValue(v);
        const QString c = v.toString();
        // An empty choice becomes no concept, which goes to the preview and later to the approval
        // body.
        concepto = c.isEmpty() ? std::nullopt : std::optional<QString>(c);
        const int mio = ++*turno;
        // The preview runs in a separate coroutine that takes its inputs as copies. pc and turno
        // decide whether its answer is painted.
        [](ContratosController *control, QJsonObject g, std::optional<QString> concepto, QPointer<QWidget> pc, std::shared_ptr<int> turno, int mio,
           std::function<void(const std::optional<VistaPreviaCobro> &)> pintar) -> QCoro::Task<> {
            const std::optional<VistaPreviaCobro> p = co_await control->previsualizar(g, concepto);
            if (pc && *turno == mio)
                pintar(p);
        }(control, g, concepto, pc, turno, mio, pintarResumen);
    });
    // Cancel closes the modal with false and confirm with true; a button does nothing once the
    // body is gone.
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                          if (pc)
                                              AppModal::cerrar(pc, false);
                                      }});
    auto *si = AppButton::primary(QStringLiteral("Aprobar y facturar"), {.onPressed = [pc] {
                                      if (pc)
                                          AppModal::cerrar(pc, true);
                                  }});
    si->setObjectName(QStringLiteral("confirmarAprobar"));
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Aprobar generación"), cuerpo,
                                               {.actions = {cancelar, si}, .subtitle = texto(g, "codigo_contrato"), .width = 460});
    // Anything but an explicit true, such as cancelling or closing the dialog, stops before any
    // request.
    if (!yo || r != QVariant(true))
        co_return;
    // The request body is built from the last concept chosen in the dropdown.
    co_await yo->ejecutarAprobacion(g, ContratosController::cuerpoAprobacion(concepto));
}

QCoro::Task<> TabPendientes::ejecutarAprobacion(QJsonObject g, QJsonObject cuerpo)
{
    QPointer<TabPendientes> yo(this);
    // The id becomes 0 when the generation lacks id_generacion.
    const qint64 id = lectura::entero(g.value(QStringLiteral("id_generacion"))).value_or(0);
    // The charge key from cobro_documento::claveCobro for this generation and body is sent along
    // with the request.
    const ResultadoCobro r = co_await control_.aprobar(g, cuerpo, cobro_documento::claveCobro(this, id, cuerpo));
    if (!yo)
        co_return;
    // With the cash register closed, the user may open it. The same approval is then retried with
    // the same body; if the user declines, it ends here.
    if (r.requiereCaja) {
        if (co_await cobro_documento::abrirCajaParaReintentar(
                yo, yo->ambito_, r.mensaje.value_or(QStringLiteral("Debes abrir tu caja antes de aprobar esta generación. Ábrela para continuar.")))
            && yo)
            co_await yo->ejecutarAprobacion(g, cuerpo);
        co_return;
    }
    // Missing client data for electronic invoicing ends in a notice, using the server's message
    // when one came.
    if (r.clienteIncompleto) {
        co_await cotizaciones::avisar(yo, QStringLiteral("Faltan datos del cliente"), QString(),
                                      r.mensaje.value_or(QStringLiteral("Faltan datos de facturación electrónica del cliente.")));
        co_return;
    }
    // On success, the charge flow is concluded and the toast adds the sale code only when the
    // answer carries one.
    if (r.success) {
        cobro_documento::concluirCobro(yo);
        const QString venta = r.venta ? texto(*r.venta, "codigo_comercial") : QString();
        OrvaneToast::success(yo, QStringLiteral("Generación aprobada") + (venta.isEmpty() ? QString() : QStringLiteral(" · Venta ") + venta));
        co_return;
    }
    // A failure without a generated sale id is a plain error toast. With such an id, the period
    // had already been invoiced, and that sale's code is shown instead.
    if (r.idVentaGenerada.isUndefined() || r.idVentaGenerada.isNull()) {
        OrvaneToast::error(yo, r.mensaje.value_or(QStringLiteral("No se pudo aprobar la generación")));
        co_return;
    }
    co_await cobro_documento::avisarYaVendido(yo, QStringLiteral("Ya estaba facturada"), QStringLiteral("Este período ya se había facturado antes"),
                                              r.codigoVentaGenerada.toString());
}

QCoro::Task<> TabPendientes::descartar(QJsonObject g)
{
    // The dialog explains that the period will not be invoiced and asks for a reason.
    auto *cuerpo = new QWidget;
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(etiqueta(QStringLiteral("Este período NO se va a facturar. Cuenta por qué (el cliente canceló, se negoció una cortesía, un error del "
                                           "contrato...) — queda registrado para auditoría."),
                            AppTextStyle::body, &OrvaneColors::text2, cuerpo));
    auto *motivo = new AppTextField(QStringLiteral("MOTIVO"), QStringLiteral("Por qué se descarta este período"), cuerpo);
    motivo->setObjectName(QStringLiteral("motivoDescarte"));
    col->addWidget(motivo);
    QPointer<QWidget> pc(cuerpo);
    QPointer<AppTextField> pm(motivo);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                          if (pc)
                                              AppModal::cerrar(pc);
                                      }});
    // Confirming closes the modal with the trimmed reason as its result; cancelling closes it with
    // no value.
    auto *descartarB = AppButton::danger(QStringLiteral("Descartar"), {.onPressed = [pc, pm] {
                                             if (pc && pm)
                                                 AppModal::cerrar(pc, pm->text().trimmed());
                                         }});
    descartarB->setObjectName(QStringLiteral("confirmarDescartar"));
    // The button starts disabled and is enabled only while the reason holds non-blank text.
    descartarB->setEnabled(false);
    connect(motivo, &AppTextField::changed, descartarB, [descartarB](const QString &t) { descartarB->setEnabled(!t.trimmed().isEmpty()); });
    QPointer<TabPendientes> yo(this);
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Descartar generación"), cuerpo,
                                               {.actions = {cancelar, descartarB}, .subtitle = texto(g, "codigo_contrato"), .width = 440});
    // An empty reason, from cancelling or closing the dialog, stops here before any request.
    const QString razon = r.toString().trimmed();
    if (!yo || razon.isEmpty())
        co_return;
    // The trimmed reason goes to the controller, which returns the outcome and the toast text.
    const ContratosController::Aviso a = co_await yo->control_.descartar(g, razon);
    if (!yo)
        co_return;
    a.exito ? OrvaneToast::success(yo, a.texto) : OrvaneToast::error(yo, a.texto);
}
