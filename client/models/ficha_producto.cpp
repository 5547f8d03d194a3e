/*
 * Reads product records and kardex movements kept as raw JSON, each accessor applying its key's
 * default on read. costoNetoUnitarioDe is also used on plain objects, so any JSON carrying the
 * cost keys gets the same net-cost rule as a product record.
 */
#include "models/ficha_producto.h"

#include "common/claves_producto.h"
#include "models/lectura_json.h"

namespace {
std::optional<QString> textoOpcional(const QJsonObject &o, QLatin1StringView clave)
{
    const QJsonValue v = o.value(clave);
    // Only JSON strings count; numbers and nulls give nothing.
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<double> numeroPresente(const QJsonObject &o, QLatin1StringView clave)
{
    const QJsonValue v = o.value(clave);
    // Only a JSON number counts, so a numeric string or null gives nothing.
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}
}

std::optional<qint64> FichaProducto::idProducto() const { return lectura::entero(json.value(clave_producto::kIdProducto)); }
std::optional<QString> FichaProducto::codigoComercial() const { return textoOpcional(json, clave_producto::kCodigoComercial); }
std::optional<QString> FichaProducto::referencia() const { return textoOpcional(json, clave_producto::kReferencia); }
QString FichaProducto::codigoBarras() const { return lectura::texto(json.value(clave_producto::kCodigoBarras)); }
QString FichaProducto::nombre() const { return lectura::texto(json.value(clave_producto::kNombre)); }

QString FichaProducto::unidadMedida() const
{
    const QString u = lectura::texto(json.value(clave_producto::kUnidadMedida));
    return u.isEmpty() ? QStringLiteral("Unidad") : u;
}

QString FichaProducto::unidadMedidaBase() const
{
    const QString u = lectura::texto(json.value(clave_producto::kUnidadMedidaBase));
    // This falls back to unidadMedida, which itself falls back to "Unidad".
    return u.isEmpty() ? unidadMedida() : u;
}

Dinero FichaProducto::precioVenta() const { return lectura::dinero(json.value(clave_producto::kPrecioVenta)); }
bool FichaProducto::permiteMenudeo() const { return lectura::esVerdadero(json.value(clave_producto::kPermiteMenudeo)); }

int FichaProducto::unidadesPorEmpaque() const
{
    const auto n = lectura::entero(json.value(clave_producto::kUnidadesPorEmpaque));
    // Missing, non-integer, zero or negative values give 1, and anything above 1000000 is capped
    // there, so 5000000 reads as 1000000.
    return (n && *n > 0) ? int(std::min<qint64>(*n, 1000000)) : 1;
}

double FichaProducto::ivaRate() const { return lectura::numero(json.value(clave_producto::kIvaRate), 0.19); }
int FichaProducto::tributeId() const { return int(lectura::entero(json.value(clave_producto::kTributeId)).value_or(1)); }
std::optional<double> FichaProducto::ivaCompraRate() const { return numeroPresente(json, clave_producto::kIvaCompraRate); }
// Only an explicit boolean false is inactive.
bool FichaProducto::activo() const { return json.value(clave_producto::kActivo) != QJsonValue(false); }
double FichaProducto::stockActual() const { return lectura::numero(json.value(clave_producto::kStockActual)); }
double FichaProducto::stockEmpaquetado() const { return lectura::numero(json.value(clave_producto::kStockEmpaquetado)); }
double FichaProducto::stockMenudeo() const { return lectura::numero(json.value(clave_producto::kStockMenudeo)); }
double FichaProducto::costoUnitario() const { return lectura::numero(json.value(clave_producto::kCostoUnitario)); }
double FichaProducto::margen() const { return lectura::numero(json.value(clave_producto::kMargen)); }
double FichaProducto::valorTotal() const { return lectura::numero(json.value(clave_producto::kValorTotal)); }
double FichaProducto::costoNetoUnitario() const { return costoNetoUnitarioDe(json); }

double costoNetoUnitarioDe(const QJsonObject &r)
{
    // The first numeric key in this order decides: above 0 it is the cost, otherwise the search
    // stops and the IVA cost is used. With costo_unitario missing and costo_neto_base 500, the
    // result is 500.
    for (const QLatin1StringView k : {clave_producto::kUltimoCostoNeto, clave_producto::kCostoUnitario, clave_producto::kCostoNetoBase}) {
        const auto v = numeroPresente(r, k);
        if (!v)
            continue;
        if (*v > 0)
            return *v;
        break;
    }
    const double conIva = numeroPresente(r, clave_producto::kUltimoCostoIva).value_or(0);
    const double tasa = lectura::numero(r.value(clave_producto::kIvaRate), 0.19);
    // For example, ultimo_costo_iva 11900 at rate 0.19 gives 10000, and with no such key the
    // result is 0.
    return tasa > 0 ? conIva / (1 + tasa) : conIva;
}

QString MovimientoKardex::tipo() const { return lectura::texto(json.value(clave_movimiento::kTipo), QStringLiteral("MOVIMIENTO")); }
QString MovimientoKardex::referencia() const { return lectura::texto(json.value(clave_movimiento::kReferencia)); }
QString MovimientoKardex::fecha() const { return lectura::texto(json.value(clave_movimiento::kFecha)); }
QJsonValue MovimientoKardex::cantidad() const { return json.value(clave_movimiento::kCantidad); }
Dinero MovimientoKardex::costo() const { return lectura::dinero(json.value(clave_movimiento::kCosto)); }
// A movement is positive unless marked with the boolean false, while neutro needs a true value.
bool MovimientoKardex::esPositivo() const { return json.value(clave_movimiento::kEsPositivo) != QJsonValue(false); }
bool MovimientoKardex::neutro() const { return lectura::esVerdadero(json.value(clave_movimiento::kNeutro)); }
