#pragma once
// Selling: how a sale is priced (lines, taxes, withholdings), registered (stock, register,
// receivable, electronic invoice) and read back. The point of sale uses it through
// /api/ventas/...; the notes, receivables and the other charging flows (table accounts, service
// orders, quotations, contracts) reuse these operations inside their own transactions.
#include "common/dinero.h"
#include "modulos/ruta_documento_datos.h"
#include "modulos/stock.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class BaseDatos;
class Contexto;
namespace ruta_documento {
class Ruta;
}

namespace ventas {

// ---- money read from a body --------------------------------------------------------------------
// An amount in pesos with at most two decimals; nothing when the key is missing or null. 400 with
// a Spanish message for text that is no number, NaN, a negative amount (unless `negativo`), more
// than two decimals (a charge is never rounded behind the cashier's back) or an absurd size.
std::optional<Dinero> montoOpcional(const QJsonObject &o, const QString &clave, const QString &etiqueta, bool negativo = false);
Dinero monto(const QJsonObject &o, const QString &clave, const QString &etiqueta);
// Payment methods a sale part may carry, and whether a method text means cash.
const QStringList &metodosPago();
bool esEfectivo(const QString &metodo);

// ---- pricing ------------------------------------------------------------------------------------
struct Linea {
    int posicion = 0;
    QString tipoItem;               // "producto" or "servicio"
    qint64 idProducto = 0;
    qint64 idServicio = 0;
    QString nombre;
    QString unidadMedida;
    double cantidad = 0;            // packages (a fraction of one on a retail line)
    bool esMenudeo = false;
    bool porFracciones = false;     // the product is sold by fractions
    qint64 unidadesPorEmpaque = 1;
    Dinero precioUnitario;          // with tax
    Dinero total;                   // with tax
    double ivaRate = 0;
    QString tributo;                // "IVA" or "INC"
    Dinero base;
    Dinero impuesto;
    Dinero costo;                   // cost of what the line sells
    QJsonArray modificadores;
    bool requiereOrden = false;     // a service invoiced only through a service order
};

struct Retencion {
    QString tipo;       // "fuente", "iva", "ica"
    QString concepto;   // concept code (fuente), "reteiva", or the ICA activity
    QString nombre;
    Dinero base;
    double tarifa = 0;  // percent (ReteICA too: 9.66 per mil is 0.966)
    Dinero valor;
};

// A sale priced on the server from its lines and its customer. Nothing is written.
struct Liquidacion {
    qint64 idNegocio = 0;
    QList<Linea> lineas;
    std::optional<QJsonObject> cliente;   // the customer record, or the final consumer
    Dinero subtotal, iva, inc, propina, totalBruto;
    QString concepto;                     // withholding concept applied, empty when none
    QString nombreConcepto;
    double tarifaRetencion = 0;           // percent
    Dinero baseRetencion, valorRetencion;
    double tarifaReteiva = 0;             // percent of the IVA
    Dinero valorReteiva;
    double tarifaReteica = 0;             // per mil
    QString actividadIca;
    Dinero valorReteica;
    Dinero totalFinal;

    QList<Retencion> retenciones() const;
    // Taxes other than IVA: [{tributo, valor, base}].
    QJsonArray impuestos() const;
    // The preview answer (`VistaPreviaCobro` and the figures behind it).
    // `conDetalles` false leaves out the lines (`detalles`), for an answer that carries them apart.
    QJsonObject json(bool conDetalles = true) const;
};

// Prices the body's `productos` (request lines) for the customer `id_cliente` (null: the final
// consumer), the withholding concept `concepto_retencion` and the optional `propina`.
// Refuses with 4xx and a Spanish message: unknown or foreign items (404), inactive ones (422),
// bad quantities or amounts (400).
Liquidacion liquidar(Contexto &c, qint64 idNegocio, const QJsonObject &cuerpo);

// ---- the stored sale ----------------------------------------------------------------------------
// The sales as `DocumentoVenta` records (lines, payment parts, taxes, withholdings, DIAN fields,
// receivable balance), in the order of `ids`. Keys without a value are left out.
QJsonArray documentos(BaseDatos &db, const QList<qint64> &ids);
QJsonObject documento(BaseDatos &db, qint64 idVenta);

// ---- registration -------------------------------------------------------------------------------
struct OpcionesRegistro {
    // The sale invoices a service order: its services that only an order may sell are allowed.
    bool desdeOrdenServicio = false;
};
// Registers a sale from a registration body (see /api/ventas/registrar) inside the caller's
// transaction and returns the answer body (201). Used by the point of sale and by the flows that
// charge their own documents.
QJsonObject registrar(Contexto &c, qint64 idNegocio, const QJsonObject &cuerpo, const OpcionesRegistro &opciones = {});
// The same on `ruta`, the path of a flow that charges its own document through the sale (a
// quotation, a service order, a contract period, a table account): the flow locks that document
// first (Ruta::bloquear) and, once the sale is recorded, gives it its new state (Ruta::consumir).
// Such a path is made with the sale's audit entity, `entidad()`.
QJsonObject registrar(Contexto &c, qint64 idNegocio, const QJsonObject &cuerpo, ruta_documento::Ruta &ruta,
                      const OpcionesRegistro &opciones = {});
const QString &entidad();
// The refusal of a sale to a caller who is no business user: every route that registers one
// declares it (Ruta::soloUsuarios).
QString sinUsuario();

// Where a sale keeps its electronic invoice's state (ruta_documento::guardarEmision).
const ruta_documento::Destino &destinoEmision();

// What goes back to stock of the supplies a sale took out for one of its services (kept when it was sold),
// in proportion to the share of that service a credit note returns: `desde` and `hasta` are the
// shares of the quantity sold credited before and after the note (0 to 1; at 1 the rest goes
// back exactly), the way the sale took them: whole packages, and the rest of a product sold by
// fractions as loose pieces. Each product's return is `base` with its product.
QList<ruta_documento::MovimientoStock> insumosDevueltos(Contexto &c, qint64 idVenta, qint64 idServicio, double desde, double hasta,
                                                        const stock::Movimiento &base);

// One row per withholding the customer practised on a document of `tipoDocumento` ("venta",
// "orden_servicio", ...), which the withholding certificates read; nothing without a customer.
void guardarRetenciones(Contexto &c, const Liquidacion &liq, const QString &tipoDocumento, qint64 idDocumento, const QString &fecha);
}
