/*
 * Builds the point of sale's catalogue list and the pager under it. `setPagina` stores a page of
 * entries and, for each row, works out a cached `Vista`: the stock and badge summary from
 * `FilaCatalogo::de`, the detail line and the formatted price. The delegate paints each row from
 * that cache. The list view tracks the hovered row and a press/release pair, and emits `elegida`
 * only for rows whose `RolBloqueada` is false. `PaginadorCompacto` shows the result count and
 * "page / pages", and asks for a neighbouring page through `paginaPedida`. Painting indexes
 * `vistas_` by row, so `setPagina` keeps `vistas_` the same length as `items_`.
 */
#include "widgets/ventas/catalogo_pos_vista.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "models/linea_carrito.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/fila_pintada.h"

namespace {
// Horizontal inset shared by the row contents, the row divider and the pager's side margins.
constexpr int kPadding = 14;
// Side of the square kind mark drawn at the left of each row.
constexpr int kMarca = 34;

using fila_pintada::fuenteInsignia;
const QFont &fuentePrecio() { return fila_pintada::fuenteCifra(); }

// A value counts as present unless it is missing or an explicit JSON null, so a null
// `stock_empaquetado` falls back to `stock_actual` below.
bool presente(const QJsonValue &v)
{
    return !v.isUndefined() && !v.isNull();
}

// A pill ending at `derecha`, vertically centred on `centroY`; returns its left edge.
qreal pintarInsignia(QPainter &p, qreal derecha, qreal centroY, const QString &texto, const QColor &color)
{
    const QFontMetricsF fm(fuenteInsignia());
    // The pill is the text advance plus 8 px on each side, and the font height plus 3 px above and
    // below; a radius of half the height gives fully round ends.
    const qreal ancho = fm.horizontalAdvance(texto) + 16, alto = fm.height() + 6;
    const QRectF r(derecha - ancho, centroY - alto / 2, ancho, alto);
    p.setPen(Qt::NoPen);
    // The fill is the text colour at 14% opacity, so the pill tints the row in the badge's own
    // colour.
    p.setBrush(conOpacidad(color, 0.14));
    p.drawRoundedRect(r, alto / 2, alto / 2);
    p.setFont(fuenteInsignia());
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, texto);
    // Returning the left edge lets the caller keep laying out leftwards from it, as `paint` does
    // with the price.
    return r.left();
}
}

// ---------------------------------------------------------------- FilaCatalogo

FilaCatalogo FilaCatalogo::de(const ItemCatalogo &e, bool negativoPermitido)
{
    FilaCatalogo f;
    f.servicio = e.esServicio();
    // Services carry no stock, so both stock fields stay at 0 for them.
    if (!f.servicio) {
        const QJsonValue emp = e.json.value(QStringLiteral("stock_empaquetado"));
        // For example, with `stock_empaquetado` null and `stock_actual` 5, `stockEmpaquetado`
        // becomes 5.
        f.stockEmpaquetado = leerNumero(presente(emp) ? emp : e.json.value(QStringLiteral("stock_actual")));
        f.stockMenudeo = leerNumero(e.json.value(QStringLiteral("stock_menudeo")));
    }
    // Written as `!(x > 0)`, so zero and negative counts both mean no stock. For example, packaged
    // 0 and retail -2 gives `sinStock`, and with `negativoPermitido` false the row is also
    // `bloqueada`.
    f.sinStock = !f.servicio && !(f.stockEmpaquetado > 0) && !(f.stockMenudeo > 0);
    f.bloqueada = f.sinStock && !negativoPermitido;
    f.fraccionable = !f.servicio && e.permiteMenudeo();
    f.soloPorOrden = f.servicio && e.requiereOrden();
    return f;
}

QString FilaCatalogo::detalle(const ItemCatalogo &e)
{
    if (e.esServicio())
        return QStringLiteral("COD: ") + e.codigoComercial().value_or(QStringLiteral("-")) + QStringLiteral("  ·  Servicio");
    // Passes `true` because only the stock numbers are needed here, not the blocking decision.
    const FilaCatalogo f = de(e, true);
    const QString ref = e.referencia().isEmpty() ? QStringLiteral("-") : e.referencia();
    // Packaged and retail counts are merged into units using the entry's units per package, then
    // formatted with its unit of measure.
    return QStringLiteral("REF: ") + ref + QStringLiteral(" | STOCK: ")
           + cantidad::formatearCantidadConUnidad(cantidad::stockEnUnidades(f.stockEmpaquetado, f.stockMenudeo, e.unidadesPorEmpaque()),
                                                 e.unidadMedida());
}

// ---------------------------------------------------------------- ModeloCatalogoPos

ModeloCatalogoPos::ModeloCatalogoPos(QObject *parent) : QAbstractListModel(parent) {}

void ModeloCatalogoPos::setPagina(QList<ItemCatalogo> items, bool negativoPermitido)
{
    // A full reset tells attached views that every row changed. `vistas_` is rebuilt between begin
    // and end, so no view reads `items_` and `vistas_` at different lengths.
    beginResetModel();
    items_ = std::move(items);
    negativo_ = negativoPermitido;
    vistas_.clear();
    // Each row's summary, detail text and price string are computed once per page, so repaints do
    // no JSON reading or money formatting.
    for (const ItemCatalogo &e : items_)
        vistas_.append({FilaCatalogo::de(e, negativo_), FilaCatalogo::detalle(e), moneda::formatoMoneda(e.precioVenta())});
    endResetModel();
}

int ModeloCatalogoPos::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant ModeloCatalogoPos::data(const QModelIndex &index, int role) const
{
    // Rows past the end of the page yield an empty variant rather than reading out of range.
    if (!index.isValid() || index.row() >= items_.size())
        return {};
    const ItemCatalogo &e = items_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return e.nombre();
    case Qt::AccessibleDescriptionRole:
        return FilaCatalogo::detalle(e);
    // `RolItem` exposes the raw JSON; `RolBloqueada` is what the list reads to refuse a choice and
    // to pick the cursor.
    case RolItem:
        return e.json;
    case RolBloqueada:
        return vistas_.at(index.row()).fila.bloqueada;
    default:
        return {};
    }
}

// ---------------------------------------------------------------- FilaCatalogoPos

FilaCatalogoPos::FilaCatalogoPos(QObject *parent) : fila_pintada::Delegado(parent) {}

QSize FilaCatalogoPos::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Fixed nominal width; the height comes from the shared row helper so every painted list uses
    // the same row metrics.
    return {300, fila_pintada::altoFila(58, 10)};
}

void FilaCatalogoPos::paint(QPainter *p, const QStyleOptionViewItem &opcion, const QModelIndex &index) const
{
    const OrvaneColors &c = OrvaneColors::c();
    const auto *modelo = qobject_cast<const ModeloCatalogoPos *>(index.model());
    const auto *lista = qobject_cast<const ListaCatalogoPos *>(opcion.widget);
    // Without the concrete model there is no cached `Vista` to paint from, so nothing is drawn. A
    // missing list only turns off the hover highlight.
    if (!modelo)
        return;
    const ItemCatalogo &e = modelo->items().at(index.row());
    const ModeloCatalogoPos::Vista &vista = modelo->vista(index.row());
    const FilaCatalogo &f = vista.fila;
    const QRectF r(opcion.rect);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    // Blocked rows never get the hover or focus highlight, matching the fact that they cannot be
    // chosen.
    const bool encima = lista && lista->filaBajoCursor() == index.row() && !f.bloqueada;
    const bool actual = (opcion.state & QStyle::State_HasFocus) && !f.bloqueada;
    if (encima || actual) {
        p->setPen(Qt::NoPen);
        // Focus wins over hover: the focused row gets an accent tint, a merely hovered one gets
        // the alternate surface.
        p->setBrush(actual ? conOpacidad(c.accent, 0.08) : c.surfaceAlt);
        p->drawRoundedRect(r.adjusted(4, 2, -4, -2), 10, 10);
    }
    p->setPen(QPen(c.borderSubtle, 1));
    // The divider is inset by the padding and shifted half a pixel so the 1 px line lands on a
    // pixel row.
    p->drawLine(QPointF(r.left() + kPadding, r.bottom() + 0.5), QPointF(r.right() - kPadding, r.bottom() + 0.5));
    // Opacity is set after the background and divider, so only the row's contents look dimmed.
    if (f.bloqueada)
        p->setOpacity(0.45);

    const QRectF marca(r.left() + kPadding, r.center().y() - kMarca / 2.0, kMarca, kMarca);
    fila_pintada::pintarMarca(*p, marca, f.servicio ? QStringLiteral("wrench") : QStringLiteral("package"), f.servicio ? c.info : c.accent);

    // Right end: the mark of the entry, then its price.
    qreal derecha = r.right() - kPadding;
    // The out-of-stock badge uses the warning colour when negative stock is allowed (the entry can
    // still be sold) and the danger colour when the row is blocked.
    if (f.sinStock) {
        derecha = pintarInsignia(*p, derecha, r.center().y(), QStringLiteral("SIN STOCK"),
                                 modelo->negativoPermitido() ? c.warning : c.danger);
    } else if (f.soloPorOrden) {
        derecha = pintarInsignia(*p, derecha, r.center().y(), QStringLiteral("SOLO POR ORDEN"), c.info);
    } else {
        // Rows that can be added show a 22 px plus icon at the right end instead of a badge.
        const QRectF mas(derecha - 22, r.center().y() - 11, 22, 22);
        fila_pintada::pintarIcono(*p, mas, QStringLiteral("plus-circle"), 21, c.accent);
        derecha = mas.left();
    }
    const QString &precio = vista.precio;
    const QFontMetricsF fmP(fuentePrecio());
    const qreal anchoPrecio = fmP.horizontalAdvance(precio);
    p->setFont(fuentePrecio());
    p->setPen(c.text1);
    p->drawText(QRectF(derecha - 12 - anchoPrecio, r.top(), anchoPrecio, r.height()), Qt::AlignRight | Qt::AlignVCenter, precio);
    // `derecha` steps past the price and a 12 px gap on each side. For example, `derecha` 500 with
    // a price 80 wide draws the price over 408–488 and leaves `derecha` at 396.
    derecha -= 12 + anchoPrecio + 12;

    // Name (and "1/X") over the detail.
    const qreal x = marca.right() + 12;
    // The text column keeps at least 40 px even when a long price crowds it.
    const qreal ancho = std::max<qreal>(40, derecha - x);
    const bool conFraccion = f.fraccionable && !f.bloqueada;
    // Reserves the "1/X" pill width (text advance plus 16 of padding plus a 6 px gap) so
    // `pintarTextos` leaves room after the name.
    const qreal anchoFraccion = conFraccion ? QFontMetricsF(fuenteInsignia()).horizontalAdvance(QStringLiteral("1/X")) + 22 : 0;
    const qreal finNombre = fila_pintada::pintarTextos(*p, r, x, ancho, e.nombre(), vista.detalle, anchoFraccion, this, index.row());
    // The pill ends at the reserved space's right edge and is centred on the name line, right
    // after where the name stopped.
    if (conFraccion)
        pintarInsignia(*p, finNombre + anchoFraccion, fila_pintada::arribaNombre(r) + fila_pintada::altoNombre() / 2,
                       QStringLiteral("1/X"), c.warning);
    // Restores the painter, undoing the dimming opacity, font and pen for the next row.
    p->restore();
}

// ---------------------------------------------------------------- ListaCatalogoPos

ListaCatalogoPos::ListaCatalogoPos(ModeloCatalogoPos *modelo, QWidget *parent) : QListView(parent), modelo_(modelo)
{
    setObjectName(QStringLiteral("catalogoLista"));
    setModel(modelo);
    // The delegate is parented to the list, so it is deleted with it.
    setItemDelegate(new FilaCatalogoPos(this));
    fila_pintada::prepararLista(this);
    setAccessibleName(QStringLiteral("Catálogo"));
}

void ListaCatalogoPos::elegir(const QModelIndex &i)
{
    // This is the single gate for mouse and keyboard choices: invalid or blocked rows emit
    // nothing.
    if (!i.isValid() || i.data(ModeloCatalogoPos::RolBloqueada).toBool())
        return;
    emit elegida(modelo_->items().at(i.row()));
}

// A press and a release on the same row choose it (a quick second click counts as another click,
// not as a double click that chooses nothing).
void ListaCatalogoPos::mousePressEvent(QMouseEvent *e)
{
    // A persistent index is invalidated if the model resets between press and release. Any
    // non-left press clears it, so that release cannot choose.
    presionada_ = e->button() == Qt::LeftButton ? QPersistentModelIndex(indexAt(e->position().toPoint())) : QPersistentModelIndex();
    QListView::mousePressEvent(e);
}

void ListaCatalogoPos::mouseReleaseEvent(QMouseEvent *e)
{
    // The base class runs first so selection and focus update before the choice is emitted.
    QListView::mouseReleaseEvent(e);
    const QModelIndex i = indexAt(e->position().toPoint());
    // The release must land on the row that was pressed. Dragging off it, or releasing after a
    // page change, chooses nothing.
    if (e->button() == Qt::LeftButton && i.isValid() && i == presionada_)
        elegir(i);
    presionada_ = QPersistentModelIndex();
}

void ListaCatalogoPos::mouseMoveEvent(QMouseEvent *e)
{
    const QModelIndex i = indexAt(e->position().toPoint());
    const int fila = i.isValid() ? i.row() : -1;
    // The cursor and the repaint change only when the hovered row changes, not on every mouse
    // move.
    if (fila != hover_) {
        hover_ = fila;
        const bool pulsable = i.isValid() && !i.data(ModeloCatalogoPos::RolBloqueada).toBool();
        viewport()->setCursor(pulsable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->update();
    }
    QListView::mouseMoveEvent(e);
}

void ListaCatalogoPos::leaveEvent(QEvent *e)
{
    // `-1` means no hovered row, so leaving the list clears the hover highlight.
    hover_ = -1;
    viewport()->update();
    QListView::leaveEvent(e);
}

void ListaCatalogoPos::keyPressEvent(QKeyEvent *e)
{
    // Enter or Return on a current row chooses it and consumes the key; other keys keep the list's
    // normal navigation.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        elegir(currentIndex());
        return;
    }
    QListView::keyPressEvent(e);
}

// ---------------------------------------------------------------- PaginadorCompacto

PaginadorCompacto::PaginadorCompacto(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("paginadorCatalogo"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(kPadding, 6, kPadding, 6);
    h->setSpacing(6);
    total_ = AppType::etiqueta(QString(), AppTextStyle::bodyMuted, nullptr, this);
    total_->setObjectName(QStringLiteral("totalCatalogo"));
    h->addWidget(total_);
    h->addStretch(1);
    // Each button emits `p_ + paso` read at tap time, so it always follows the page set by the
    // latest `setDatos`.
    const auto boton = [this](const QString &icono, const QString &tooltip, int paso) {
        return OrvanePressable::botonIcono({.icono = icono, .estilo = EstiloIcono::bold, .tam = 15, .color = &OrvaneColors::text1,
                                            .tooltip = tooltip, .tamMinimo = true, .onTap = [this, paso] { emit paginaPedida(p_ + paso); }},
                                           this);
    };
    anterior_ = boton(QStringLiteral("caret-left"), QStringLiteral("Página anterior"), -1);
    anterior_->setObjectName(QStringLiteral("paginaAnterior"));
    pagina_ = AppType::etiqueta(QString(), AppTextStyle::body, nullptr, this);
    pagina_->setObjectName(QStringLiteral("paginaCatalogo"));
    siguiente_ = boton(QStringLiteral("caret-right"), QStringLiteral("Página siguiente"), 1);
    siguiente_->setObjectName(QStringLiteral("paginaSiguiente"));
    h->addWidget(anterior_);
    h->addWidget(pagina_);
    h->addWidget(siguiente_);
}

void PaginadorCompacto::setDatos(int pagina, int totalPaginas, qint64 total)
{
    // Skips work when nothing changed. The `isValid` test makes the first call always apply, since
    // the `"total"` property does not exist until one is set.
    if (pagina == p_ && totalPaginas == P_ && total == total_->property("total").toLongLong() && total_->property("total").isValid())
        return;
    p_ = pagina;
    P_ = totalPaginas;
    // The total is kept as a dynamic property on its label, so the next call can compare against
    // it.
    total_->setProperty("total", total);
    total_->setText(cantidad::conteo(total, QStringLiteral("resultado")));
    pagina_->setText(QStringLiteral("%1 / %2").arg(pagina).arg(totalPaginas));
    // A disabled button ignores taps (no action) and looks muted.
    anterior_->setEnabled(pagina > 1);
    siguiente_->setEnabled(pagina < totalPaginas);
}

QString PaginadorCompacto::textoTotal() const { return total_->text(); }
QString PaginadorCompacto::textoPagina() const { return pagina_->text(); }
