/*
 * Reads each field of a catalogue entry straight from its stored JSON object on every call, so
 * nothing is cached and a change made through `json` shows up at once. Text fields go through the
 * local texto helper, integers through lectura::entero and flags through lectura::esVerdadero. The
 * defaults ("producto", "Unidad", 0.19, 1) are applied on reading and never written back into the
 * object. clave() joins the kind with the id that matches it, and linea_documento::indexar files
 * entries under that key.
 */
#include "models/item_catalogo.h"

#include "common/claves_producto.h"
#include "models/ficha_producto.h"
#include "models/lectura_json.h"

namespace {
// Reads a key as text. A missing, null or non-text value gives an empty string, which the callers
// below turn into their own defaults.
QString texto(const QJsonObject &o, QLatin1StringView clave)
{
    return lectura::texto(o.value(clave));
}
}

QString ItemCatalogo::tipoItem() const
{
    const QString t = texto(json, clave_item::kTipoItem);
    // An empty text counts as missing, so {"tipo_item": ""} also reads as "producto".
    return t.isEmpty() ? QStringLiteral("producto") : t;
}

std::optional<qint64> ItemCatalogo::idProducto() const { return lectura::entero(json.value(clave_producto::kIdProducto)); }
std::optional<qint64> ItemCatalogo::idServicio() const { return lectura::entero(json.value(clave_item::kIdServicio)); }

QString ItemCatalogo::clave() const
{
    // The id is picked by kind: a service reads id_servicio and anything else reads id_producto. A
    // product record that carries only id_servicio therefore has no id here.
    const std::optional<qint64> id = esServicio() ? idServicio() : idProducto();
    // Without a readable id the key ends at the colon, e.g. "servicio:", so two such entries share
    // one key.
    return tipoItem() + QLatin1Char(':') + (id ? QString::number(*id) : QString());
}

QString ItemCatalogo::nombre() const { return texto(json, clave_producto::kNombre); }

std::optional<QString> ItemCatalogo::codigoComercial() const
{
    const QJsonValue v = json.value(clave_producto::kCodigoComercial);
    // Only a JSON text counts. A number or null gives no value, where texto() would give an empty
    // string.
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

QString ItemCatalogo::referencia() const { return texto(json, clave_producto::kReferencia); }
QString ItemCatalogo::codigoBarras() const { return texto(json, clave_producto::kCodigoBarras); }

QString ItemCatalogo::unidadMedida() const
{
    const QString u = texto(json, clave_producto::kUnidadMedida);
    return u.isEmpty() ? QStringLiteral("Unidad") : u;
}

QString ItemCatalogo::unidadMedidaBase() const
{
    const QString u = texto(json, clave_producto::kUnidadMedidaBase);
    // Falls back through unidadMedida(), so a missing base unit and a missing unit both end at
    // "Unidad".
    return u.isEmpty() ? unidadMedida() : u;
}

Dinero ItemCatalogo::precioVenta() const { return lectura::dinero(json.value(clave_producto::kPrecioVenta)); }
// A rate sent as text is not a JSON number to lectura::numero, so it also gives 0.19.
double ItemCatalogo::ivaRate() const { return lectura::numero(json.value(clave_producto::kIvaRate), 0.19); }
// A fractional value such as 2.5 is not integral for lectura::entero, so it also gives 1.
int ItemCatalogo::tributeId() const { return int(lectura::entero(json.value(clave_producto::kTributeId)).value_or(1)); }
bool ItemCatalogo::permiteMenudeo() const { return lectura::esVerdadero(json.value(clave_producto::kPermiteMenudeo)); }

int ItemCatalogo::unidadesPorEmpaque() const
{
    const auto n = lectura::entero(json.value(clave_producto::kUnidadesPorEmpaque));
    // Capped at 1000000 so the int cast stays in range: 24 stays 24, 0 or -3 becomes 1, and 5e6
    // becomes 1000000.
    return (n && *n > 0) ? int(std::min<qint64>(*n, 1000000)) : 1;
}

// Each stock value reads 0 when it is missing or sent as text.
double ItemCatalogo::stockActual() const { return lectura::numero(json.value(clave_producto::kStockActual)); }
double ItemCatalogo::stockEmpaquetado() const { return lectura::numero(json.value(clave_producto::kStockEmpaquetado)); }
double ItemCatalogo::stockMenudeo() const { return lectura::numero(json.value(clave_producto::kStockMenudeo)); }
double ItemCatalogo::costoNetoUnitario() const { return costoNetoUnitarioDe(json); }
bool ItemCatalogo::requiereOrden() const { return lectura::esVerdadero(json.value(clave_item::kRequiereOrden)); }
bool ItemCatalogo::requiereAgenda() const { return lectura::esVerdadero(json.value(clave_item::kRequiereAgenda)); }
bool ItemCatalogo::ejecutableEnSitio() const { return lectura::esVerdadero(json.value(clave_item::kEjecutableEnSitio)); }

std::optional<QString> ItemCatalogo::conceptoRetencionDefault() const
{
    const QJsonValue v = json.value(clave_item::kConceptoRetencionDefault);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}
