#pragma once
// The pieces every document editor (quotation, contract, service order) is built from: the
// editor's column beside its catalogue, the totals of its lines, the customer block and the shared
// line editor.
#include "models/linea_carrito.h"
#include "widgets/shared/app_card.h"
#include "widgets/ventas/carrito_lista.h"
#include "widgets/ventas/linea_documento_modal.h"

#include <functional>
#include <optional>

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <QCoroTask>

class AmbitoRaiz;

class QBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace editor_documento {

// The totals of a document editor's cart: "SUBTOTAL (sin IVA)", "IVA" and the large total under
// the caller's label ("Total ofertado", "Total pactado"). The total is never cut: on a row too
// narrow for it (a large text scale, a long amount) its figures get smaller, down to the title's size.
class TotalesDocumento : public QWidget {
public:
    TotalesDocumento(const QString &etiquetaTotal, const QString &nombreTotal, QWidget *parent = nullptr);
    void pintar(const QList<LineaCarrito> &lineas);
    QString textoTotal() const;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void ajustarTotal();

    QLabel *subtotal_, *iva_, *etiquetaTotal_, *total_;
};

// The column of a document editor (the quotation's offer, the contract's form): a card with its
// title over fields that scroll as one, and a foot that stays at the bottom (the totals, the
// buttons). The cart's lines sit among the fields as tall as their rows, so the column scrolls once
// and never inside the list; a line added is brought into view.
class ColumnaDocumento : public AppCard {
public:
    // The width of an editor's column beside its catalogue: this much with room to spare, never
    // less than the minimum (what its fields need at a large text).
    static constexpr int kAncho = 520;
    static constexpr int kAnchoMinimo = 420;

    ColumnaDocumento(const QString &titulo, QWidget *parent = nullptr);
    // The catalogue and then this column in `fila`: the catalogue takes the room, and the column
    // two parts of five of it within its widths, so it gives part of its width up on a narrow window.
    void ponerJunto(QBoxLayout *fila, QWidget *catalogo, int minimo = kAnchoMinimo, int maximo = kAncho);
    // The parent of the fields, and their column under the title.
    QWidget *zona() const { return zona_; }
    QVBoxLayout *campos() const { return campos_; }
    // The cart's lines, next in the fields' column.
    void agregarLineas(CarritoLista *lista);
    // Under the fields, at the foot.
    void agregarAlPie(QWidget *w);

private:
    void ajustarLineas();
    void mostrarFilaPendiente();

    QScrollArea *desplazable_;
    QWidget *zona_;
    QVBoxLayout *campos_;
    CarritoLista *lista_ = nullptr;
    int filaPendiente_ = -1;   // a line added that is not in view yet
};

// The shared line editor for `item` (a catalogue entry, or the line at `indice` when editing); the
// line it returns replaces that line or goes to the end of `modelo`. True when a line changed.
QCoro::Task<bool> editarLinea(QWidget *contexto, AmbitoRaiz &ambito, ModeloCarrito *modelo, QJsonObject item, std::optional<int> indice,
                              TextosLineaDocumento textos);

// The customer block of an editor: without a customer the type-ahead field and `nota` under it;
// with one, the accent card with its name and identification and, when `alQuitar` is given, the
// "Cambiar cliente" button. `alElegir` receives {id_cliente, nombre, identificacion}.
QWidget *bloqueCliente(AmbitoRaiz &ambito, const std::optional<QJsonObject> &cliente, const QString &nota,
                       std::function<void(const QJsonObject &)> alElegir, std::function<void()> alQuitar);
}
