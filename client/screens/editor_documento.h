#pragma once
// The pieces every document editor (quotation, contract, service order) is built from: the page
// (header, loading spinner, then the catalogue beside the editor's column), the column with its
// lines and its empty text, the read-only notice, the totals of the lines, the customer block, the
// shared line editor and the question before leaving with unsaved changes.
//
//   const editor_documento::Pagina p = editor_documento::armarPagina(this, titulo, subtitulo, salir, cerrar);
//   auto *columna = new editor_documento::ColumnaDocumento(QStringLiteral("CONTRATO"), this);
//   columna->agregarLineas(lista, QStringLiteral("Agrega productos..."));   // list or text, by the lines
//   columna->ponerJunto(p.fila, catalogo);
//   p.pila->setCurrentIndex(1);                                            // loaded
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
class QHBoxLayout;
class QStackedWidget;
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
    // The cart's lines, next in the fields' column, and under them `textoVacio` (named
    // `nombreVacio`): the list shows while it has lines, the text while it has none.
    void agregarLineas(CarritoLista *lista, const QString &textoVacio, const QString &nombreVacio = {});
    // Under the fields, at the foot.
    void agregarAlPie(QWidget *w);
    // A button of the foot, as tall as the editors' buttons.
    void agregarBoton(QWidget *boton);

private:
    void ajustarLineas();
    void mostrarFilaPendiente();

    QScrollArea *desplazable_;
    QWidget *zona_;
    QVBoxLayout *campos_;
    CarritoLista *lista_ = nullptr;
    QLabel *vacio_ = nullptr;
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

// The customer's place in an editor: the block of bloqueCliente, drawn again for each customer.
class ZonaCliente : public QWidget {
public:
    // `nota`: the line under the search field when there is no customer.
    ZonaCliente(AmbitoRaiz &ambito, const QString &nota, QWidget *parent = nullptr);
    // `alQuitar` empty: the customer may not be changed.
    void mostrar(const std::optional<QJsonObject> &cliente, std::function<void(const QJsonObject &)> alElegir, std::function<void()> alQuitar);
    // Something is shown, for `cliente`.
    bool muestra(const std::optional<QJsonObject> &cliente) const { return vista_ && mostrado_ == cliente; }

private:
    AmbitoRaiz &ambito_;
    QString nota_;
    QVBoxLayout *col_;
    QWidget *vista_ = nullptr;
    std::optional<QJsonObject> mostrado_;
};

// The page of an editor shown in place of its list: the header (with its back arrow when
// `confirmarSalir` is given: it answers whether the page may close, then `cerrar` runs), and under
// it a stack of the loading spinner (index 0) and the body (index 1), whose row `fila` takes the
// catalogue and the column.
struct Pagina {
    QStackedWidget *pila = nullptr;
    QHBoxLayout *fila = nullptr;
};
Pagina armarPagina(QWidget *pantalla, const QString &titulo, const QString &subtitulo, std::function<QCoro::Task<bool>()> confirmarSalir,
                   std::function<void()> cerrar, int tamCargando = 24);

// The notice atop a document that may no longer change: a lock and `texto` on the warning tone;
// the text is named `nombre`.
QWidget *avisoSoloLectura(const QString &texto, const QString &nombre, QWidget *padre);

// "¿Descartar cambios?" before leaving a document with unsaved changes; `documento` names it as
// a sentence starts ("Esta orden"). True when the user discards. The accepting button is named
// `nombreAceptar`.
QCoro::Task<bool> confirmarDescarte(QWidget *contexto, const QString &documento, const QString &nombreAceptar = QStringLiteral("aceptarPregunta"));
}
