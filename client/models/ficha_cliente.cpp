/*
 * Reads a customer record held as raw JSON, one accessor per key, each applying its own fallback
 * on read. Nothing is validated or converted ahead of time, so unknown keys stay intact in json.
 */
#include "models/ficha_cliente.h"

#include "common/claves_tercero.h"
#include "models/lectura_json.h"

namespace {
// Only a JSON string counts, so a number, null or missing key gives nothing.
std::optional<QString> textoOpcional(const QJsonObject &o, QLatin1StringView clave)
{
    const QJsonValue v = o.value(clave);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}
}

std::optional<qint64> FichaCliente::idCliente() const
{
    return lectura::entero(json.value(clave_cliente::kIdCliente));
}

std::optional<QString> FichaCliente::codigoComercial() const
{
    return textoOpcional(json, clave_cliente::kCodigoComercial);
}

std::optional<QString> FichaCliente::identificacion() const
{
    return textoOpcional(json, clave_cliente::kIdentificacion);
}

QString FichaCliente::nombre() const
{
    return lectura::texto(json.value(clave_cliente::kNombre));
}

QString FichaCliente::tipoPersona() const
{
    const QString t = lectura::texto(json.value(clave_cliente::kTipoPersona));
    // An empty value defaults just like a missing one.
    return t.isEmpty() ? QStringLiteral("juridica") : t;
}

std::optional<QString> FichaCliente::email() const
{
    return textoOpcional(json, clave_cliente::kEmail);
}

QString FichaCliente::telefono() const
{
    return lectura::texto(json.value(clave_cliente::kTelefono));
}

std::optional<QString> FichaCliente::departamento() const
{
    const auto t = textoOpcional(json, clave_cliente::kDepartamento);
    // An empty string also counts as nothing, unlike codigoComercial.
    return t && !t->isEmpty() ? t : std::nullopt;
}

std::optional<QString> FichaCliente::ciudad() const
{
    const auto t = textoOpcional(json, clave_cliente::kCiudad);
    return t && !t->isEmpty() ? t : std::nullopt;
}

QString FichaCliente::direccion() const
{
    return lectura::texto(json.value(clave_cliente::kDireccion));
}

Dinero FichaCliente::cupoCredito() const
{
    return lectura::dinero(json.value(clave_cliente::kCupoCredito));
}

Dinero FichaCliente::saldoPendiente() const
{
    return lectura::dinero(json.value(clave_cliente::kSaldoPendiente));
}

bool FichaCliente::retieneIva() const
{
    return lectura::esVerdadero(json.value(clave_cliente::kRetieneIva));
}

bool FichaCliente::retieneIca() const
{
    return lectura::esVerdadero(json.value(clave_cliente::kRetieneIca));
}

bool FichaCliente::activo() const
{
    const QJsonValue v = json.value(clave_cliente::kActivo);
    // Only an explicit boolean false makes a customer inactive; a missing key, null or the text
    // "false" all read as active.
    return !(v.isBool() && !v.toBool());
}
