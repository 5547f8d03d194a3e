#pragma once
// The purchase entry (section COMPRAS): a purchase received from a supplier. Left, the search
// console (the supplier and a product, each a type-ahead field that can also create one), the item
// editor of the product chosen (quantity, base cost, margin or new sale price, each recomputing the
// other, with the purchase IVA switch) and the cart; right, the charges panel (the supplier's
// invoice number, discount, freight, withholding at source with its rate, the totals) and
// "Continuar al pago", whose dialog chooses cash or credit, the receiving branch, the credit term
// and whether the cash left the user's open register, and registers the purchase.
//
// An unfinished purchase is kept in memory per business and user for the run: leaving the screen
// and coming back (also after signing out and in) finds it again; a registration clears it.
#include "services/intento_escritura.h"
#include "utils/calculo_compra.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <optional>
#include <utility>

class AmbitoRaiz;
class AppButton;
class AppSearchField;
class AppSwitch;
class AppTextField;
class ComprasBuscador;
class QLabel;
class QVBoxLayout;

class ComprasScreen : public QWidget {
    Q_OBJECT
public:
    explicit ComprasScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);
    ~ComprasScreen() override;

    // The unfinished purchases of the run, by "<id_negocio>-<id_usuario>".
    static QHash<QString, QJsonObject> &borradores();
    QString claveBorrador() const { return claveBorrador_; }

    // ---- the purchase ---------------------------------------------------------------------------------
    const QList<QJsonObject> &carrito() const { return carrito_; }
    const std::optional<QJsonObject> &proveedor() const { return proveedor_; }
    void elegirProveedor(const QJsonObject &proveedor);
    void quitarProveedor();
    // Every product a search has brought, one per id (a newer record replaces an older one).
    const QList<QJsonObject> &cacheProductos() const { return cache_; }
    void cachear(const QList<QJsonObject> &productos);

    // ---- the item editor ---------------------------------------------------------------------------------
    void iniciarEdicion(const QJsonObject &producto);
    // Opens a cart line in the editor. A line whose product no search of this visit has brought (a
    // line of a restored draft) has its product looked up first, by the line's name among the
    // active products; the editor opens when it is found.
    void editarItemCarrito(int indice);
    void agregarCarrito();
    void cerrarEditor();
    void eliminarItemCarrito(int indice);
    void setIvaEditor(bool conIva);
    bool editorAbierto() const { return producto_.has_value(); }
    std::optional<int> posicionEditada() const { return posicion_; }
    bool ivaEditor() const { return conIva_; }
    // "IVA 19%", with " · AL COSTO" for a product sold with the consumption tax.
    QString textoChipIva() const;

    // ---- charges and registration ---------------------------------------------------------------------
    calculo_compra::Totales totales() const;
    bool puedeContinuar() const;
    void setRetencion(bool aplica);
    bool retencion() const { return conRetencion_; }
    double porcentajeRetencion() const { return porcentaje_; }
    void setPorcentajeRetencion(double porcentaje);
    void setMetodoPago(const QString &metodo);
    QString metodoPago() const { return metodo_; }
    void setPagadaConCaja(bool conCaja) { conCaja_ = conCaja; }
    bool pagadaConCaja() const { return conCaja_; }
    void setSede(std::optional<qint64> sede) { sede_ = sede; }
    std::optional<qint64> sede() const { return sede_; }
    // The registration body at `ahora` (the due date of a credit purchase counts from it).
    QJsonObject solicitud(const QDateTime &ahora) const;

    QCoro::Task<> cambiarPorcentajeRetencion();
    // The payment dialog; "Confirmar operación" closes it and registers the purchase.
    QCoro::Task<> abrirModalPago();
    QCoro::Task<> guardarCompra();

    // The views, for tests and captures.
    ComprasBuscador *buscadorProveedor() const { return buscaProveedor_; }
    ComprasBuscador *buscadorProducto() const { return buscaProducto_; }
    AppTextField *campoFactura() const { return factura_; }
    AppTextField *campoDescuento() const { return descuento_; }
    AppTextField *campoFlete() const { return flete_; }
    AppTextField *campoDias() const { return dias_; }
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
    void dibujarCarrito();
    void dibujarPanel();
    void dibujarEditor();
    void recalcularDesdePrecio();
    void recalcularDesdeMargen();
    double costoParaMargen() const;
    void escribir(AppTextField *campo, const QString &texto);
    void guardarBorrador();
    void restaurarBorrador();
    void vaciar();
    void mensaje(const QString &texto, bool error);
    QCoro::Task<> nuevoProveedor();
    QCoro::Task<> nuevoProducto();
    QCoro::Task<> buscarYEditar(int indice);
    // The body to send now and its key: a retry of the same purchase (its data unchanged, only
    // the clock moved) sends the last attempt's body again, due date included, under its key.
    QJsonObject cuerpoDelIntento();

    AmbitoRaiz &ambito_;
    QString claveBorrador_;
    IntentoEscritura intento_;
    std::optional<std::pair<QJsonObject, QJsonObject>> enviada_;   // the data and body of the last attempt not known to be registered
    QList<QJsonObject> carrito_;
    std::optional<QJsonObject> proveedor_;
    QList<QJsonObject> cache_;
    std::optional<QJsonObject> producto_;
    std::optional<int> posicion_;
    bool conIva_ = true;
    double tasaCompra_ = 0.19, tasaVenta_ = 0.19;
    bool conInc_ = false;
    bool conRetencion_ = false;
    double porcentaje_ = 2.5;
    QString metodo_ = QStringLiteral("contado");
    bool conCaja_ = false;
    std::optional<qint64> sede_;
    bool escribiendo_ = false;

    ComprasBuscador *buscaProveedor_ = nullptr;
    ComprasBuscador *buscaProducto_ = nullptr;
    QWidget *editor_ = nullptr;
    QLabel *editorTitulo_ = nullptr, *editorNombre_ = nullptr, *chipIva_ = nullptr;
    AppSwitch *switchIva_ = nullptr;
    AppButton *botonLinea_ = nullptr;
    AppTextField *cantidad_ = nullptr, *costo_ = nullptr, *margen_ = nullptr, *precio_ = nullptr;
    QVBoxLayout *filasCarrito_ = nullptr;
    AppTextField *factura_ = nullptr, *descuento_ = nullptr, *flete_ = nullptr, *dias_ = nullptr;
    QLabel *subtotal_ = nullptr, *iva_ = nullptr, *descuentoFila_ = nullptr, *fleteFila_ = nullptr, *retencionFila_ = nullptr,
           *total_ = nullptr;
    AppSwitch *switchRetencion_ = nullptr;
    AppButton *chipTarifa_ = nullptr;
    AppButton *continuar_ = nullptr;
};
