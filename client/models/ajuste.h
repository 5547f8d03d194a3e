#pragma once
// Inventory adjustments: the editable line of the adjustment being composed (with the editor's two
// modes) and the applied document with its lines as the server returns them.
//
//   AjusteLinea l(7, "Arroz", "AR-500", "und", 2500, 2000, 10);
//   l.cantidadTexto = "12,5";
//   l.delta(AjusteModo::conteo);          // +2.5 (counted - stock)
//   l.aJson(AjusteModo::conteo);          // {"id_producto":7,"tipo_movimiento":"ENTRADA","cantidad":2.5}
//
//   const std::optional<AjusteDocumento> d = AjusteDocumento::fromJson(cuerpo);   // nothing: malformed
#include "common/dinero.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

enum class AjusteModo { conteo, movimiento };

namespace ajuste_modo {
QString wire(AjusteModo m);      // "conteo", "movimiento"
QString etiqueta(AjusteModo m);  // "Conteo físico", "Movimiento +/-"
}

struct AjusteLinea {
    qint64 idProducto = 0;
    QString nombre;
    QString referencia;
    QString unidadMedida;
    Dinero precioVenta;
    Dinero costoUnitario;
    double stockActual = 0;                             // at the adjusted branch; replaced on a branch change
    // False while the stock at the adjusted branch has not been read yet: a count has nothing to be
    // compared with, so the line makes no change until it is known.
    bool stockConocido = true;
    QString cantidadTexto;                              // typed quantity
    QString motivoTexto;                                // this line's own reason
    QString tipoMovimiento = QStringLiteral("ENTRADA"); // read only in the movement mode

    AjusteLinea() = default;
    AjusteLinea(qint64 idProducto, QString nombre, QString referencia, QString unidadMedida, Dinero precioVenta,
                Dinero costoUnitario, double stockActual);

    // The typed quantity, nothing when the text holds no number.
    std::optional<double> cantidadIngresada() const;
    // Signed change of stock: counted - stock (count), +/- the quantity (movement); 0 without a number,
    // and 0 for a count while the stock is not known.
    double delta(AjusteModo modo) const;
    bool esValida(AjusteModo modo) const;
    double cantidadAbs(AjusteModo modo) const;
    // The change valued at the unit cost / sale price, signed as the change, rounded once.
    Dinero valorCosto(AjusteModo modo) const;
    Dinero valorVenta(AjusteModo modo) const;
    double stockResultante(AjusteModo modo) const;
    bool quedaNegativo(AjusteModo modo) const;
    // The request line: id_producto, tipo_movimiento (from the sign of the change), cantidad and,
    // when not blank, the trimmed motivo.
    QJsonObject aJson(AjusteModo modo) const;
};

struct AjusteDetalleLinea {
    QString producto;
    QString referencia = QStringLiteral("-");
    QString unidad = QStringLiteral("und");
    QString tipoMovimiento;
    double cantidad = 0;
    Dinero costoUnitario;
    Dinero costoDelAjuste;
    std::optional<QString> motivo;
    std::optional<double> stockAnterior;
    std::optional<double> stockResultante;

    // Nothing when a number key holds another type or the line lacks its ids.
    static std::optional<AjusteDetalleLinea> fromJson(const QJsonObject &o);
};

struct AjusteDocumento {
    qint64 idAjuste = 0;
    QString codigoComercial = QStringLiteral("-");
    std::optional<QDateTime> fecha;
    QString motivo;
    std::optional<QString> observaciones;
    std::optional<QString> modo;
    QString usuario = QStringLiteral("-");
    std::optional<QString> sede;
    int numLineas = 0;
    Dinero totalCosto;
    QString tipoResumen = QStringLiteral("MIXTO");
    QMap<QString, double> entradasPorUnidad;
    QMap<QString, double> salidasPorUnidad;
    QList<AjusteDetalleLinea> lineas;

    // Nothing when the document is malformed (see the reader).
    static std::optional<AjusteDocumento> fromJson(const QJsonObject &o);
    // ISO 8601 date and time; nothing when absent or unparsable.
    static std::optional<QDateTime> parseFecha(const QJsonValue &v);
};
