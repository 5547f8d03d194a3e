/*
 * Draws the inventory list: a paged product table with two header figures, a row of branch chips
 * in a business with several branches, a movement-history dialog per product and a stock-transfer
 * dialog. The chosen branch lives only as the "id_sede" filter of the list's query.
 * paginaConStockDeSede strips that filter before asking for the page, then reads that branch's
 * stock for the page's products and leaves the result in the page body, either as an index by
 * product id ("stock_sede") or as a failure flag ("stock_sede_fallido"). stockDe, the STOCK cell
 * and the warning row read those two keys back. Chips, columns and the warning are redrawn
 * whenever the list or the branch holder changes.
 */
#include "screens/inventario_screen.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/sede_provider.h"
#include "services/producto_service.h"
#include "services/sede_service.h"
#include "theme/app_fonts.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_carga.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"
#include "utils/fechas.h"

namespace {
// An amount of a record (a JSON number or its text) in the money type; 0 when it is missing.
Dinero montoDe(const QJsonObject &registro, const char *clave)
{
    // A missing key gives an undefined value; whatever desdeJson cannot read falls back to a
    // default Dinero, which the callers treat as zero.
    return Dinero::desdeJson(registro.value(QLatin1String(clave))).value_or(Dinero());
}

// Name of the list in the ambit; listaEn and the constructor use the same one.
const QString kLista = QStringLiteral("inventario");
// Filter key that carries the chosen branch id as text; an empty value means all branches.
const QString kSede = QStringLiteral("id_sede");
// Page-body key for the branch stock index: product id as text mapped to that product's stock row.
const QString kStockSede = QStringLiteral("stock_sede");
// Page-body key set to true when the branch stock read failed.
const QString kStockSedeFallido = QStringLiteral("stock_sede_fallido");
// Threshold in percent: a margin of 15 or more is drawn green, anything lower red (14.9 is red).
const double kMargenSano = 15;

QFont fuenteCelda(int peso, qreal tam = 13.5)
{
    return AppType::fuente(QStringLiteral("Inter"), tam, peso);
}

// One page of the inventory and, with a branch chosen (the "id_sede" of the query, never sent
// with the page), the stock of the page's products in that branch, read after the page so both
// belong to the same load. A failed stock read is marked, never taken for zeros.
QCoro::Task<PaginaLista> paginaConStockDeSede(qint64 idNegocio, ConsultaLista consulta)
{
    const QString sede = consulta.filtro(kSede);
    consulta.setFiltro(kSede, QString());
    PaginaLista p = co_await ProductoService::listar(idNegocio, consulta);
    if (p.error || sede.isEmpty())
        co_return p;
    QList<qint64> ids;
    for (const QJsonObject &o : lectura::objetos(p.items))
        if (const auto id = lectura::entero(o.value(QStringLiteral("id_producto"))))
            ids << *id;
    // The branch text is turned into a number with toLongLong, so text that is not a number
    // becomes branch 0.
    const std::optional<QList<QJsonObject>> filas = co_await SedeService::fetchStockPorSede(idNegocio, sede.toLongLong(), ids);
    if (!filas) {
        p.cuerpo.insert(kStockSedeFallido, true);
        co_return p;
    }
    // Keys are QString::number(id), the same form stockDe builds when it looks a product up; a
    // later row with the same id replaces an earlier one.
    QJsonObject indice;
    for (const QJsonObject &f : *filas)
        if (const auto id = lectura::entero(f.value(QStringLiteral("id_producto"))))
            indice.insert(QString::number(*id), f);
    p.cuerpo.insert(kStockSede, indice);
    co_return p;
}

// The "estado" filter is set to empty so products are listed whatever their state.
ListaRemota<FichaProducto>::Config configLista()
{
    ConsultaLista c = ProductoService::consulta();
    c.setFiltro(QStringLiteral("estado"), QString());
    // Every keystroke searches.
    return {.fuente = &paginaConStockDeSede, .lector = &FichaProducto::leer, .consulta = c, .espera = std::chrono::milliseconds(0)};
}

// Builds one history row: a tinted circle with the movement's icon, then type, reference and date
// in a column, then the signed quantity and the cost on the right. Colour, icon and sign all come
// from aspectoMovimiento.
QWidget *filaMovimiento(const MovimientoKardex &m)
{
    const AspectoMovimiento a = aspectoMovimiento(m);
    auto *fila = new QWidget;
    fila->setObjectName(QStringLiteral("movimiento"));
    auto *h = new QHBoxLayout(fila);
    h->setContentsMargins(0, 10, 0, 10);
    h->setSpacing(12);

    auto *badge = new AppIconView(a.icono, 16, a.rol);
    badge->setCaja({34, 34});
    badge->setObjectName(QStringLiteral("icono"));
    // The tinted circle behind the icon.
    auto *fondo = new QWidget;
    // 34×34 with a 17px radius in the style below, so the tint fills a circle around the 34px icon
    // box.
    fondo->setFixedSize(34, 34);
    auto *capa = new QHBoxLayout(fondo);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->addWidget(badge);
    // The role colour at 12% opacity; its channels go into an rgba() style one by one so the alpha
    // is kept.
    const QColor tinte = conOpacidad(OrvaneColors::c().*a.rol, 0.12);
    fondo->setStyleSheet(QStringLiteral("background-color: rgba(%1,%2,%3,%4); border-radius: 17px;")
                             .arg(tinte.red()).arg(tinte.green()).arg(tinte.blue()).arg(tinte.alpha()));
    h->addWidget(fondo, 0, Qt::AlignVCenter);

    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    auto *tipo = AppType::etiqueta(m.tipo(), AppTextStyle::body);
    tipo->setFont(fuenteCelda(700));
    tipo->setObjectName(QStringLiteral("tipo"));
    auto *ref = AppType::etiqueta(m.referencia(), AppTextStyle::caption, &OrvaneColors::text3);
    ref->setObjectName(QStringLiteral("referencia"));
    ref->setWordWrap(true);
    // The date is formatted from the movement's fecha; the empty string is what the formatter is
    // given as its fallback.
    auto *fecha = AppType::etiqueta(fechas::textoFechaHora(QJsonValue(m.fecha()), QString()), AppTextStyle::caption,
                                    &OrvaneColors::text3);
    fecha->setObjectName(QStringLiteral("fecha"));
    col->addWidget(tipo);
    col->addWidget(ref);
    col->addWidget(fecha);
    h->addLayout(col, 1);

    auto *der = new QVBoxLayout;
    der->setSpacing(2);
    // A numeric quantity is printed in its shortest form (2.5 stays "2.5", 3.0 becomes "3"). A
    // string is shown as it is; any other JSON type leaves only the sign.
    const QJsonValue c = m.cantidad();
    QString textoCantidad;
    if (c.isDouble())
        textoCantidad = QString::number(c.toDouble(), 'g', QLocale::FloatingPointShortest);
    else if (c.isString())
        textoCantidad = c.toString();
    auto *cant = AppType::etiqueta(a.signo + QLatin1Char(' ') + textoCantidad, AppTextStyle::body, a.rol);
    cant->setFont(fuenteCelda(700, 14));
    cant->setObjectName(QStringLiteral("cantidad"));
    cant->setAlignment(Qt::AlignRight);
    auto *costo = AppType::etiqueta(moneda::formatoMoneda(m.costo()), AppTextStyle::caption, &OrvaneColors::text3);
    costo->setObjectName(QStringLiteral("costo"));
    costo->setAlignment(Qt::AlignRight);
    der->addWidget(cant);
    der->addWidget(costo);
    h->addLayout(der);
    return fila;
}

// Fills the history dialog's body once the answer arrives (the dialog may be gone by then); a failed
// read shows its failure and "Reintentar", which reads again.
QCoro::Task<> llenarHistorial(QPointer<QWidget> cuerpo, QPointer<AppCarga> carga, qint64 idProducto)
{
    // Only the loader is checked before the read; after the read both pointers are checked again,
    // because the dialog may have been closed while it ran.
    if (!carga)
        co_return;
    // Each call, the first one or a retry, puts the loader back into its loading state.
    carga->setEstado(EstadoCarga::cargando());
    const std::optional<QList<MovimientoKardex>> movs = co_await ProductoService::fetchHistorialProducto(idProducto);
    if (!cuerpo || !carga)
        co_return;
    if (movs) {
        auto *lista = new QWidget;
        auto *col = new QVBoxLayout(lista);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        // An empty history is still a success: the centred "Sin movimientos registrados" line
        // replaces the list.
        if (movs->isEmpty()) {
            auto *vacio = AppType::etiqueta(QStringLiteral("Sin movimientos registrados"), AppTextStyle::bodyMuted);
            vacio->setObjectName(QStringLiteral("sinMovimientos"));
            vacio->setAlignment(Qt::AlignCenter);
            vacio->setContentsMargins(0, 24, 0, 24);
            col->addWidget(vacio);
        } else {
            for (int i = 0; i < movs->size(); ++i) {
                // A 1px divider goes between rows only, never above the first one, so n movements
                // get n−1 dividers.
                if (i > 0) {
                    auto *div = new QFrame;
                    div->setFixedHeight(1);
                    div->setStyleSheet(QStringLiteral("background-color: %1;").arg(OrvaneColors::c().borderSubtle.name()));
                    col->addWidget(div);
                }
                col->addWidget(filaMovimiento(movs->at(i)));
            }
        }
        carga->setContenido(lista);
    }
    // Called whether the read succeeded or not: a failed read shows the loader's error and retry,
    // and the content set above is used only on success.
    carga->setEstado(EstadoCarga::de(movs));
    // Records on the body whether the history is loaded; updateGeometry then lets the dialog
    // resize to the new content.
    cuerpo->setProperty("cargado", movs.has_value());
    cuerpo->updateGeometry();
}

QString textoError(const ResultadoServicio &r)
{
    // Prefers a non-empty "error" string in the answer's data, then a non-empty "message" value,
    // and otherwise the fixed transfer-failure text.
    const QJsonValue err = r.data().value(QStringLiteral("error"));
    if (err.isString() && !err.toString().isEmpty())
        return err.toString();
    const QJsonValue msg = r.valor(QStringLiteral("message"));
    if (msg.isString() && !msg.toString().isEmpty())
        return msg.toString();
    return QStringLiteral("No se pudo trasladar");
}
}

// ---------------------------------------------------------------- pure rules

AspectoMovimiento aspectoMovimiento(const MovimientoKardex &m)
{
    // Neutral movements win over the sign check. Otherwise a positive movement gets the success
    // colour and "+", and everything else gets the danger colour and "-".
    if (m.neutro())
        return {&OrvaneColors::text3, QStringLiteral("arrows-left-right"), QStringLiteral("↔")};
    if (m.esPositivo())
        return {&OrvaneColors::success, QStringLiteral("arrow-down-left"), QStringLiteral("+")};
    return {&OrvaneColors::danger, QStringLiteral("arrow-up-right"), QStringLiteral("-")};
}

// The 9 data columns with their sort keys and widths; UNIDAD and VALOR TOTAL have no key. A
// multi-branch business gets a 10th untitled column, which celda fills with the row actions.
QList<AppTableColumn> InventarioScreen::columnas(bool multisede)
{
    QList<AppTableColumn> c = {
        {QStringLiteral("CÓDIGO"), QStringLiteral("codigo_comercial"), 12},
        {QStringLiteral("REF"), QStringLiteral("referencia"), 11},
        {QStringLiteral("DESCRIPCIÓN"), QStringLiteral("nombre"), 27},
        {QStringLiteral("COSTO"), QStringLiteral("ultimo_costo_neto"), 14},
        {QStringLiteral("STOCK"), QStringLiteral("stock_empaquetado"), 10},
        {QStringLiteral("UNIDAD"), QString(), 10},
        {QStringLiteral("VALOR TOTAL"), QString(), 14},
        {QStringLiteral("P. VENTA"), QStringLiteral("precio_venta"), 12},
        {QStringLiteral("MARGEN"), QStringLiteral("margen_real"), 10},
    };
    if (multisede)
        c.append({QString(), QString(), 6});
    return c;
}

double InventarioScreen::numeroDe(const QJsonValue &v)
{
    QString t;
    if (v.isDouble())
        return v.toDouble();
    if (v.isString())
        t = v.toString().trimmed();
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok ? d : 0;
}

QString InventarioScreen::textoMargen(double margen)
{
    // One decimal passed to the money formatter, followed by a percent sign.
    return moneda::formatearNumero(margen, 1, 1) + QLatin1Char('%');
}

bool InventarioScreen::margenSano(double margen)
{
    return margen >= kMargenSano;
}

double InventarioScreen::leerCantidad(const QString &texto)
{
    // Text that cannot be read as a quantity becomes 0, which enviarTraslado then rejects as not
    // greater than zero.
    return cantidad::parseCantidadOCero(texto);
}

std::optional<qint64> InventarioScreen::sedeElegida() const
{
    // Read from the live list's query. An empty filter means no branch; any other text goes
    // through toLongLong.
    const QString s = lista().consulta().filtro(kSede);
    return s.isEmpty() ? std::nullopt : std::optional<qint64>(s.toLongLong());
}

bool InventarioScreen::stockDeSedeFallido() const
{
    // Read from the state of the last load, so it follows the flag that paginaConStockDeSede put
    // in the page body.
    return lectura::esVerdadero(estadoLista().cuerpo.value(kStockSedeFallido));
}

// With no branch in the loaded query this is the product's own "stock_actual". With a branch it is
// the "stock_total" of that branch's row, and nullopt when the branch read failed, which the STOCK
// cell shows as "—".
std::optional<double> InventarioScreen::stockDe(const FichaProducto &p) const
{
    const EstadoLista<FichaProducto> &s = estadoLista();
    if (s.consulta.filtro(kSede).isEmpty())
        return numeroDe(p.json.value(QStringLiteral("stock_actual")));
    if (stockDeSedeFallido())
        return std::nullopt;
    const std::optional<qint64> id = p.idProducto();
    // Without a product id, or without a row in the index, this is an empty object, so the value
    // read below is undefined and numeroDe gives 0.
    const QJsonObject fila = id ? s.cuerpo.value(kStockSede).toObject().value(QString::number(*id)).toObject() : QJsonObject();
    // A product without a row in the branch has none there.
    return numeroDe(fila.value(QStringLiteral("stock_total")));
}

QString InventarioScreen::textoProductosEnStock() const
{
    const EstadoLista<FichaProducto> &s = estadoLista();
    // Both header figures show "—" until a load has answered, and after an error.
    if (s.error || !s.respondida)
        return QStringLiteral("—");
    // Uses the server's "productos_con_stock" figure when it is a number; otherwise the list's
    // total count.
    qint64 n = s.total;
    const QJsonValue v = s.stats.value(QStringLiteral("productos_con_stock"));
    if (v.isDouble())
        n = qint64(v.toDouble());
    return cantidad::conteo(n, QStringLiteral("producto"));
}

QString InventarioScreen::textoInversion() const
{
    const EstadoLista<FichaProducto> &s = estadoLista();
    if (s.error || !s.respondida)
        return QStringLiteral("—");
    // Uses the server's "inversion_costo" figure when it is a number. Otherwise it falls back to
    // summing "valor_total" over the rows on the current page only.
    const QJsonValue v = s.stats.value(QStringLiteral("inversion_costo"));
    if (v.isDouble())
        return moneda::formatoMoneda(lectura::dinero(v));
    Dinero suma;
    for (const FichaProducto &p : s.filas)
        suma += montoDe(p.json, "valor_total");
    return moneda::formatoMoneda(suma);
}

// ---------------------------------------------------------------- chip

ChipSede::ChipSede(const QString &texto, bool seleccionado, std::function<void()> alPulsar, QWidget *parent)
    : QWidget(parent), texto_(texto), seleccionado_(seleccionado), alPulsar_(std::move(alPulsar))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(texto);
}

QSize ChipSede::sizeHint() const
{
    // Measured in the same font that paintEvent draws with, bold when selected, so a selected chip
    // is wider; 28px is added around the text and the height is fixed at 32.
    const QFontMetrics fm(fuenteCelda(seleccionado_ ? 700 : 500, 13));
    return {fm.horizontalAdvance(texto_) + 28, 32};
}

void ChipSede::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1px border falls on whole pixels; a radius of half the height
    // gives the pill shape.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(seleccionado_ ? c.accent : c.border, 1));
    p.setBrush(seleccionado_ ? conOpacidad(c.accent, 0.12) : c.surface);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setFont(fuenteCelda(seleccionado_ ? 700 : 500, 13));
    p.setPen(seleccionado_ ? c.accent : c.text2);
    p.drawText(rect(), Qt::AlignCenter, texto_);
}

void ChipSede::mouseReleaseEvent(QMouseEvent *e)
{
    // Acts only when the left button is released inside the chip, so dragging off the chip cancels
    // the press.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && alPulsar_)
        alPulsar_();
}

void ChipSede::keyPressEvent(QKeyEvent *e)
{
    // Space, Return and Enter press a focused chip; other keys go on to QWidget.
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && alPulsar_)
        alPulsar_();
    else
        QWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------- screen

ListaRemota<FichaProducto> &InventarioScreen::listaEn(AmbitoRaiz &ambito)
{
    // The list is reached through the ambit under kLista, with the same config the constructor
    // passes.
    return ListaRemota<FichaProducto>::de(ambito, kLista, configLista());
}

// Starts with the single-branch columns; pintarSedes, called at the end, switches to the
// multi-branch set when the branch holder asks for it.
InventarioScreen::InventarioScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = QStringLiteral("Inventario"), .subtitulo = QStringLiteral("Stock actual y valorización del inventario"),
                                .busqueda = QStringLiteral("Buscar por nombre o referencia..."), .iconoVacio = QStringLiteral("package"),
                                .textoVacio = QStringLiteral("No se encontraron productos"), .espera = std::chrono::milliseconds(0)},
                     .nombreLista = kLista,
                     .lista = configLista(),
                     .columnas = columnas(false)},
                    parent)
{
    setObjectName(QStringLiteral("inventarioScreen"));
    AppPageHeader *cabecera = pagina_->cabecera();
    kpiProductos_ = new AppKpiCard(QStringLiteral("Productos en stock"), QStringLiteral("—"), QStringLiteral("package"));
    kpiProductos_->setObjectName(QStringLiteral("kpiProductos"));
    kpiInversion_ = new AppKpiCard(QStringLiteral("Inversión al costo (sin IVA)"), QStringLiteral("—"), QStringLiteral("coins"), 250);
    kpiInversion_->setObjectName(QStringLiteral("kpiInversion"));
    cabecera->addKpi(kpiProductos_);
    cabecera->addKpi(kpiInversion_);
    pagina_->buscador()->setObjectName(QStringLiteral("buscarInventario"));
    pagina_->paginador()->setObjectName(QStringLiteral("paginadorInventario"));
    pagina_->tabla()->setObjectName(QStringLiteral("tablaInventario"));

    // The branch filter, only in a multi-branch business.
    filaSedes_ = new QWidget(this);
    filaSedes_->setObjectName(QStringLiteral("filtroSedes"));
    auto *hs = new QHBoxLayout(filaSedes_);
    hs->setContentsMargins(0, 0, 0, 0);
    hs->setSpacing(8);
    hs->addWidget(new AppIconView(QStringLiteral("storefront"), 16, &OrvaneColors::text3));
    hs->addWidget(AppType::etiqueta(QStringLiteral("SEDE:"), AppTextStyle::caption, &OrvaneColors::text3));
    chips_ = new QHBoxLayout;
    chips_->setSpacing(8);
    hs->addLayout(chips_);
    hs->addStretch(1);
    // Placed above the table body; pintarSedes shows or hides it and refills the chips.
    pagina_->agregarSobreCuerpo(filaSedes_);
    // A failed read of the branch's stock: said, with its retry, instead of zeros.
    avisoStock_ = new QWidget(this);
    avisoStock_->setObjectName(QStringLiteral("avisoStockSede"));
    auto *ha = new QHBoxLayout(avisoStock_);
    ha->setContentsMargins(0, 0, 0, 0);
    ha->setSpacing(8);
    ha->addWidget(new AppIconView(QStringLiteral("warning-circle"), 16, &OrvaneColors::danger));
    ha->addWidget(AppType::etiqueta(QStringLiteral("No se pudo leer el stock de la sede: la columna STOCK no se muestra."),
                                    AppTextStyle::body, &OrvaneColors::danger),
                  1);
    // Retrying reloads the whole list, which reads the branch stock again through
    // paginaConStockDeSede.
    auto *reintentar = AppButton::secondary(QStringLiteral("Reintentar"), {.icono = QStringLiteral("arrow-clockwise"), .onPressed = [this] {
                                                lista().reintentar();
                                            }, .small = true});
    reintentar->setObjectName(QStringLiteral("reintentarStockSede"));
    ha->addWidget(reintentar);
    // Hidden until a load reports a failed stock read; the alCambiar handler below sets its
    // visibility from each new state.
    avisoStock_->hide();
    pagina_->agregarSobreCuerpo(avisoStock_);

    setLector({.celda = [this](const FichaProducto &p, int c) { return celda(p, c); },
               .id = [](const FichaProducto &p) {
                   // Row id "inventario_<id>", or just "inventario_" when the product has no id.
                   return QStringLiteral("inventario_") + (p.idProducto() ? QString::number(*p.idProducto()) : QString());
               },
               .pulsable = [](const FichaProducto &) { return true; },
               .acciones = [this](const FichaProducto &p) { return acciones(p); }});
    alPulsarFila([this](const FichaProducto &p) { verHistorial(p); });
    // Runs on every list state change, so both figures and the warning always follow the latest
    // load.
    alCambiar([this](const EstadoLista<FichaProducto> &) {
        kpiProductos_->setValue(textoProductosEnStock());
        kpiInversion_->setValue(textoInversion());
        avisoStock_->setVisible(stockDeSedeFallido());
    });
    // The branches (and so the filter and the transfer column) follow the branch holder.
    connect(&ambito_.sede(), &NotificadorBase::changed, this, [this] {
        const std::optional<qint64> sede = sedeElegida();
        // A chosen branch that the holder no longer lists is dropped, which also reloads the list
        // without a branch filter.
        if (sede && !ambito_.sede().state().sedePorId(QJsonValue(*sede)))
            elegirSede(std::nullopt);
        pintarSedes();
    });
    pintarSedes();
    // Started only after the lector, the handlers and the chips are all in place.
    iniciar();
}

bool InventarioScreen::multisede() const
{
    return esMultisede(ambito_.sede().state());
}

void InventarioScreen::elegirSede(std::optional<qint64> sede)
{
    // The current page stays.
    ConsultaLista c = lista().consulta();
    // Only the branch filter changes. The reload after it is needed because the stock for the new
    // branch is fetched only as part of a load.
    c.setFiltro(kSede, sede ? QString::number(*sede) : QString());
    lista().setConsulta(c);
    pintarSedes();
    lista().reintentar();
}

AppCelda InventarioScreen::celda(const FichaProducto &p, int columna) const
{
    // Columns follow the order in columnas; any index past MARGEN is the actions column.
    const QJsonObject &j = p.json;
    switch (columna) {
    case 0:
        return AppCelda::leyenda(p.codigoComercial().value_or(QStringLiteral("-"))).llamada(QStringLiteral("codigo"));
    case 1:
        return AppCelda::de(p.referencia().value_or(QStringLiteral("-")), 600).llamada(QStringLiteral("referencia"));
    case 2:
        return AppCelda::de(lectura::texto(j.value(QStringLiteral("nombre"))), 700).llamada(QStringLiteral("descripcion"));
    case 3:
        return AppCelda::de(moneda::formatoMoneda(montoDe(j, "costo_unitario").pesos()), 400, &OrvaneColors::text2)
            .llamada(QStringLiteral("costo"));
    case 4: {
        // An unknown stock (a failed branch read) is drawn as a muted "—" rather than as 0.
        const std::optional<double> stock = stockDe(p);
        return AppCelda::de(stock ? cantidad::formatearCantidad(*stock) : QStringLiteral("—"), 700, stock ? &OrvaneColors::text1 : &OrvaneColors::text3)
            .llamada(QStringLiteral("stock"));
    }
    case 5: {
        const QString unidad = lectura::texto(j.value(QStringLiteral("unidad_medida")));
        // A product without a unit is shown as "UND".
        return AppCelda::de(unidad.isEmpty() ? QStringLiteral("UND") : unidad, 400, &OrvaneColors::text2).llamada(QStringLiteral("unidad"));
    }
    case 6:
        return AppCelda::de(moneda::formatoMoneda(montoDe(j, "valor_total").pesos()), 700, &OrvaneColors::accent)
            .llamada(QStringLiteral("valorTotal"));
    case 7:
        return AppCelda::de(moneda::formatoMoneda(montoDe(j, "precio_venta").pesos()), 700, &OrvaneColors::success)
            .llamada(QStringLiteral("precioVenta"));
    case 8: {
        // A product with no cost shows a muted "—" badge that carries the no-cost help text
        // instead of a margin.
        if (FichaProducto::fromJson(j).sinCosto()) {
            AppCelda sin = AppCelda::insignia(QStringLiteral("—"), OrvaneColors::c().text3).llamada(QStringLiteral("margen"));
            sin.ayuda = FichaProducto::kAyudaSinCosto;
            return sin;
        }
        const double margen = numeroDe(j.value(QStringLiteral("margen")));
        return AppCelda::insignia(textoMargen(margen), margenSano(margen) ? OrvaneColors::c().success : OrvaneColors::c().danger)
            .llamada(QStringLiteral("margen"));
    }
    default:
        return AppCelda::acciones();
    }
}

AccionesFila InventarioScreen::acciones(const FichaProducto &p)
{
    // Returns no actions in a single-branch business, or when the user may not edit INVENTARIO.
    AccionesFila a;
    // Moving stock is an inventory edit: offered only to who may make one.
    if (!multisede() || !puede(QStringLiteral("INVENTARIO"), QStringLiteral("editar")))
        return a;
    // The action holds the screen through a QPointer, so a press after the screen is gone does
    // nothing; the product is copied into it.
    QPointer<InventarioScreen> yo(this);
    a.agregar({.nombre = QStringLiteral("trasladar"), .icono = QStringLiteral("arrows-left-right"), .color = &OrvaneColors::accent,
               .tooltip = QStringLiteral("Trasladar entre sedes"), .alPulsar = [yo, p] {
                   if (yo)
                       yo->abrirTraslado(p);
               }});
    return a;
}

// ---------------------------------------------------------------- history and transfer

QCoro::Task<> InventarioScreen::verHistorial(FichaProducto producto)
{
    // A product with no id opens no dialog.
    const std::optional<qint64> id = producto.idProducto();
    if (!id)
        co_return;
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("kardex"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *carga = new AppCarga({}, cuerpo);
    col->addWidget(carga);
    const QPointer<QWidget> pc(cuerpo);
    const QPointer<AppCarga> pcarga(carga);
    const qint64 idProducto = *id;
    // A retry runs the same fill again with the same guarded pointers.
    carga->setReintentar([pc, pcarga, idProducto] { llenarHistorial(pc, pcarga, idProducto); });
    // Started before the dialog is shown, without waiting for it, so the modal opens right away on
    // its loading state.
    llenarHistorial(pc, pcarga, idProducto);
    co_await AppModal::show(this, QStringLiteral("Kardex de inventario"), cuerpo, {.subtitle = producto.nombre(), .width = 560});
}

QCoro::Task<> InventarioScreen::abrirTraslado(FichaProducto producto)
{
    const QList<QJsonObject> activas = ambito_.sede().state().activas();
    const std::optional<qint64> idNegocio = ambito_.auth().idNegocio();
    const std::optional<qint64> idProducto = producto.idProducto();
    // A transfer needs at least 2 active branches, a business id and a product id; otherwise no
    // dialog opens.
    if (activas.size() < 2 || !idNegocio || !idProducto)
        co_return;
    // A user bound to a branch sends stock out of that branch (the server refuses any other).
    const std::optional<qint64> propia = puedeElegirSede(ambito_.auth().state()) ? std::nullopt : sedeUsuario(ambito_.auth().state());
    // Origin precedence: the user's own branch when they cannot pick a branch; else the branch
    // chosen in the filter; else the first active branch. For example, a free user filtering
    // branch 7 gets origin 7.
    const std::optional<qint64> sede = propia ? propia : sedeElegida();
    const std::optional<qint64> origen = sede ? sede : lectura::entero(activas.first().value(QStringLiteral("id_sede")));
    auto *form = new TrasladoStockForm(activas, origen);
    QPointer<TrasladoStockForm> pf(form);
    // Cancel closes the dialog with false; the pointer guards against a form that is already gone.
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pf] {
                                          if (pf)
                                              AppModal::cerrar(pf, false);
                                      }});
    cancelar->setObjectName(QStringLiteral("cancelarTraslado"));
    auto *trasladar = AppButton::primary(QStringLiteral("Trasladar"), {.icono = QStringLiteral("arrows-left-right")});
    trasladar->setObjectName(QStringLiteral("confirmarTraslado"));
    QPointer<AppButton> pb(trasladar);
    QPointer<InventarioScreen> yo(this);
    const qint64 negocio = *idNegocio, prod = *idProducto;
    // The ids are copied into the handler; the form and button are passed as QPointers so that
    // enviarTraslado can check they still exist.
    trasladar->setOnPressed([yo, pf, pb, negocio, prod] {
        if (yo)
            yo->enviarTraslado(pf, pb, negocio, prod);
    });
    co_await AppModal::show(this, QStringLiteral("Trasladar stock"), form,
                            {.actions = {cancelar, trasladar}, .subtitle = producto.nombre(), .width = 440});
}

QCoro::Task<> InventarioScreen::enviarTraslado(QPointer<TrasladoStockForm> form, QPointer<AppButton> boton, qint64 idNegocio,
                                               qint64 idProducto)
{
    // A form marked busy ignores further presses, so a second press while a transfer is being sent
    // does nothing.
    if (!form || !boton || form->ocupado())
        co_return;
    const double cant = leerCantidad(form->cantidadTexto());
    // Checks run in order, each stopping with its own warning: destination chosen, then origin
    // different from destination, then quantity. !(cant > 0) also turns away 0 and negative
    // amounts.
    if (!form->destino()) {
        OrvaneToast::warning(form, QStringLiteral("Elige la sede de destino."));
        co_return;
    }
    if (form->origen() && *form->destino() == *form->origen()) {
        OrvaneToast::warning(form, QStringLiteral("El origen y el destino deben ser sedes distintas."));
        co_return;
    }
    if (!(cant > 0)) {
        OrvaneToast::warning(form, QStringLiteral("Escribe una cantidad mayor que cero."));
        co_return;
    }
    if (!form->origen())
        co_return;
    TrasladoStock t;
    t.idNegocio = idNegocio;
    t.idProducto = idProducto;
    t.idSedeOrigen = *form->origen();
    t.idSedeDestino = *form->destino();
    t.cantidad = cant;
    t.tipoStock = form->tipoStock();
    t.motivo = form->motivo().trimmed();
    // The form is marked busy and the button is disabled before the request, and both are undone
    // below only on failure.
    form->setOcupado(true);
    boton->setText(QStringLiteral("Trasladando..."));
    boton->setEnabled(false);
    QPointer<InventarioScreen> yo(this);
    const QJsonObject cuerpo = t.toJson();
    // The request is sent with the key that the form's intento gives for this exact body.
    const ResultadoServicio r = co_await SedeService::trasladarStock(t, form->intento().clave(cuerpo));
    // Once the form is gone nothing else is touched. On success the dialog closes with true and
    // the list reloads, provided the screen still exists.
    if (!form)
        co_return;
    if (r.exito()) {
        OrvaneToast::success(form, QStringLiteral("Traslado registrado"));
        AppModal::cerrar(form, true);
        if (yo)
            yo->recargar();
        co_return;
    }
    // On failure the form becomes usable again and the server's error is shown on it.
    form->setOcupado(false);
    if (boton) {
        boton->setText(QStringLiteral("Trasladar"));
        boton->setEnabled(true);
    }
    OrvaneToast::error(form, textoError(r));
}

// ---------------------------------------------------------------- painting

void InventarioScreen::pintarSedes()
{
    const bool visible = multisede();
    filaSedes_->setVisible(visible);
    // The column set is replaced only when its size changes (9 against 10), so a repaint with the
    // same branch mode keeps the model's columns.
    if (modelo()->columnas().size() != columnas(visible).size())
        modelo()->setColumnas(columnas(visible));
    while (QLayoutItem *it = chips_->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            // Old chips are hidden at once and deleted later, so none is drawn while it waits for
            // deletion.
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    if (!visible)
        return;
    QPointer<InventarioScreen> yo(this);
    const std::optional<qint64> elegida = sedeElegida();
    // "Todas" is selected when there is no branch filter; pressing it clears the filter.
    auto *todas = new ChipSede(QStringLiteral("Todas"), !elegida, [yo] {
        if (yo)
            yo->elegirSede(std::nullopt);
    });
    todas->setObjectName(QStringLiteral("sedeTodas"));
    chips_->addWidget(todas);
    for (const QJsonObject &s : ambito_.sede().state().activas()) {
        const std::optional<qint64> id = lectura::entero(s.value(QStringLiteral("id_sede")));
        // Branches without a readable id get no chip.
        if (!id)
            continue;
        const qint64 sede = *id;
        // A chip is selected when its id equals the chosen branch; its object name is "sede_<id>".
        auto *chip = new ChipSede(lectura::texto(s.value(QStringLiteral("nombre"))), elegida == sede, [yo, sede] {
            if (yo)
                yo->elegirSede(sede);
        });
        chip->setObjectName(QStringLiteral("sede_%1").arg(sede));
        chips_->addWidget(chip);
    }
}

// ---------------------------------------------------------------- transfer form

TrasladoStockForm::TrasladoStockForm(QList<QJsonObject> sedes, std::optional<qint64> origen, QWidget *parent)
    : QWidget(parent), sedes_(std::move(sedes)), origen_(origen)
{
    setObjectName(QStringLiteral("trasladoStock"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    // The origin list offers every branch that has an id; the destination list is filled by
    // actualizarDestinos.
    OpcionesDropdown todas;
    for (const QJsonObject &s : sedes_)
        if (const auto id = lectura::entero(s.value(QStringLiteral("id_sede"))))
            todas.append({QVariant(*id), lectura::texto(s.value(QStringLiteral("nombre")))});

    cOrigen_ = new AppDropdownField(QStringLiteral("SEDE ORIGEN"), QStringLiteral("Selecciona..."), this);
    cOrigen_->setObjectName(QStringLiteral("sedeOrigen"));
    cOrigen_->setOptions(todas);
    cDestino_ = new AppDropdownField(QStringLiteral("SEDE DESTINO"), QStringLiteral("Selecciona..."), this);
    cDestino_->setObjectName(QStringLiteral("sedeDestino"));
    cTipo_ = new AppDropdownField(QStringLiteral("TIPO DE STOCK"), QStringLiteral("Selecciona..."), this);
    cTipo_->setObjectName(QStringLiteral("tipoStock"));
    cTipo_->setOptions({{QStringLiteral("empaquetado"), QStringLiteral("Empaquetado")}, {QStringLiteral("menudeo"), QStringLiteral("Menudeo")}});
    // Starts from the form's current stock type.
    cTipo_->setValue(tipo_);
    cCantidad_ = new AppTextField(QStringLiteral("CANTIDAD *"), QStringLiteral("0"), this);
    cCantidad_->setObjectName(QStringLiteral("cantidad"));
    cCantidad_->setKeyboardType(Qt::ImhFormattedNumbersOnly);
    // The quantity field of every document: a typed "." is the decimal comma (1.5 moves 1,5, never 15).
    cCantidad_->setInputFormatters({cantidad::CantidadInputFormatter{}});
    cMotivo_ = new AppTextField(QStringLiteral("MOTIVO"), QStringLiteral("Motivo del movimiento"), this);
    cMotivo_->setObjectName(QStringLiteral("motivo"));

    col->addWidget(cOrigen_);
    col->addWidget(cDestino_);
    col->addWidget(cTipo_);
    col->addWidget(cCantidad_);
    col->addWidget(cMotivo_);

    connect(cOrigen_, &AppDropdownField::changed, this, [this](const QVariant &v) { setOrigen(v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt); });
    connect(cDestino_, &AppDropdownField::changed, this, [this](const QVariant &v) { setDestino(v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt); });
    connect(cTipo_, &AppDropdownField::changed, this, [this](const QVariant &v) { setTipoStock(v.toString()); });
    // A preset origin is shown before the destination list is built, so that list already leaves
    // the origin out.
    if (origen_)
        cOrigen_->setValue(QVariant(*origen_));
    actualizarDestinos();
}

QString TrasladoStockForm::cantidadTexto() const
{
    return cCantidad_->text();
}

QString TrasladoStockForm::motivo() const
{
    return cMotivo_->text();
}

void TrasladoStockForm::setOrigen(std::optional<qint64> id)
{
    // The destination stays as it was, even when it is now the origin.
    origen_ = id;
    // Both stores the id and shows it in the dropdown, then rebuilds the destination options
    // without the new origin.
    cOrigen_->setValue(id ? QVariant(*id) : QVariant());
    actualizarDestinos();
}

void TrasladoStockForm::setDestino(std::optional<qint64> id)
{
    destino_ = id;
    cDestino_->setValue(id ? QVariant(*id) : QVariant());
}

void TrasladoStockForm::setTipoStock(const QString &tipo)
{
    tipo_ = tipo;
    cTipo_->setValue(tipo);
}

void TrasladoStockForm::actualizarDestinos()
{
    // Every branch with an id except the current origin; with no origin, all of them. The stored
    // destination is put back afterwards even when it was just removed from the options.
    OpcionesDropdown opciones;
    for (const QJsonObject &s : sedes_) {
        const auto id = lectura::entero(s.value(QStringLiteral("id_sede")));
        if (!id || (origen_ && *id == *origen_))
            continue;
        opciones.append({QVariant(*id), lectura::texto(s.value(QStringLiteral("nombre")))});
    }
    cDestino_->setOptions(opciones);
    cDestino_->setValue(destino_ ? QVariant(*destino_) : QVariant());
}
