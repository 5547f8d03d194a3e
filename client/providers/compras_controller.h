#pragma once
// The purchase being entered in "Registrar compra" and everything the screen does with it short of
// drawing: the supplier, the lines (a line is a map, see utils/calculo_compra.h), the item editor
// (the product chosen with its quantity, base cost, margin and sale price as typed, each of cost,
// price and margin recomputing the other, and the purchase IVA switch), the charges (the supplier's
// invoice number, discount, freight, the withholding at source with its rate), the totals in
// money, the payment (cash or credit with its term, from the user's register, the receiving
// branch), the reads it makes (a restored line's product, a supplier or product just created),
// each with its load state, and the registration with the purchase's IntentoEscritura. It touches
// no widget, so it is tested alone; the screen (screens/compras_screen.h) draws it and forwards
// what the user types.
//
// An unfinished purchase is kept in memory per business and user for the run: a controller made
// for the same user finds it again, and one that goes away keeps it; a registration clears it.
//
//   ComprasController c(ambito);
//   c.elegirProveedor(proveedor);  c.iniciarEdicion(producto);  c.setCostoEditor("10.000");  c.agregarCarrito();
//   c.setFactura("FV-1001");  c.setRetencion(true);
//   if (const auto aviso = c.aviso()) mostrar(*aviso); else { const ResultadoServicio r = co_await c.registrar(); }
#include "services/intento_escritura.h"
#include "services/resultado_servicio.h"
#include "utils/calculo_compra.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QCoroTask>

#include <optional>
#include <utility>

class AmbitoRaiz;
struct PaginaLista;

class ComprasController : public QObject {
    Q_OBJECT
public:
    static const QString kContado;
    static const QString kCredito;

    explicit ComprasController(AmbitoRaiz &ambito, QObject *parent = nullptr);
    // Keeps the unfinished purchase for the next visit.
    ~ComprasController() override;

    // The unfinished purchases of the run, by "<id_negocio>-<id_usuario>".
    static QHash<QString, QJsonObject> &borradores();
    QString claveBorrador() const { return claveBorrador_; }

    // ---- The supplier.
    const std::optional<QJsonObject> &proveedor() const { return proveedor_; }
    QString nombreProveedor() const;
    void elegirProveedor(const QJsonObject &proveedor);
    void quitarProveedor();

    // ---- The lines, and every product a search has brought (one per id, a newer record replaces
    // an older one).
    const QList<QJsonObject> &carrito() const { return carrito_; }
    void eliminarItemCarrito(int indice);
    const QList<QJsonObject> &cacheProductos() const { return cache_; }
    void cachear(const QList<QJsonObject> &productos);

    // ---- The item editor.
    struct Editor {
        QJsonObject producto;
        std::optional<int> posicion;   // the cart line being edited; nothing: a new line
        QString cantidad, costo, margen, precio;   // as typed: "3", "10.000,00", "20.67", "17.000"
        bool conIva = true;
        double tasaCompra = 0.19, tasaVenta = 0.19;
        bool conInc = false;
    };
    const std::optional<Editor> &editor() const { return editor_; }
    bool editorAbierto() const { return editor_.has_value(); }
    std::optional<int> posicionEditada() const { return editor_ ? editor_->posicion : std::nullopt; }
    bool ivaEditor() const { return editor_ && editor_->conIva; }
    // "IVA 19%", with " · AL COSTO" for a product sold with the consumption tax.
    QString textoChipIva() const;
    // Opens the editor on a product for a new line.
    void iniciarEdicion(const QJsonObject &producto);
    // Each recomputes what depends on it: the cost and the price the margin, the margin the
    // price, the IVA switch the margin.
    void setCantidadEditor(const QString &texto);
    void setCostoEditor(const QString &texto);
    void setPrecioEditor(const QString &texto);
    void setMargenEditor(const QString &texto);
    void setIvaEditor(bool conIva);
    // The editor's line goes into the cart (in place of the line edited) and the editor closes.
    void agregarCarrito();
    void cerrarEditor();

    // What a read that opens the editor or picks a record came to.
    enum class Lectura { hecha, noEncontrado, fallo, descartada };
    Q_ENUM(Lectura)
    // Opens a cart line in the editor. A line whose product no search of this visit has brought (a
    // line of a restored draft) has its product looked up first, by the line's name among the
    // active products; the editor opens when it is found and the line is still where it was.
    QCoro::Task<Lectura> editarItemCarrito(int indice);
    // A product just created: looked up by its name among the active products and opened.
    QCoro::Task<Lectura> editarProductoCreado(QString nombre);
    // A supplier just created (its saved body has no id): looked up by its NIT and chosen.
    QCoro::Task<Lectura> elegirProveedorCreado(QString nit);
    // A read is on its way; the last one failed (its text), until the next one.
    bool cargando() const { return cargando_ > 0; }
    const std::optional<QString> &errorCarga() const { return errorCarga_; }

    // ---- Charges and payment.
    QString factura() const { return factura_; }
    QString descuento() const { return descuento_; }
    QString flete() const { return flete_; }
    QString plazo() const { return plazo_; }
    void setFactura(const QString &texto);
    void setDescuento(const QString &texto);
    void setFlete(const QString &texto);
    void setPlazo(const QString &dias);
    bool retencion() const { return conRetencion_; }
    void setRetencion(bool aplica);
    double porcentajeRetencion() const { return porcentaje_; }
    void setPorcentajeRetencion(double porcentaje);
    // The withholding rates offered, in percent.
    static const QList<double> &tarifasRetencion();
    QString metodoPago() const { return metodo_; }
    void setMetodoPago(const QString &metodo);
    bool pagadaConCaja() const { return conCaja_; }
    void setPagadaConCaja(bool conCaja) { conCaja_ = conCaja; }
    std::optional<qint64> sede() const { return sede_; }
    void setSede(std::optional<qint64> sede) { sede_ = sede; }

    // ---- Figures and registration.
    calculo_compra::Totales totales() const;
    // What stops a registration now, or nothing.
    std::optional<QString> aviso() const;
    bool puedeContinuar() const { return !aviso(); }
    // The registration body at `ahora` (the due date of a credit purchase counts from it).
    QJsonObject solicitud(const QDateTime &ahora) const;
    // Registers the purchase. A retry of the same purchase (its data unchanged, only the clock
    // moved) sends the last attempt's body again, due date included, under its key, so a lost
    // answer never makes two purchases. A success empties the purchase and clears the draft.
    QCoro::Task<ResultadoServicio> registrar();

signals:
    // The supplier, the lines, the charges or the figures changed.
    void changed();
    // The cart's lines changed.
    void carritoCambiado();
    // The editor opened, closed or one of its values changed.
    void editorCambiado();
    // The editor opened on a product for a new line.
    void edicionIniciada();

private:
    double costoParaMargen() const;
    void recalcularDesdePrecio();
    void recalcularDesdeMargen();
    void abrirLinea(int indice, const QJsonObject &producto);
    // The outcome of a lookup: its load state set, the failure's text kept.
    bool leido(const PaginaLista &p, const QString &siFalla);
    QJsonObject cuerpoDelIntento();
    void guardarBorrador();
    void restaurarBorrador();
    void vaciar();

    AmbitoRaiz &ambito_;
    QString claveBorrador_;
    IntentoEscritura intento_;
    std::optional<std::pair<QJsonObject, QJsonObject>> enviada_;   // the data and body of the last attempt not known to be registered
    QList<QJsonObject> carrito_;
    std::optional<QJsonObject> proveedor_;
    QList<QJsonObject> cache_;
    std::optional<Editor> editor_;
    QString factura_, descuento_, flete_, plazo_ = QStringLiteral("30");
    bool conRetencion_ = false;
    double porcentaje_ = 2.5;
    QString metodo_ = kContado;
    bool conCaja_ = false;
    std::optional<qint64> sede_;
    int cargando_ = 0;
    std::optional<QString> errorCarga_;
};
