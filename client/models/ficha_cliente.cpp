#include "models/ficha_cliente.h"

#include "models/lectura_json.h"

namespace {
std::optional<QString> textoOpcional(const QJsonObject &o, const QString &clave)
{
    const QJsonValue v = o.value(clave);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}
}

std::optional<qint64> FichaCliente::idCliente() const
{
    return lectura::entero(json.value(QStringLiteral("id_cliente")));
}

std::optional<QString> FichaCliente::codigoComercial() const
{
    return textoOpcional(json, QStringLiteral("codigo_comercial"));
}

std::optional<QString> FichaCliente::identificacion() const
{
    return textoOpcional(json, QStringLiteral("identificacion"));
}

QString FichaCliente::nombre() const
{
    return lectura::texto(json.value(QStringLiteral("nombre")));
}

QString FichaCliente::tipoPersona() const
{
    const QString t = lectura::texto(json.value(QStringLiteral("tipo_persona")));
    return t.isEmpty() ? QStringLiteral("juridica") : t;
}

std::optional<QString> FichaCliente::email() const
{
    return textoOpcional(json, QStringLiteral("email"));
}

QString FichaCliente::telefono() const
{
    return lectura::texto(json.value(QStringLiteral("telefono")));
}

std::optional<QString> FichaCliente::departamento() const
{
    const auto t = textoOpcional(json, QStringLiteral("departamento"));
    return t && !t->isEmpty() ? t : std::nullopt;
}

std::optional<QString> FichaCliente::ciudad() const
{
    const auto t = textoOpcional(json, QStringLiteral("ciudad"));
    return t && !t->isEmpty() ? t : std::nullopt;
}

QString FichaCliente::direccion() const
{
    return lectura::texto(json.value(QStringLiteral("direccion")));
}

Dinero FichaCliente::cupoCredito() const
{
    return lectura::dinero(json.value(QStringLiteral("cupo_credito")));
}

Dinero FichaCliente::saldoPendiente() const
{
    return lectura::dinero(json.value(QStringLiteral("saldo_pendiente")));
}

bool FichaCliente::retieneIva() const
{
    return lectura::esVerdadero(json.value(QStringLiteral("retiene_iva")));
}

bool FichaCliente::retieneIca() const
{
    return lectura::esVerdadero(json.value(QStringLiteral("retiene_ica")));
}

bool FichaCliente::activo() const
{
    const QJsonValue v = json.value(QStringLiteral("activo"));
    return !(v.isBool() && !v.toBool());
}
