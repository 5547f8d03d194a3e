#pragma once
// The pieces of list rows that a delegate paints (the point of sale's catalogue, the cart lines):
// the list view's set-up, the kind mark, the name over its detail line, and icons drawn from kept
// pixmaps. A row is painted on every scroll and every change, so what it needs is made once.
//
//   fila_pintada::prepararLista(this);                                  // in the view's constructor
//   fila_pintada::pintarMarca(*p, caja, "package", c.accent);
//   const qreal finNombre = fila_pintada::pintarTextos(*p, fila, x, ancho, nombre, detalle, 18);
//
// A delegate derived from fila_pintada::Delegado passes itself and the row to pintarTextos: a row
// whose name or detail was shortened shows them whole in its tooltip.
#include "theme/app_fonts.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QRectF>
#include <QString>
#include <QStyledItemDelegate>

class QListView;
class QPainter;

namespace fila_pintada {
// A delegate of painted rows that remembers which rows it last painted shortened, and shows their
// whole texts in the tooltip.
class Delegado : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent *e, QAbstractItemView *vista, const QStyleOptionViewItem &opcion, const QModelIndex &index) override;
    // What the row `fila` reads whole when its painted texts were shortened (empty: nothing was).
    void anotar(int fila, const QString &entero) const;
    QString recortada(int fila) const { return recortadas_.value(fila); }

private:
    mutable QHash<int, QString> recortadas_;
};

// The row's fonts at the current text scale (made again only when the scale changes).
const QFont &fuenteNombre();
const QFont &fuenteDetalle();
const QFont &fuenteCifra();      // a price at the right end
const QFont &fuenteInsignia();   // the text of a pill badge
// A row as high as its two text lines and `margen` above and below, at least `minimo`.
int altoFila(int minimo, int margen);
// A list of painted rows on a card: no frame, no selection, scrolled by pixels, no horizontal bar,
// hover followed, and an opaque background in the card's surface colour (a repaint of the rows
// never repaints the card under them).
void prepararLista(QListView *lista);
// An icon centred in `caja`, from a pixmap kept per name, style, size, colour and pixel ratio.
void pintarIcono(QPainter &p, const QRectF &caja, const QString &nombre, qreal tam, const QColor &color,
                 EstiloIcono estilo = EstiloIcono::regular);
// The kind of a row: a rounded square in the colour at 12 % with the icon in the colour.
void pintarMarca(QPainter &p, const QRectF &caja, const QString &icono, const QColor &color);
// The name (bold, one line) over the detail (caption, muted), centred on `fila`, both cut with an
// ellipsis to `ancho`; `reserva` keeps room after the name for a mark. The name's right edge. With a
// delegate, the row `indice` is noted as shortened or not.
qreal pintarTextos(QPainter &p, const QRectF &fila, qreal x, qreal ancho, const QString &nombre, const QString &detalle,
                   qreal reserva = 0, const Delegado *delegado = nullptr, int indice = -1);
// The top of the name line and its height, for a mark drawn after the name.
qreal arribaNombre(const QRectF &fila);
qreal altoNombre();
}
