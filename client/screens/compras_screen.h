#pragma once
// The purchase entry (section COMPRAS): a purchase received from a supplier. Left, the search
// console (the supplier and a product, each a type-ahead field that can also create one), the item
// editor of the product chosen (quantity, base cost, margin or new sale price, each recomputing the
// other, with the purchase IVA switch) and the cart; right, the charges panel (the supplier's
// invoice number, discount, freight, withholding at source with its rate, the totals) and
// "Continuar al pago", whose dialog chooses cash or credit, the receiving branch, the credit term
// and whether the cash left the user's open register, and registers the purchase.
//
// The purchase itself, its figures, its reads and its registration are the controller's
// (providers/compras_controller.h); this view draws it and forwards what the user types.
#include "providers/compras_controller.h"

#include <QPointer>
#include <QWidget>
#include <QCoroTask>

class AmbitoRaiz;
class AppButton;
class AppSwitch;
class AppTextField;
class ComprasBuscador;
class QLabel;
class QVBoxLayout;

class ComprasScreen : public QWidget {
    Q_OBJECT
public:
    explicit ComprasScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // The purchase's state and everything it does short of drawing.
    ComprasController &controlador() const { return *c_; }

    QCoro::Task<> cambiarPorcentajeRetencion();
    // The payment dialog; "Confirmar operación" closes it and registers the purchase.
    QCoro::Task<> abrirModalPago();
    // Registers the purchase behind a progress dialog; the outcome is a toast.
    QCoro::Task<> guardarCompra();
    // Opens a cart line in the item editor (its product looked up first when needed).
    QCoro::Task<> editarItemCarrito(int indice);

    // The views, for tests and captures.
    ComprasBuscador *buscadorProveedor() const { return buscaProveedor_; }
    ComprasBuscador *buscadorProducto() const { return buscaProducto_; }
    AppTextField *campoFactura() const { return factura_; }
    AppTextField *campoDescuento() const { return descuento_; }
    AppTextField *campoFlete() const { return flete_; }
    AppTextField *campoCantidad() const { return cantidad_; }
    AppTextField *campoCosto() const { return costo_; }
    AppTextField *campoMargen() const { return margen_; }
    AppTextField *campoPrecio() const { return precio_; }
    AppButton *botonContinuar() const { return continuar_; }
    QString textoTotal() const;

signals:
    // The purchase was registered (its code) and the screen emptied.
    void compraRegistrada(const QString &codigo);
    // Anything of the purchase changed (the panel was drawn again).
    void actualizado();

private:
    QWidget *construirConsola();
    QWidget *construirEditor();
    QWidget *construirPanel();
    void dibujarProveedor();
    void dibujarCarrito();
    void dibujarPanel();
    void dibujarEditor();
    // What the user types in `campo` goes to the controller through `poner`.
    void seguir(AppTextField *campo, void (ComprasController::*poner)(const QString &));
    // Writes a field's text when it differs, without taking it as the user's input.
    void escribir(AppTextField *campo, const QString &texto);
    void mensaje(const QString &texto, bool error);
    // The toast of a read that did not open what it was asked for.
    void avisarLectura(ComprasController::Lectura r, const QString &noEncontrado);
    QCoro::Task<> nuevoProveedor();
    QCoro::Task<> nuevoProducto();

    AmbitoRaiz &ambito_;
    ComprasController *c_;
    bool escribiendo_ = false;

    ComprasBuscador *buscaProveedor_ = nullptr;
    ComprasBuscador *buscaProducto_ = nullptr;
    QWidget *editor_ = nullptr;
    QLabel *editorTitulo_ = nullptr, *editorNombre_ = nullptr, *chipIva_ = nullptr;
    AppSwitch *switchIva_ = nullptr;
    AppButton *botonLinea_ = nullptr;
    AppTextField *cantidad_ = nullptr, *costo_ = nullptr, *margen_ = nullptr, *precio_ = nullptr;
    QVBoxLayout *filasCarrito_ = nullptr;
    AppTextField *factura_ = nullptr, *descuento_ = nullptr, *flete_ = nullptr;
    QLabel *subtotal_ = nullptr, *iva_ = nullptr, *descuentoFila_ = nullptr, *fleteFila_ = nullptr, *retencionFila_ = nullptr,
           *total_ = nullptr;
    AppSwitch *switchRetencion_ = nullptr;
    AppButton *chipTarifa_ = nullptr;
    AppButton *continuar_ = nullptr;
};
