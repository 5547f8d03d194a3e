/*
 * Implements the typed readers the models use over raw QJsonValue. Each one checks the JSON type
 * first and returns a default or an empty optional rather than converting loosely. The exception
 * is numeroOTexto, which also parses text.
 */
#include "models/lectura_json.h"

#include <cmath>

namespace lectura {
std::optional<QString> primerTexto(const QJsonObject &o, const QStringList &claves)
{
    for (const QString &c : claves) {
        const QJsonValue v = o.value(c);
        if (v.isString())
            return v.toString();
    }
    return std::nullopt;
}

QList<QJsonObject> objetos(const QJsonArray &a)
{
    QList<QJsonObject> out;
    out.reserve(a.size());
    for (const QJsonValue &v : a) {
        if (v.isObject())
            out.append(v.toObject());
    }
    return out;
}

bool esVerdadero(const QJsonValue &v)
{
    return v.isBool() && v.toBool();
}

double numero(const QJsonValue &v, double porDefecto)
{
    // A numeric text such as "3" is not a double here, so it gives the default. Only numeroOTexto
    // parses text.
    return v.isDouble() ? v.toDouble() : porDefecto;
}

double numeroOTexto(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    // The text is trimmed before parsing, so " 12.5 " reads 12.5. A value that fails to parse, or
    // a non-finite result, gives 0.
    const double d = v.toVariant().toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

Dinero dinero(const QJsonValue &v)
{
    return Dinero::desdeJson(v).value_or(Dinero());
}

std::optional<qint64> entero(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // Rejects fractions and magnitudes above 9e15, which is below 2^53, where doubles stop holding
    // every integer, so the cast is exact. For example, 7.0 gives 7, while 7.5 and 1e16 give
    // nothing.
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(d);
}

QString texto(const QJsonValue &v, const QString &porDefecto)
{
    return v.isString() ? v.toString() : porDefecto;
}
}
