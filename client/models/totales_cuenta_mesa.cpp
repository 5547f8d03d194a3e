/*
 * Works out a table account's amounts from its JSON: each line's unit price times its quantity,
 * the sum of the lines not voided, and the delivery charge of a delivery order. totalParcial
 * prefers the server's `total_parcial` and falls back to that sum only when the field does not
 * read as money.
 */
#include "models/totales_cuenta_mesa.h"

#include "models/cocina_estados.h"

#include <QJsonArray>

namespace totales_cuenta_mesa {
namespace {
// A quantity sent as a number or as its text; 0 when it is neither.
double cantidadDe(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}
}

Dinero importeLinea(const QJsonObject &linea)
{
    // A missing or unreadable price makes the line worth 0.
    const Dinero precio = Dinero::desdeJson(linea.value(QStringLiteral("precio_unitario"))).value_or(Dinero());
    return precio.porCantidad(cantidadDe(linea.value(QStringLiteral("cantidad"))));
}

Dinero consumo(const QJsonObject &cuenta)
{
    Dinero suma;
    for (const QJsonValue &v : cuenta.value(QStringLiteral("lineas")).toArray()) {
        const QJsonObject l = v.toObject();
        // A line in any state other than voided counts, including a line with no state.
        if (l.value(QStringLiteral("estado_linea")).toString() != cocina_estados::kAnulada)
            suma += importeLinea(l);
    }
    return suma;
}

Dinero cargoEnvio(const QJsonObject &cuenta)
{
    // Any order type other than exactly "domicilio" has no charge.
    if (cuenta.value(QStringLiteral("tipo_pedido")).toString() != QStringLiteral("domicilio"))
        return {};
    return Dinero::desdeJson(cuenta.value(QStringLiteral("cargo_envio"))).value_or(Dinero());
}

Dinero totalParcial(const QJsonObject &cuenta)
{
    if (const std::optional<Dinero> delServidor = Dinero::desdeJson(cuenta.value(QStringLiteral("total_parcial"))))
        return *delServidor;
    return consumo(cuenta) + cargoEnvio(cuenta);
}
}
