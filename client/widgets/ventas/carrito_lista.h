#pragma once
// The lines of a cart on Qt's model/view: ModeloCarrito holds the lines, CarritoLineaTile paints
// each one as a card (kind mark, name, quantity × unit price, an edit and a remove button) and
// CarritoLista shows them and reports the two buttons. Only the row that changed is repainted, so
// a scan that adds a unit costs one row whatever the size of the cart. The point of sale uses it;
// the quotation, service-order and contract editors show their carts with it too.
//
//   ModeloCarrito *modelo = nuevoModeloCarrito(this);
//   auto *lista = new CarritoLista(modelo);
//   connect(lista, &CarritoLista::editar, this, [this](int fila) { abrirEditor(fila); });
//   connect(lista, &CarritoLista::quitar, this, [modelo](int fila) { modelo->quitar(fila); });
//   modelo->insertar(modelo->rowCount(), linea);  modelo->reemplazar(i, otra);   // each repaints its own row
//
// A document that may not change passes no actions (setAcciones(false)): the row looks the same
// and its buttons do nothing.
#include "models/linea_carrito.h"
#include "widgets/shared/app_table_model.h"
#include "widgets/shared/fila_pintada.h"

#include <QList>
#include <QListView>

// The cart's lines: the kit's row model over LineaCarrito (insert, replace and remove repaint only
// their row), one column whose cell is the line's name over its detail.
using ModeloCarrito = ModeloFilas<LineaCarrito>;
ModeloCarrito *nuevoModeloCarrito(QObject *parent = nullptr);

class CarritoLineaTile : public fila_pintada::Delegado {
    Q_OBJECT
public:
    static constexpr int kAlto = 64;          // the card
    static constexpr int kSeparacion = 8;     // between cards
    static constexpr int kBoton = 30;

    explicit CarritoLineaTile(QObject *parent = nullptr);
    void paint(QPainter *p, const QStyleOptionViewItem &opcion, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &opcion, const QModelIndex &index) const override;

    // The second line: "2 Unidad x $ 5.000"; a retail line starts with its own unit ("1/4 Kilogramo x $ 9.000").
    static QString textoDetalle(const LineaCarrito &linea);
    // The buttons of a row drawn in `fila` (the item's rectangle): edit, then remove.
    static QRect rectEditar(const QRect &fila);
    static QRect rectQuitar(const QRect &fila);
    // The card inside the item's rectangle.
    static QRect rectTarjeta(const QRect &fila);
};

class CarritoLista : public QListView {
    Q_OBJECT
public:
    explicit CarritoLista(ModeloCarrito *modelo, QWidget *parent = nullptr);
    ModeloCarrito *modelo() const { return modelo_; }
    // Whether the buttons act (a document that may not change: false).
    void setAcciones(bool activas) { acciones_ = activas; }
    // The buttons of row `fila`, in viewport coordinates (tests click them).
    QRect rectEditar(int fila) const;
    QRect rectQuitar(int fila) const;
    // A row's button under the pointer: "editar" or "quitar" (empty: none).
    QString botonBajoCursor(int fila) const { return fila == filaHover_ ? botonHover_ : QString(); }

signals:
    void editar(int fila);
    void quitar(int fila);

protected:
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    QString botonEn(const QPoint &p, int *fila) const;

    ModeloCarrito *modelo_;
    bool acciones_ = true;
    int filaHover_ = -1;
    QString botonHover_;
};
