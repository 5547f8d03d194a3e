/*
 * Reads typed values out of the settings map, applying the agreed defaults. texto falls back only
 * on a missing or null key, and numero also falls back on any non-number. The named readers
 * (reteica, IVA text, mode) sit on top of these.
 */
#include "models/config_negocio.h"

#include "models/lectura_json.h"
#include "utils/moneda.h"

namespace config_negocio {
QString textoDe(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Up to 15 significant digits drop trailing zeros, so 5.0 gives "5" and 0.19 gives "0.19".
        return QString::number(d, 'g', 15);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

QString texto(const QJsonObject &cfg, const QString &clave, const QString &porDefecto)
{
    const QJsonValue v = cfg.value(clave);
    if (v.isUndefined() || v.isNull())
        return porDefecto;
    return textoDe(v);
}

double numero(const QJsonObject &cfg, const QString &clave, double porDefecto)
{
    const QJsonValue v = cfg.value(clave);
    return v.isDouble() ? v.toDouble() : porDefecto;
}

bool activo(const QJsonObject &cfg, const QString &clave)
{
    return lectura::esVerdadero(cfg.value(clave));
}

bool reteicaTransmite(const QJsonObject &cfg)
{
    // A stored number 1 also reads as "1" and turns it on; the JSON true reads as "true" and does
    // not.
    return texto(cfg, QStringLiteral("reteica_transmitir_dian"), QStringLiteral("0")) == QStringLiteral("1");
}

QString ivaTexto(const QJsonObject &cfg)
{
    const double r = numero(cfg, QStringLiteral("venta_iva_rate_default"), 0.19);
    // Only a rate of exactly 0 reads as exempt; 0.05 is multiplied to 5 before formatting.
    if (r == 0)
        return QStringLiteral("Exento");
    return moneda::formatearNumero(r * 100, 0, 2) + QLatin1Char('%');
}

QString modo(const QJsonObject &cfg)
{
    return texto(cfg, QStringLiteral("negocio_modo"), QStringLiteral("comercio"));
}
}
