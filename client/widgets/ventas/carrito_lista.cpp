/*
 * Paints the cart's lines and turns clicks on their two buttons into signals. `nuevoModeloCarrito`
 * builds a one-column model whose cell is the line's name over `textoDetalle`. CarritoLineaTile
 * paints each row straight from the LineaCarrito. Its static rectangle helpers place the edit and
 * remove buttons, and CarritoLista uses the same helpers to hit-test the pointer, so what is drawn
 * and what is clickable always agree. The list keeps the hovered row and button, and the delegate
 * reads them through `botonBajoCursor` to tint the button under the pointer.
 */
#include "widgets/ventas/carrito_lista.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "widgets/shared/fila_pintada.h"

namespace {
constexpr int kMargen = 12;
constexpr int kMarca = 36;
}

// ---------------------------------------------------------------- ModeloCarrito

ModeloCarrito *nuevoModeloCarrito(QObject *parent)
{
    return new ModeloCarrito({{QStringLiteral("LÍNEA"), QString(), 1}},
                             {.celda = [](const LineaCarrito &l, int) {
                                 return AppCelda::de(l.nombre(), 600).conDetalle(CarritoLineaTile::textoDetalle(l));
                             }},
                             parent);
}

// ---------------------------------------------------------------- CarritoLineaTile

CarritoLineaTile::CarritoLineaTile(QObject *parent) : fila_pintada::Delegado(parent) {}

// A retail line shows its unit only, because that unit already carries the fraction ("1/4
// Kilogramo x $ 9.000"). Other lines put the formatted quantity first ("2 Unidad x $ 5.000").
QString CarritoLineaTile::textoDetalle(const LineaCarrito &l)
{
    const QString precio = QStringLiteral(" x ") + moneda::formatoMoneda(l.precioUnitario());
    if (l.esMenudeo())
        return l.unidadMedida() + precio;
    return cantidad::formatearCantidad(l.cantidad()) + QLatin1Char(' ') + l.unidadMedida() + precio;
}

// The bottom 8 px (`kSeparacion`) of each item are left empty as the gap between cards.
QRect CarritoLineaTile::rectTarjeta(const QRect &fila)
{
    return fila.adjusted(0, 0, -1, -kSeparacion);
}

QRect CarritoLineaTile::rectQuitar(const QRect &fila)
{
    const QRect t = rectTarjeta(fila);
    // With the card's right edge at R, the button starts at R − 12 + 4 − 30 = R − 38 and ends at R
    // − 9, and it is centred vertically.
    return QRect(t.right() - kMargen + 4 - kBoton, t.center().y() - kBoton / 2, kBoton, kBoton);
}

QRect CarritoLineaTile::rectEditar(const QRect &fila)
{
    // The edit button sits 32 px to the left of the remove button: its 30 px width plus a 2 px
    // gap.
    return rectQuitar(fila).translated(-kBoton - 2, 0);
}

QSize CarritoLineaTile::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Only the height matters for layout: the card's height plus the 8 px gap below it.
    return {200, fila_pintada::altoFila(kAlto, kMargen) + kSeparacion};
}

void CarritoLineaTile::paint(QPainter *p, const QStyleOptionViewItem &opcion, const QModelIndex &index) const
{
    const OrvaneColors &c = OrvaneColors::c();
    // Rows of any model other than ModeloCarrito are left unpainted.
    const auto *modelo = dynamic_cast<const ModeloCarrito *>(index.model());
    if (!modelo)
        return;
    const LineaCarrito &l = modelo->fila(index.row());
    // Outside a CarritoLista there is no hover state, so neither button is tinted.
    const auto *lista = qobject_cast<const CarritoLista *>(opcion.widget);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    const QRectF tarjeta = QRectF(rectTarjeta(opcion.rect)).adjusted(0.5, 0.5, -0.5, -0.5);
    p->setPen(QPen(c.border, 1));
    p->setBrush(c.surface);
    p->drawRoundedRect(tarjeta, 12, 12);

    // The kind: a product in the accent colour, a service in the info colour.
    const bool servicio = l.esServicio();
    const QColor color = servicio ? c.info : c.accent;
    const QRectF marca(tarjeta.left() + kMargen, tarjeta.center().y() - kMarca / 2.0, kMarca, kMarca);
    fila_pintada::pintarMarca(*p, marca, servicio ? QStringLiteral("wrench") : QStringLiteral("package"), color);

    // The buttons.
    const QRect editar = rectEditar(opcion.rect), quitar = rectQuitar(opcion.rect);
    const QString hover = lista ? lista->botonBajoCursor(index.row()) : QString();
    // The tinted backdrop, at 12 % opacity, is drawn only under the pointer; the icon is always
    // drawn.
    const auto boton = [&](const QRect &r, const QString &icono, const QColor &col, bool encima) {
        if (encima) {
            p->setPen(Qt::NoPen);
            p->setBrush(conOpacidad(col, 0.12));
            p->drawRoundedRect(QRectF(r), 8, 8);
        }
        fila_pintada::pintarIcono(*p, QRectF(r), icono, 17, col);
    };
    boton(editar, QStringLiteral("pencil-simple"), c.text2, hover == QLatin1String("editar"));
    boton(quitar, QStringLiteral("trash"), c.danger, hover == QLatin1String("quitar"));

    // Name (and the retail mark) over the detail.
    const qreal x = marca.right() + 12;
    // The texts stop 8 px before the edit button, so a long name never runs under it.
    const qreal ancho = editar.left() - 8 - x;
    // A retail line reserves 18 px after its name; `pintarTextos` returns where the name ends, and
    // the scissors mark is drawn just after that point.
    const int marcaMenudeo = l.esMenudeo() ? 18 : 0;
    const qreal finNombre = fila_pintada::pintarTextos(*p, tarjeta, x, ancho, l.nombre(), textoDetalle(l), marcaMenudeo, this, index.row());
    if (l.esMenudeo()) {
        const QRectF caja(finNombre + 4, fila_pintada::arribaNombre(tarjeta), 14, fila_pintada::altoNombre());
        fila_pintada::pintarIcono(*p, caja, QStringLiteral("scissors"), 12, c.warning, EstiloIcono::bold);
    }
    p->restore();
}

// ---------------------------------------------------------------- CarritoLista

CarritoLista::CarritoLista(ModeloCarrito *modelo, QWidget *parent) : QListView(parent), modelo_(modelo)
{
    setObjectName(QStringLiteral("carritoLista"));
    setModel(modelo);
    setItemDelegate(new CarritoLineaTile(this));
    fila_pintada::prepararLista(this);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Carrito"));
    // A new line is in view as soon as it is painted.
    connect(modelo, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int, int ultima) {
        scrollTo(model()->index(ultima, 0));
    });
}

QRect CarritoLista::rectEditar(int fila) const
{
    return CarritoLineaTile::rectEditar(visualRect(model()->index(fila, 0)));
}

QRect CarritoLista::rectQuitar(int fila) const
{
    return CarritoLineaTile::rectQuitar(visualRect(model()->index(fila, 0)));
}

// Sets `*fila` to −1 off the rows. It returns empty for any point on a row that is not inside
// either button.
QString CarritoLista::botonEn(const QPoint &p, int *fila) const
{
    const QModelIndex i = indexAt(p);
    *fila = i.isValid() ? i.row() : -1;
    if (!i.isValid())
        return {};
    if (rectEditar(i.row()).contains(p))
        return QStringLiteral("editar");
    if (rectQuitar(i.row()).contains(p))
        return QStringLiteral("quitar");
    return {};
}

void CarritoLista::mouseMoveEvent(QMouseEvent *e)
{
    int fila = -1;
    const QString b = botonEn(e->position().toPoint(), &fila);
    // Repaints and resets the cursor only when the hovered row or button changes. The hand cursor
    // appears only when the buttons act.
    if (fila != filaHover_ || b != botonHover_) {
        filaHover_ = fila;
        botonHover_ = b;
        viewport()->setCursor(b.isEmpty() || !acciones_ ? Qt::ArrowCursor : Qt::PointingHandCursor);
        viewport()->update();
    }
    QListView::mouseMoveEvent(e);
}

// Clears the hover state, so no button stays tinted after the pointer leaves the list.
void CarritoLista::leaveEvent(QEvent *e)
{
    filaHover_ = -1;
    botonHover_.clear();
    viewport()->update();
    QListView::leaveEvent(e);
}

void CarritoLista::mouseReleaseEvent(QMouseEvent *e)
{
    int fila = -1;
    const QString b = botonEn(e->position().toPoint(), &fila);
    // A signal is emitted only for a left-button release on a row's button while actions are
    // enabled. The base class still receives every release.
    if (e->button() == Qt::LeftButton && acciones_ && fila >= 0) {
        if (b == QLatin1String("editar"))
            emit editar(fila);
        else if (b == QLatin1String("quitar"))
            emit quitar(fila);
    }
    QListView::mouseReleaseEvent(e);
}
