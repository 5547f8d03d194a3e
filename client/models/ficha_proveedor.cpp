#include "models/ficha_proveedor.h"

#include "models/lectura_json.h"

namespace {
std::optional<QString> noVacio(const QJsonObject &o, const QString &clave)
{
    const QJsonValue v = o.value(clave);
    if (!v.isString() || v.toString().isEmpty())
        return std::nullopt;
    return v.toString();
}
}

std::optional<qint64> FichaProveedor::idProveedor() const
{
    return lectura::entero(json.value(QStringLiteral("id_proveedor")));
}

std::optional<QString> FichaProveedor::codigoComercial() const
{
    return noVacio(json, QStringLiteral("codigo_comercial"));
}

std::optional<QString> FichaProveedor::nit() const
{
    return noVacio(json, QStringLiteral("nit"));
}

QString FichaProveedor::nombreEmpresa() const
{
    return lectura::texto(json.value(QStringLiteral("nombre_empresa")));
}

QString FichaProveedor::tipoPersona() const
{
    return lectura::texto(json.value(QStringLiteral("tipo_persona"))) == QStringLiteral("natural") ? QStringLiteral("natural")
                                                                                                 : QStringLiteral("juridica");
}

std::optional<QString> FichaProveedor::departamento() const
{
    return noVacio(json, QStringLiteral("departamento_empresa"));
}

std::optional<QString> FichaProveedor::ciudad() const
{
    return noVacio(json, QStringLiteral("ciudad_empresa"));
}

QString FichaProveedor::direccion() const
{
    return lectura::texto(json.value(QStringLiteral("direccion_empresa")));
}

std::optional<bool> FichaProveedor::obligadoFacturarValor() const
{
    const QJsonValue v = json.value(QStringLiteral("obligado_facturar"));
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}

std::optional<QString> FichaProveedor::vendedorNombre() const
{
    return noVacio(json, QStringLiteral("vendedor_nombre"));
}

std::optional<QString> FichaProveedor::vendedorTelefono() const
{
    return noVacio(json, QStringLiteral("vendedor_telefono"));
}

QString FichaProveedor::vendedorEmail() const
{
    return lectura::texto(json.value(QStringLiteral("vendedor_email")));
}

bool FichaProveedor::activo() const
{
    const QJsonValue v = json.value(QStringLiteral("activo"));
    return !(v.isBool() && !v.toBool());
}
