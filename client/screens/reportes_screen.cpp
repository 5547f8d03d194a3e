/*
 * The reports page. It paints a fixed catalogue of report definitions as cards under their group
 * headings, keeping only the reports the business mode lets through. A tap asks for filters in a
 * modal when the report uses a period or branches, then loads the report (whole, or its first page
 * when a paged route applies) under a loading veil and pushes a ReporteViewerScreen. The report's
 * drill kind and grouping decide what a row tap opens. Alongside, it loads the cash panel and the
 * business name and logo that go on exported documents, and emits cargado and identidadLista when
 * these finish.
 */
#include "screens/reportes_screen.h"

#include "common/secciones.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "providers/logo_negocio_provider.h"
#include "providers/sede_provider.h"
#include "screens/reporte_viewer_screen.h"
#include "screens/tarjeta_tocable.h"
#include "services/caja_service.h"
#include "services/negocio_service.h"
#include "services/reporte_service.h"
#include "services/usuario_service.h"
#include "theme/app_fonts.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "widgets/caja/caja_panel.h"
#include "widgets/dialogos/certificado_retencion_modal.h"
#include "widgets/dialogos/cuentas_contables_modal.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_date_field.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/lienzo_desplazable.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/texto_enlaces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using Drill = ReporteDef::Drill;
using Fecha = std::optional<QDate>;

// Keeps only the day of a moment, since the services take dates; no moment gives no day.
Fecha dia(const std::optional<QDateTime> &t) { return t ? Fecha(t->date()) : std::nullopt; }

// Builds text from UTF-8 literals, so accented labels such as "Por día" and "Ítem" come out whole.
QString s(const char *t) { return QString::fromUtf8(t); }

// One card of the catalogue: icon tile, title and description; the border takes the accent while
// the pointer is over it.
class TarjetaReporte : public TarjetaTocable {
public:
    // The width is fixed at 280, and the tap callback goes to TarjetaTocable; pintarCatalogo sets
    // the height later, once every card is measured.
    TarjetaReporte(const ReporteDef &def, std::function<void()> alTocar, QWidget *padre) : TarjetaTocable(std::move(alTocar), padre)
    {
        setObjectName(QStringLiteral("tarjetaReporte"));
        setAccessibleName(def.titulo);
        setFixedWidth(280);
        auto *fila = new QHBoxLayout(this);
        fila->setContentsMargins(14, 14, 14, 14);
        fila->setSpacing(12);
        icono_ = new QLabel(this);
        icono_->setFixedSize(40, 40);
        icono_->setAlignment(Qt::AlignCenter);
        fila->addWidget(icono_, 0, Qt::AlignTop);
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        // Title and description read whole: a long title ("Retenciones practicadas" at the
        // largest text) goes on to a second line, and the description takes the lines it needs.
        auto *titulo = AppType::etiqueta(def.titulo, AppTextStyle::title, &OrvaneColors::text1, this);
        titulo->setObjectName(QStringLiteral("tituloTarjeta"));
        titulo->setWordWrap(true);
        auto *desc = AppType::etiqueta(def.descripcion, AppTextStyle::caption, &OrvaneColors::text3, this);
        desc->setObjectName(QStringLiteral("descripcionTarjeta"));
        desc->setWordWrap(true);
        col->addWidget(titulo);
        col->addWidget(desc);
        col->addStretch(1);
        fila->addLayout(col, 1);
        // The icon name is copied because the theme callback keeps running after the definition it
        // came from is gone.
        const QString nombreIcono = def.icono;
        // Repaints the icon and its soft tile in the current theme's accent, then repaints the
        // card so the border takes the new colours.
        alCambiarTema(this, [this, nombreIcono] {
            icono_->setPixmap(pixmapIcono(nombreIcono, EstiloIcono::regular, 20, OrvaneColors::c().accent));
            icono_->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(OrvaneColors::c().accentSoft.name()));
            update();
        });
    }

protected:
    // The box is inset 1.5 px so the 1 px border is not clipped at the edge. While hovered, an
    // accent shadow at alpha 28 of 255 is drawn first, 1 px wider on each side and 2 px lower, and
    // the border turns accent.
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF caja = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        if (encima()) {
            QColor sombra = c.accent;
            sombra.setAlpha(28);
            p.setPen(Qt::NoPen);
            p.setBrush(sombra);
            p.drawRoundedRect(caja.adjusted(-1, 0, 1, 2), 14, 14);
        }
        p.setPen(QPen(encima() ? c.accent : c.border, 1));
        p.setBrush(c.surface);
        p.drawRoundedRect(caja, 14, 14);
    }

private:
    QLabel *icono_;
};

// The loading veil: 15 % black over the whole screen with a centred loader; it takes the clicks.
class Velo : public QWidget {
public:
    // Starts hidden; setCargando shows it, sizes it and raises it.
    explicit Velo(QWidget *padre) : QWidget(padre)
    {
        setObjectName(QStringLiteral("veloReportes"));
        auto *l = new QVBoxLayout(this);
        l->addWidget(new AppLoader(24, {}, this), 0, Qt::AlignCenter);
        hide();
    }

protected:
    // Alpha 38 of 255 gives the 15 % black.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 38)); }
    // Accepting the press keeps it from reaching the widgets under the veil while a load runs.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
};

// Key and label pairs. The first key, "periodo", is the grouping used when the filters name none
// (agrupacionDe).
Agrupaciones agrupacionesVentas()
{
    return {{s("periodo"), s("Por día")},
            {s("producto"), s("Por ítem")},
            {s("rama"), s("Por rama (producto / servicio)")},
            {s("cliente"), s("Por cliente")},
            {s("metodo"), s("Por método de pago")},
            {s("vendedor"), s("Por vendedor")},
            {s("sede"), s("Por sede")},
            {s("general"), s("General (todas las operaciones)")}};
}
}

// Returns the chosen grouping, else the first listed, else empty. Ventas opened without the dialog
// gives "periodo"; an inventory report, with no groupings, gives "".
QString ReporteDef::agrupacionDe(const FiltrosReporte &f) const
{
    if (f.agrupar)
        return *f.agrupar;
    return agrupaciones.isEmpty() ? QString() : agrupaciones.first().first;
}

// Built on the first call only, as a function-local static, so every caller shares one list and
// its loaders.
const QList<GrupoReportes> &ReportesScreen::catalogo()
{
    using F = FiltrosReporte;
    static const QList<GrupoReportes> c = [] {
        // Caja's loader reads the period, the branch and the cashier from the filters. It has no
        // groupings, so agrupacionDe gives "" and a row tap opens the cash session.
        ReporteDef caja{s("Movimientos de caja"), s("Por fecha y cajero (compensa a cero)"), s("cash-register"), true, true, true, {},
                        Drill::caja, {}, [](qint64 n, const F &f) {
                            return ReporteService::caja(n, dia(f.inicio), dia(f.fin), f.idSede, f.idUsuario);
                        }};
        ReporteDef ventas{s("Ventas"), s("Elige el rango y cómo agrupar; toca una fila para ver el detalle"), s("chart-line-up"), true, false,
                          true, agrupacionesVentas(), Drill::ventas, {}, {}};
        // The loader captures a copy of the definition, taken after it is built, so agrupacionDe
        // can read its groupings. A reference would point at a local that dies when this builder
        // returns.
        ventas.cargar = [d = ventas](qint64 n, const F &f) {
            return ReporteService::ventas(n, d.agrupacionDe(f), dia(f.inicio), dia(f.fin), f.idSede);
        };
        // Only the "general" grouping, one row per operation, goes through the paged route. Every
        // other grouping returns empty, and abrirReporte then loads it whole through cargar.
        ventas.paginada = [d = ventas](qint64 n, const F &f) {
            return d.agrupacionDe(f) == s("general") ? ReporteService::Rutas::ventas(n, d.agrupacionDe(f), dia(f.inicio), dia(f.fin), f.idSede)
                                                     : QString();
        };
        ReporteDef compras{s("Compras"), s("Elige el rango y cómo agrupar; toca una fila para ver el detalle"), s("shopping-bag"), true, false,
                           true,
                           {{s("periodo"), s("Por día")}, {s("proveedor"), s("Por proveedor")}, {s("sede"), s("Por sede")},
                            {s("general"), s("General (todas las operaciones)")}},
                           Drill::compras, s("COMPRAS"), {}};
        // Same capture as ventas: the copy carries the four groupings of compras for agrupacionDe.
        compras.cargar = [d = compras](qint64 n, const F &f) {
            return ReporteService::compras(n, d.agrupacionDe(f), dia(f.inicio), dia(f.fin), f.idSede);
        };
        // Inventory reports share one shape: no period, no row action, module "INVENTARIO", and a
        // loader that sends the branch and the captured type string.
        const auto inventario = [](const char *titulo, const char *desc, const char *icono, const char *tipo) {
            return ReporteDef{s(titulo), s(desc), s(icono), false, false, true, {}, Drill::ninguno, s("INVENTARIO"),
                              [t = s(tipo)](qint64 n, const F &f) { return ReporteService::inventario(n, f.idSede, t); }};
        };
        // No branch filter here, so the dialog shows only the period and the grouping; "general"
        // comes first and is the default.
        ReporteDef retenciones{s("Retenciones"), s("Retención en la fuente + ReteIVA + ReteICA, en un solo reporte"), s("percent"), true,
                               false, false,
                               {{s("general"), s("Detalle (una fila por retención)")},
                                {s("tipo"), s("Por tipo (fuente / IVA / ICA)")},
                                {s("tercero"), s("Por tercero")}},
                               Drill::ninguno, {}, {}};
        retenciones.cargar = [d = retenciones](qint64 n, const F &f) {
            return ReporteService::retenciones(n, d.agrupacionDe(f), dia(f.inicio), dia(f.fin));
        };
        ReporteDef soporte{s("Documentos soporte"), s("Arriendo, honorarios y servicios pagados a quien no factura"), s("file-text"), true,
                           false, false,
                           {{s("general"), s("General (todos los documentos)")}, {s("proveedor"), s("Por proveedor")},
                            {s("tipo"), s("Por tipo de gasto")}},
                           Drill::ninguno, {}, {}};
        soporte.cargar = [d = soporte](qint64 n, const F &f) {
            return ReporteService::documentosSoporte(n, d.agrupacionDe(f), dia(f.inicio), dia(f.fin));
        };
        // The row tap opens a supplier certificate only under "proveedor", because accionDeFila
        // gives no action for "general".
        ReporteDef practicadas{s("Retenciones practicadas"), s("Las que tu negocio les hizo a proveedores; por proveedor abre su certificado"),
                               s("seal-check"), true, false, false,
                               {{s("general"), s("General (una fila por documento)")},
                                {s("proveedor"), s("Por proveedor (toca uno para su certificado)")}},
                               Drill::certificadoProveedor, {}, {}};
        practicadas.cargar = [d = practicadas](qint64 n, const F &f) {
            return ReporteService::retencionesPracticadas(n, d.agrupacionDe(f), dia(f.inicio), dia(f.fin));
        };
        // Reports with an empty module, such as Cuentas por cobrar and the accounting ones, stay
        // in every mode. Libro auxiliar always has a paged route; Comprobante de diario has none.
        return QList<GrupoReportes>{
            {s("CAJA"), {caja}},
            {s("VENTAS"), {ventas}},
            {s("COMPRAS E INVENTARIO"),
             {compras, inventario("Valorización de inventario", "Stock × costo = valor invertido", "coins", "valorizacion"),
              inventario("Productos con bajo stock", "Existencias por agotarse", "warning", "bajo_stock"),
              inventario("Kardex de inventario", "Entradas y salidas por ajustes", "arrows-down-up", "kardex")}},
            {s("CARTERA E IMPUESTOS"),
             {{s("Cuentas por cobrar"), s("Saldos pendientes de clientes"), s("hand-coins"), false, false, false, {}, Drill::ninguno, {},
               [](qint64 n, const F &) { return ReporteService::cartera(n, s("cxc")); }},
              {s("Cuentas por pagar"), s("Saldos pendientes a proveedores"), s("wallet"), false, false, false, {}, Drill::ninguno,
               s("CUENTAS_POR_PAGAR"), [](qint64 n, const F &) { return ReporteService::cartera(n, s("cxp")); }},
              {s("Resumen de IVA"), s("IVA generado vs. descontable, e impuesto al consumo"), s("receipt"), true, false, false, {},
               Drill::ninguno, {}, [](qint64 n, const F &f) { return ReporteService::impuestos(n, dia(f.inicio), dia(f.fin)); }},
              retenciones, soporte, practicadas}},
            {s("CONTABILIDAD"),
             {{s("Libro auxiliar"), s("Cada movimiento en Débito/Crédito por cuenta PUC, para tu contador"), s("book-open"), true, false,
               false, {}, Drill::ninguno, {},
               [](qint64 n, const F &f) { return ReporteService::libroAuxiliar(n, dia(f.inicio), dia(f.fin)); },
               [](qint64 n, const F &f) { return ReporteService::Rutas::contabilidad(s("libro-auxiliar"), n, dia(f.inicio), dia(f.fin)); }},
              {s("Comprobante de diario"), s("Lo mismo, consolidado por día y cuenta — listo para importar"), s("notebook"), true, false,
               false, {}, Drill::ninguno, {},
               [](qint64 n, const F &f) { return ReporteService::comprobanteDiario(n, dia(f.inicio), dia(f.fin)); }}}}};
    }();
    return c;
}

// Keeps a report when its module is empty or is among the sections visible in the mode, and drops
// a group left with no reports. A mode without COMPRAS and INVENTARIO loses the whole "COMPRAS E
// INVENTARIO" group.
QList<GrupoReportes> ReportesScreen::catalogoDelModo(const QString &modo)
{
    const QStringList &visibles = secciones::delModo(modo);
    QList<GrupoReportes> r;
    for (const GrupoReportes &g : catalogo()) {
        GrupoReportes h{g.titulo, {}};
        for (const ReporteDef &d : g.reportes)
            if (d.modulo.isEmpty() || visibles.contains(d.modulo))
                h.reportes << d;
        if (!h.reportes.isEmpty())
            r << h;
    }
    return r;
}

// Drops the "sede" grouping unless the report is shown for several branches: Ventas on a single
// branch offers 7 of its 8 groupings.
Agrupaciones ReportesScreen::opcionesAgrupar(const ReporteDef &def, bool multisede)
{
    Agrupaciones r;
    for (const auto &a : def.agrupaciones)
        if (multisede || a.first != QStringLiteral("sede"))
            r << a;
    return r;
}

// The subtitle depends only on whether COMPRAS is visible in the mode.
QString ReportesScreen::subtituloDelModo(const QString &modo)
{
    return secciones::delModo(modo).contains(QStringLiteral("COMPRAS")) ? s("Caja, ventas, compras, inventario, cartera e impuestos")
                                                                         : s("Caja, ventas, cartera, impuestos y contabilidad");
}

// Picks the row field that names the tapped group, then reads its value for the detail query.
// Ventas grouped by producto use id_servicio when tipo_item is "servicio" and id_producto
// otherwise. Any grouping not listed, including periodo, uses "dia". Other drill kinds have no
// key.
std::optional<QPair<QString, QString>> ReportesScreen::claveDetalle(Drill drill, const QString &agrupar, const QJsonObject &fila)
{
    QString clave;
    if (drill == Drill::ventas) {
        if (agrupar == QStringLiteral("producto"))
            clave = fila.value(QStringLiteral("tipo_item")).toString() == QStringLiteral("servicio") ? s("id_servicio") : s("id_producto");
        else if (agrupar == QStringLiteral("cliente"))
            clave = s("id_cliente");
        else if (agrupar == QStringLiteral("metodo"))
            clave = s("metodo");
        else if (agrupar == QStringLiteral("vendedor"))
            clave = s("id_usuario");
        else if (agrupar == QStringLiteral("sede"))
            clave = s("id_sede");
        else
            clave = s("dia");
    } else if (drill == Drill::compras) {
        clave = agrupar == QStringLiteral("proveedor") ? s("id_proveedor") : agrupar == QStringLiteral("sede") ? s("id_sede") : s("dia");
    } else {
        return std::nullopt;
    }
    const QJsonValue v = fila.value(clave);
    if (v.isNull() || v.isUndefined())
        return std::nullopt;
    // A number becomes its integer text (42.0 gives "42") and a string stays as it is. A null or
    // missing value, or one that reads as empty text, means no detail.
    const QString texto = v.isDouble() ? QString::number(v.toInteger()) : v.toString();
    if (texto.isEmpty())
        return std::nullopt;
    return QPair<QString, QString>{clave, texto};
}

// Gives "Name · NIT 900123" or just "Name" when there is no NIT. An empty name gives empty, and
// cargarIdentidad then keeps its default label. toVariant lets a numeric NIT read as text.
QString ReportesScreen::etiquetaDeNegocio(const QJsonObject &negocio)
{
    const QString nombre = negocio.value(QStringLiteral("nombre_negocio")).toVariant().toString().trimmed();
    const QString nit = negocio.value(QStringLiteral("nit")).toVariant().toString().trimmed();
    if (nombre.isEmpty())
        return {};
    return nit.isEmpty() ? nombre : nombre + QStringLiteral(" · NIT ") + nit;
}

// Only admins get the chart-of-accounts button; with no business id it opens for id 0.
ReportesScreen::ReportesScreen(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("reportesScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const QString modo = ambito_.auth().modoNegocio();
    auto *cabecera = new AppPageHeader(QStringLiteral("Reportes"), subtituloDelModo(modo), this);
    if (ambito_.auth().esAdmin())
        cabecera->addAction(AppButton::secondary(QStringLiteral("Cuentas contables"),
                                                 {.icono = QStringLiteral("book-open"), .onPressedAsync = [this]() -> QCoro::Task<> {
                                                      co_await CuentasContablesModal::show(this, ambito_.auth().idNegocio().value_or(0));
                                                  }}));
    col->addWidget(cabecera);
    // A scrolling canvas holds the cash panel (at most 720 wide) and the grupos_ container, which
    // pintarCatalogo empties and fills again.
    auto [scroll, lienzo, colLienzo] = lienzoDesplazable(this, {28, 20, 28, 28});
    auto *panel = new CajaPanel(ambito_, lienzo);
    panel->setMaximumWidth(720);
    colLienzo->addWidget(panel);
    colLienzo->addSpacing(8);
    grupos_ = new QWidget(lienzo);
    new QVBoxLayout(grupos_);
    grupos_->layout()->setContentsMargins(0, 0, 0, 0);
    grupos_->layout()->setSpacing(0);
    colLienzo->addWidget(grupos_);
    colLienzo->addStretch(1);
    col->addWidget(scroll, 1);
    // The veil is built after the other children; setCargando still raises it each time it shows.
    velo_ = new Velo(this);
    pintarCatalogo();
    // A change in the session can change the business mode, so the catalogue is rebuilt.
    connect(&ambito_.auth(), &NotificadorBase::changed, this, [this] { pintarCatalogo(); });
    alCambiarTema(this, [this] { update(); });
    // Runs in the background; identidadLista tells when etiqueta_ and logo_ are settled.
    cargarIdentidad();
    // Deferred until the event loop runs again, after the constructor has returned, so connections
    // made right after construction receive cargado.
    QTimer::singleShot(0, this, [this] { cargar(); });
}

void ReportesScreen::pintarCatalogo()
{
    // Each widget is deleted along with its layout item, so cards and headings from an earlier
    // mode do not linger.
    auto *col = static_cast<QVBoxLayout *>(grupos_->layout());
    while (QLayoutItem *i = col->takeAt(0)) {
        delete i->widget();
        delete i;
    }
    QList<std::pair<FlujoLayout *, TarjetaReporte *>> todas;
    for (const GrupoReportes &g : catalogoDelModo(ambito_.auth().modoNegocio())) {
        auto *cab = new QWidget(grupos_);
        auto *fila = new QHBoxLayout(cab);
        fila->setContentsMargins(0, 12, 0, 10);
        fila->setSpacing(8);
        auto *barra = new QWidget(cab);
        barra->setFixedSize(3, 14);
        alCambiarTema(barra, [barra] { barra->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(OrvaneColors::c().accent.name())); });
        fila->addWidget(barra);
        auto *titulo = AppType::etiqueta(g.titulo, AppTextStyle::labelMuted, nullptr, cab);
        titulo->setObjectName(QStringLiteral("grupoReportes"));
        fila->addWidget(titulo);
        fila->addStretch(1);
        col->addWidget(cab);
        auto *tarjetas = new QWidget(grupos_);
        auto *flujo = new FlujoLayout(tarjetas, Qt::AlignLeft, 14, 14);
        for (const ReporteDef &d : g.reportes)
            todas << std::pair{flujo, new TarjetaReporte(d, [this, d] { abrirReporte(d); }, tarjetas)};
        col->addWidget(tarjetas);
        col->addSpacing(20);
    }
    // Every card as tall as the one that needs the most, so that the rows stay even; placed once
    // their height is known, so that each row has room for them.
    int alto = 0;
    for (const auto &[flujo, t] : todas)
        alto = std::max(alto, t->heightForWidth(t->width()));
    for (const auto &[flujo, t] : todas) {
        t->setFixedHeight(alto);
        flujo->addWidget(t);
    }
}

void ReportesScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), OrvaneColors::c().bg);
}

void ReportesScreen::resizeEvent(QResizeEvent *)
{
    // Keeps the veil covering the whole screen when it is shown at a new size.
    velo_->setGeometry(rect());
}

void ReportesScreen::setCargando(bool si)
{
    cargando_ = si;
    velo_->setGeometry(rect());
    velo_->setVisible(si);
    // Raising it puts it above any widget added since it was built.
    if (si)
        velo_->raise();
}

// Loads the cash state only when there is a business id, but emits cargado either way. The
// QPointer skips the signal if the screen was destroyed during the await.
QCoro::Task<> ReportesScreen::cargar()
{
    QPointer<ReportesScreen> yo(this);
    const std::optional<qint64> id = ambito_.auth().idNegocio();
    if (id)
        co_await ambito_.caja().cargar(*id);
    if (yo)
        emit yo->cargado();
}

// Each exit emits identidadLista if the screen still exists. The label and logo change only when
// the config has doc_usar_datos_negocio exactly true, the business loads, and its label is not
// empty. They then change together.
QCoro::Task<> ReportesScreen::cargarIdentidad()
{
    QPointer<ReportesScreen> yo(this);
    // A local reference to the scope, so no step after an await has to read a member of a screen
    // that may be gone.
    AmbitoRaiz &ambito = ambito_;
    const qint64 n = ambito.auth().idNegocio().value_or(0);
    // Captures yo by reference; it lives in the coroutine frame for as long as listo is called.
    const auto listo = [&yo] {
        if (yo)
            emit yo->identidadLista();
    };
    if (n <= 0) {
        listo();
        co_return;
    }
    const std::optional<QJsonObject> config = co_await NegocioService::fetchConfig(n);
    if (!yo || !config || config->value(QStringLiteral("doc_usar_datos_negocio")) != QJsonValue(true)) {
        listo();
        co_return;
    }
    const std::optional<QJsonObject> negocio = co_await NegocioService::fetchNegocio(n);
    if (!yo || !negocio) {
        listo();
        co_return;
    }
    // The logo is kept only together with a non-empty label, so a document never shows a logo next
    // to the default label.
    const std::optional<QByteArray> logo = co_await logoParaImprimir(ambito);
    if (!yo)
        co_return;
    if (const QString etiqueta = etiquetaDeNegocio(*negocio); !etiqueta.isEmpty()) {
        yo->etiqueta_ = etiqueta;
        yo->logo_ = logo;
    }
    listo();
}

// Takes the definition by value because the coroutine outlives the tap. Reports with neither a
// period nor several branches skip the dialog and load with empty filters.
QCoro::Task<> ReportesScreen::abrirReporte(ReporteDef def)
{
    QPointer<ReportesScreen> yo(this);
    AmbitoRaiz &ambito = ambito_;
    const qint64 n = ambito.auth().idNegocio().value_or(0);
    const bool multisede = def.porSede && esMultisede(ambito.sede().state());
    FiltrosReporte filtros;
    if (def.usaPeriodo || multisede) {
        FiltrosReporteBody::Opciones op{.usaPeriodo = def.usaPeriodo, .agrupaciones = opcionesAgrupar(def, multisede), .ahora = QDateTime::currentDateTime()};
        if (def.porCajero && ambito.auth().esAdmin()) {
            ConsultaLista q = UsuarioService::consulta(200);
            q.setFiltro(QStringLiteral("estado"), QStringLiteral("TODOS"));
            const PaginaLista p = co_await UsuarioService::listar(n, q);
            QList<QJsonObject> cuentas;
            for (const QJsonValue &v : p.items)
                cuentas << v.toObject();
            op.cajeros = cuentas;
        }
        if (multisede)
            op.sedes = ambito.sede().state().activas();
        // The user list was awaited, so the screen may be gone before the dialog opens.
        if (!yo)
            co_return;
        const std::optional<FiltrosReporte> elegido = co_await FiltrosReporteBody::seleccionar(this, def.titulo, op);
        // A cancelled dialog gives no filters and nothing loads.
        if (!yo || !elegido)
            co_return;
        filtros = *elegido;
    }
    yo->setCargando(true);
    // With a paged route, only page 1 of 500 rows (kFilasPorPagina) is read here; the viewer reads
    // the rest through the function passed below.
    const QString paginada = def.paginada ? def.paginada(n, filtros) : QString();
    const std::optional<ReporteData> r = paginada.isEmpty()
                                             ? co_await def.cargar(n, filtros)
                                             : co_await ReporteService::pagina(paginada, 1, ReporteViewerScreen::kFilasPorPagina);
    if (!yo)
        co_return;
    yo->setCargando(false);
    if (!r) {
        OrvaneToast::error(yo, QStringLiteral("No se pudo generar el reporte"));
        co_return;
    }
    // Caja reports hide "contado" and "diferencia" from exports and prints only; the viewer still
    // shows them.
    yo->mostrar(*r, yo->accionDeFila(def, filtros),
                def.drill == Drill::caja ? QSet<QString>{QStringLiteral("contado"), QStringLiteral("diferencia")} : QSet<QString>{},
                paginada.isEmpty() ? ReporteViewerScreen::CargaPagina()
                                   : [paginada](int pagina, int porPagina) { return ReporteService::pagina(paginada, pagina, porPagina); });
}

// Does nothing when the screen is not inside a Navegador. An empty paging function makes the
// viewer show the document as a single page.
void ReportesScreen::mostrar(const ReporteData &r, std::function<void(const QJsonObject &)> onRowTap, QSet<QString> ocultas,
                             std::function<QCoro::Task<std::optional<ReporteData>>(int pagina, int porPagina)> paginas)
{
    if (Navegador *nav = Navegador::de(this)) {
        auto *visor = new ReporteViewerScreen(r, etiqueta_, logo_, std::move(onRowTap), std::move(ocultas));
        visor->setPaginas(std::move(paginas));
        nav->push(visor);
    }
}

// The "general" and "rama" groupings have no row action whatever the drill kind, and neither does
// Drill::ninguno.
std::function<void(const QJsonObject &)> ReportesScreen::accionDeFila(const ReporteDef &def, const FiltrosReporte &f)
{
    const QString agrupar = def.agrupacionDe(f);
    if (agrupar == QStringLiteral("general") || agrupar == QStringLiteral("rama"))
        return {};
    const qint64 n = ambito_.auth().idNegocio().value_or(0);
    QPointer<ReportesScreen> yo(this);
    switch (def.drill) {
    case Drill::ninguno:
        return {};
    case Drill::caja:
        // Only rows with an id_caja_sesion above 0 open the session; yo is a QPointer because the
        // viewer can outlive this screen.
        return [yo](const QJsonObject &fila) {
            const qint64 id = fila.value(QStringLiteral("id_caja_sesion")).toInteger();
            if (yo && id > 0)
                yo->abrirDetalle([id] { return CajaService::detalle(id); }, QStringLiteral("No se pudo cargar el detalle de esa caja"));
        };
    case Drill::ventas:
    case Drill::compras: {
        const Drill drill = def.drill;
        // An empty grouping reads as "periodo", so claveDetalle picks "dia".
        const QString porDefecto = agrupar.isEmpty() ? QStringLiteral("periodo") : agrupar;
        // Captures the filters by value, so the detail uses the same period and branch as the
        // report the row came from.
        return [yo, n, f, drill, porDefecto](const QJsonObject &fila) {
            const auto clave = claveDetalle(drill, porDefecto, fila);
            if (!yo || !clave)
                return;
            // Grouped by branch, the key already names the branch.
            const std::optional<qint64> sede = porDefecto == QStringLiteral("sede") ? std::nullopt : f.idSede;
            const QString k = clave->first, valor = clave->second;
            yo->abrirDetalle(
                [=] {
                    return drill == Drill::ventas ? ReporteService::ventasDetalle(n, k, dia(f.inicio), dia(f.fin), sede, valor)
                                                  : ReporteService::comprasDetalle(n, k, dia(f.inicio), dia(f.fin), sede, valor);
                },
                QStringLiteral("No se pudo cargar el detalle"));
        };
    }
    case Drill::certificadoProveedor:
        return [yo, n, f](const QJsonObject &fila) {
            // Rows without a supplier id above 0 open nothing.
            const qint64 proveedor = fila.value(QStringLiteral("id_proveedor")).toInteger();
            if (yo && proveedor > 0)
                CertificadoRetencionModal::showProveedor(yo, dia(f.inicio), dia(f.fin), n, proveedor);
        };
    }
    return {};
}

// The veil covers this screen while the detail loads. The result is shown with no row action, no
// hidden columns and no paging.
QCoro::Task<> ReportesScreen::abrirDetalle(std::function<QCoro::Task<std::optional<ReporteData>>()> cargar, QString error)
{
    QPointer<ReportesScreen> yo(this);
    setCargando(true);
    const std::optional<ReporteData> r = co_await cargar();
    if (!yo)
        co_return;
    yo->setCargando(false);
    if (!r) {
        // The viewer covers this screen: the message goes where the user is.
        QWidget *donde = Navegador::de(yo) && Navegador::de(yo)->actual() ? Navegador::de(yo)->actual() : yo.data();
        OrvaneToast::error(donde, error);
        co_return;
    }
    yo->mostrar(*r, {}, {});
}

// ---------------------------------------------------------------------------------------------
// Filter dialog

FiltrosReporteBody::FiltrosReporteBody(Opciones op, QWidget *parent) : QWidget(parent), op_(std::move(op))
{
    setObjectName(QStringLiteral("filtrosReporte"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (op_.usaPeriodo) {
        // The period defaults to the 1st of the current month at 00:00 through the current moment:
        // on the 17th at 15:00, it runs from the 1st at midnight to the 17th at 15:00.
        f_.inicio = QDateTime(QDate(op_.ahora.date().year(), op_.ahora.date().month(), 1), QTime(0, 0));
        f_.fin = op_.ahora;
        auto *fila = new QHBoxLayout;
        fila->setSpacing(12);
        // The pointer to member lets one helper build and wire both date fields.
        const auto campo = [&](const QString &label, const QString &nombre, std::optional<QDateTime> FiltrosReporte::*destino) {
            auto *c = new AppDateField(label, this);
            c->setObjectName(nombre);
            c->setValue((f_.*destino)->date());
            // No day after today can be picked.
            c->setMaxDate(op_.ahora.date());
            connect(c, &AppDateField::changed, this, [this, c, destino](const QDate &d) {
                // A picked day becomes that day at 00:00; the loaders keep only the day through
                // dia(). An invalid date clears the field's value, which errorDe then reports.
                f_.*destino = d.isValid() ? std::optional<QDateTime>(QDateTime(d, QTime(0, 0))) : std::nullopt;
                c->setValue(d);
                // Any change clears an earlier error until Aplicar checks again.
                setError({});
            });
            fila->addWidget(c, 1);
        };
        campo(QStringLiteral("FECHA INICIO"), QStringLiteral("fechaInicio"), &FiltrosReporte::inicio);
        campo(QStringLiteral("FECHA FIN"), QStringLiteral("fechaFin"), &FiltrosReporte::fin);
        col->addLayout(fila);
    }
    const auto desplegable = [&](const QString &label, const QString &hint, const QString &nombre, const OpcionesDropdown &opciones,
                                 const QVariant &valor, std::function<void(const QVariant &)> alElegir) {
        // The gap goes only between fields, not above the first one.
        if (col->count() > 0)
            col->addSpacing(14);
        auto *d = new AppDropdownField(label, hint, this);
        d->setObjectName(nombre);
        d->setOptions(opciones);
        d->setValue(valor);
        // The choice is written back to the field before the filters are updated.
        connect(d, &AppDropdownField::changed, this, [d, alElegir](const QVariant &v) {
            d->setValue(v);
            alElegir(v);
        });
        col->addWidget(d);
    };
    if (!op_.agrupaciones.isEmpty()) {
        // Without a change, the filters carry the first grouping, the same default agrupacionDe
        // uses.
        f_.agrupar = op_.agrupaciones.first().first;
        OpcionesDropdown o;
        for (const auto &a : op_.agrupaciones)
            o.append({a.first, a.second});
        desplegable(QStringLiteral("AGRUPAR POR"), QStringLiteral("Selecciona..."), QStringLiteral("agrupar"), o, *f_.agrupar,
                    [this](const QVariant &v) { f_.agrupar = v.toString(); });
    }
    // "Todos" (0) stores nothing: every cashier, every branch.
    const auto porId = [](std::optional<qint64> &destino) {
        // Writes into the member of f_ given to porId. It captures it by reference, and f_ lives
        // as long as this body and its dropdowns.
        return [&destino](const QVariant &v) { destino = v.toLongLong() > 0 ? std::optional<qint64>(v.toLongLong()) : std::nullopt; };
    };
    if (op_.cajeros) {
        OpcionesDropdown o{{qint64(0), QStringLiteral("Todos los cajeros")}};
        for (const QJsonObject &u : *op_.cajeros) {
            QString nombre = u.value(QStringLiteral("nombre_completo")).toString();
            // The label falls back to the username, then to "-" when both are empty.
            if (nombre.isEmpty())
                nombre = u.value(QStringLiteral("username")).toString();
            o.append({u.value(QStringLiteral("id_usuario")).toInteger(), nombre.isEmpty() ? QStringLiteral("-") : nombre});
        }
        desplegable(QStringLiteral("CAJERO (opcional)"), QStringLiteral("Todos los cajeros"), QStringLiteral("cajero"), o, qint64(0),
                    porId(f_.idUsuario));
    }
    if (op_.sedes) {
        OpcionesDropdown o{{qint64(0), QStringLiteral("Todas las sedes")}};
        for (const QJsonObject &sd : *op_.sedes)
            o.append({sd.value(QStringLiteral("id_sede")).toInteger(), sd.value(QStringLiteral("nombre")).toString()});
        desplegable(QStringLiteral("SEDE (opcional)"), QStringLiteral("Todas las sedes"), QStringLiteral("sede"), o, qint64(0), porId(f_.idSede));
    }
    // Hidden until a failed Aplicar, so error() reads empty at first.
    error_ = AppType::etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::danger, this);
    error_->setObjectName(QStringLiteral("errorFiltros"));
    error_->setWordWrap(true);
    error_->hide();
    col->addSpacing(10);
    col->addWidget(error_);
    col->addSpacing(10);
    auto *botones = new QHBoxLayout;
    botones->setSpacing(10);
    // Cancelar closes without writing the filters, so seleccionar returns what salida_ held
    // before.
    botones->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), {.onPressed = [this] { AppModal::cerrar(this); }}, this), 1);
    auto *aplicarB = AppButton::primary(QStringLiteral("Aplicar"), {.icono = QStringLiteral("check"), .onPressed = [this] { aplicar(); }}, this);
    aplicarB->setObjectName(QStringLiteral("aplicarFiltros"));
    botones->addWidget(aplicarB, 1);
    col->addLayout(botones);
}

// Reports without a period never fail here. With one, both dates are needed and the start may not
// come after the end: a start on the 20th and an end on the 10th gives the second message.
QString FiltrosReporteBody::errorDe(bool usaPeriodo, const std::optional<QDateTime> &inicio, const std::optional<QDateTime> &fin)
{
    if (!usaPeriodo)
        return {};
    if (!inicio || !fin)
        return QStringLiteral("Selecciona ambas fechas");
    if (*inicio > *fin)
        return QStringLiteral("La fecha de inicio no puede ser posterior a la de fin");
    return {};
}

// Empty while the label is hidden, even if old text is still set on it.
QString FiltrosReporteBody::error() const
{
    return error_->isHidden() ? QString() : error_->text();
}

void FiltrosReporteBody::setError(const QString &texto)
{
    error_->setText(texto);
    error_->setVisible(!texto.isEmpty());
}

// Only valid filters are written to the shared output. The modal is closed with true only after
// that write.
void FiltrosReporteBody::aplicar()
{
    const QString e = errorDe(op_.usaPeriodo, f_.inicio, f_.fin);
    setError(e);
    if (!e.isEmpty())
        return;
    *salida_ = f_;
    AppModal::cerrar(this, true);
}

// The body is created with no parent; the modal takes it for as long as it is open.
QCoro::Task<std::optional<FiltrosReporte>> FiltrosReporteBody::seleccionar(QWidget *contexto, const QString &tituloReporte, Opciones op)
{
    const bool periodo = op.usaPeriodo;
    auto *cuerpo = new FiltrosReporteBody(std::move(op));
    // The dialog disposes of its body when it closes: the filters are kept apart from it.
    const auto salida = cuerpo->salida_;
    co_await AppModal::show(contexto, periodo ? QStringLiteral("Seleccionar período") : QStringLiteral("Filtros del reporte"), cuerpo,
                            {.subtitle = tituloReporte, .width = 480});
    // Returns the filters written by Aplicar, or the output's earlier value when the dialog was
    // closed another way.
    co_return *salida;
}
