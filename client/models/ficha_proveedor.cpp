/*
 * Implements the supplier record's accessors over its stored JSON object, each reading one key
 * named by the shared supplier key constants and applying its own default without changing the
 * object. The optional texts go through a local helper that drops both non-text and empty values,
 * so a caller's value_or("-") covers missing and blank alike.
 */
#include "models/ficha_proveedor.h"

#include "common/claves_tercero.h"
#include "models/lectura_json.h"

namespace {
// A value that is not a string (missing, null, a number) or is an empty string gives nothing; text
// made only of spaces is kept as it is.
std::optional<QString> noVacio(const QJsonObject &o, QLatin1StringView clave)
{
    const QJsonValue v = o.value(clave);
    if (!v.isString() || v.toString().isEmpty())
        return std::nullopt;
    return v.toString();
}
}

std::optional<qint64> FichaProveedor::idProveedor() const
{
    return lectura::entero(json.value(clave_proveedor::kIdProveedor));
}

std::optional<QString> FichaProveedor::codigoComercial() const
{
    return noVacio(json, clave_proveedor::kCodigoComercial);
}

std::optional<QString> FichaProveedor::nit() const
{
    return noVacio(json, clave_proveedor::kNit);
}

QString FichaProveedor::nombreEmpresa() const
{
    return lectura::texto(json.value(clave_proveedor::kNombreEmpresa));
}

QString FichaProveedor::tipoPersona() const
{
    // Only the exact text "natural" reads as natural; a missing key, another case such as
    // "Natural", or any other text reads as "juridica".
    return lectura::texto(json.value(clave_proveedor::kTipoPersona)) == QStringLiteral("natural") ? QStringLiteral("natural")
                                                                                                 : QStringLiteral("juridica");
}

std::optional<QString> FichaProveedor::departamento() const
{
    return noVacio(json, clave_proveedor::kDepartamento);
}

std::optional<QString> FichaProveedor::ciudad() const
{
    return noVacio(json, clave_proveedor::kCiudad);
}

QString FichaProveedor::direccion() const
{
    return lectura::texto(json.value(clave_proveedor::kDireccion));
}

std::optional<bool> FichaProveedor::obligadoFacturarValor() const
{
    const QJsonValue v = json.value(clave_proveedor::kObligadoFacturar);
    // A missing key, null, or a text such as "false" gives nothing, which obligadoFacturar() then
    // treats as true.
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

std::optional<QString> FichaProveedor::vendedorNombre() const
{
    return noVacio(json, clave_proveedor::kVendedorNombre);
}

std::optional<QString> FichaProveedor::vendedorTelefono() const
{
    return noVacio(json, clave_proveedor::kVendedorTelefono);
}

QString FichaProveedor::vendedorEmail() const
{
    return lectura::texto(json.value(clave_proveedor::kVendedorEmail));
}

bool FichaProveedor::activo() const
{
    const QJsonValue v = json.value(clave_proveedor::kActivo);
    // Only a JSON boolean false makes the supplier inactive; missing, null, 0 or the text "false"
    // all read as active.
    return !(v.isBool() && !v.toBool());
}
