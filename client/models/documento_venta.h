#pragma once
// The stored sale (DocumentoVenta) and its lines (DetalleVenta) as the server returns them: the
// `venta` of a registration answer, the rows of the sales history, the `data.venta` of a
// table-account charge. The client never builds one; it reads it to show, print and correct the
// sale. Records stay JSON (keys not read here pass through); the accessors apply each key's
// default, and money is read into the shared money type.
//
//   const DocumentoVenta v = DocumentoVenta::fromJson(resultado.value("venta").toObject());
//   titulo->setText(v.numero());                    // "VEN-000123", or "#123"
//   for (const DetalleVenta &d : v.detalles()) ... d.nombre() ... d.montoLinea() ...
#include "common/dinero.h"
#include "models/formas_pago.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One line of a sale.
struct DetalleVenta {
    QJsonObject json;

    static DetalleVenta fromJson(const QJsonObject &o) { return DetalleVenta{o}; }
    QJsonObject toJson() const { return json; }

    // `tipo_item`; when missing, "producto" with an `id_producto`, else "servicio".
    QString tipoItem() const;
    std::optional<qint64> idProducto() const;
    std::optional<qint64> idServicio() const;
    QString nombre() const;                      // "Producto" when missing
    double cantidad() const;                     // 0 when missing
    std::optional<Dinero> precioUnitario() const;
    std::optional<Dinero> subtotal() const;      // the line amount with its taxes, as stored
    // `subtotal`, else `precio_unitario` × `cantidad` (0 without either).
    Dinero montoLinea() const;
    double ivaRate() const;                      // 0.19 when missing
    Dinero baseGravable() const;                 // 0 when missing
    bool esInc() const;                          // `tributo` is "INC"
    // The menu modifiers: `nombre`, `delta_precio` (0 when missing).
    QList<QJsonObject> modificadores() const;
};

// A tax other than IVA on a sale (`impuestos`): only entries whose `valor` is above 0.
struct ImpuestoVenta {
    QString tributo;
    Dinero valor;
    Dinero base;
};

struct DocumentoVenta {
    QJsonObject json;

    static DocumentoVenta fromJson(const QJsonObject &o) { return DocumentoVenta{o}; }
    QJsonObject toJson() const { return json; }

    std::optional<qint64> idVenta() const;
    std::optional<QString> codigoComercial() const;     // nothing when missing or empty
    // The sale number: `codigo_comercial`, else "#" followed by `id_venta`.
    QString numero() const;
    // The receipt's print-job name: "Recibo " + `codigo_comercial`, else + `id_venta` (no "#").
    QString nombreTrabajoRecibo() const;
    // `fecha` when it reads as an ISO 8601 date-time.
    std::optional<QDateTime> fecha() const;
    QString estado() const;                             // empty when missing
    bool anulada() const { return estado() == QStringLiteral("anulada"); }
    std::optional<QString> nombreCliente() const;
    std::optional<QString> identificacionCliente() const;
    std::optional<QString> nombreUsuario() const;
    QString metodoPago() const;                         // empty when missing
    QString tipoVenta() const;
    // A credit sale for the receipt and the credit note: `tipo_venta` in lower case begins with "cr".
    bool esCredito() const;
    // A credit sale for the debit note: `tipo_venta` in lower case is "crédito" or "credito".
    bool esCreditoEstricto() const;
    // The debit note counts the sale as cash: `metodo_pago` trimmed, in lower case, is "efectivo",
    // "contado" or "cash".
    bool metodoEsEfectivo() const;
    QList<FormaPago> pagos() const;
    QList<DetalleVenta> detalles() const;
    QList<ImpuestoVenta> impuestos() const;

    Dinero subtotal() const;
    Dinero iva() const;
    Dinero total() const;
    Dinero propina() const;
    Dinero valorRetencion() const;
    Dinero valorReteiva() const;
    Dinero valorReteica() const;
    std::optional<double> tarifaRetencion() const;      // in percent, as received
    std::optional<QString> conceptoRetencion() const;
    // A withholding above 0: the withholding certificate is offered.
    bool tieneRetenciones() const;
    std::optional<Dinero> saldoPorCobrar() const;
    // What a credit customer already paid: `total` − `saldo_por_cobrar` when above half a peso;
    // nothing without `saldo_por_cobrar`.
    std::optional<Dinero> yaPagado() const;

    // `estado_dian`: nothing for an internal receipt.
    std::optional<QString> estadoDian() const;
    QString tipoDocumentoDian() const;
    std::optional<QString> numeroDian() const;
    std::optional<QString> cufe() const;                // nothing when missing or empty
    std::optional<QString> qrUrl() const;               // nothing when missing or blank
    // `fecha_vencimiento` read leniently: a date, or the date part of a date-time.
    std::optional<QDate> fechaVencimiento() const;
    std::optional<Dinero> efectivoRecibido() const;
    std::optional<Dinero> cambio() const;
};
