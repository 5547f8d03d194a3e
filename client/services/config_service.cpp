/*
 * Parses the withholding configuration and keeps the first valid one in a function-local static
 * that all three ConfigService calls share. fetchRetenciones looks at that holder first; without a
 * held value it requests, validates the whole body through ConfigTributaria::fromJson (which runs
 * ConceptoRetencion::fromJson on each item) and stores only a valid result. retencionesEnMemoria
 * reads the holder and olvidarRetenciones clears it.
 */
#include "services/config_service.h"

#include "services/api_client.h"
#include "services/resultado_servicio.h"

#include <QJsonArray>

namespace {
// A function-local static, created on first use; every read and write of the held configuration in
// this file goes through this reference.
std::optional<ConfigTributaria> &retencionesGuardadas()
{
    static std::optional<ConfigTributaria> v;
    return v;
}

// True when the key is absent, null or a JSON number; a text such as "0.04" fails, which rejects
// the concept and with it the whole configuration.
bool numeroONada(const QJsonObject &o, const char *clave)
{
    const QJsonValue v = o.value(QLatin1String(clave));
    return v.isUndefined() || v.isNull() || v.isDouble();
}
}

std::optional<ConceptoRetencion> ConceptoRetencion::fromJson(const QJsonObject &o)
{
    const QJsonValue codigo = o.value(QStringLiteral("codigo"));
    const QJsonValue nombre = o.value(QStringLiteral("nombre"));
    if (!codigo.isString() || !nombre.isString())
        return std::nullopt;
    // The four bases and rates are only checked here; none of them is copied into the result.
    for (const char *k : {"base_uvt", "base_pesos", "rate_declarante", "rate_no_declarante"})
        if (!numeroONada(o, k))
            return std::nullopt;
    return ConceptoRetencion{codigo.toString(), nombre.toString()};
}

std::optional<ConfigTributaria> ConfigTributaria::fromJson(const QJsonObject &o)
{
    if (!lectura::entero(o.value(QStringLiteral("uvt"))))
        return std::nullopt;
    const QJsonValue iva = o.value(QStringLiteral("iva_rate"));
    if (!(iva.isUndefined() || iva.isNull() || iva.isDouble()))
        return std::nullopt;
    const QJsonValue lista = o.value(QStringLiteral("conceptos"));
    if (!lista.isArray())
        return std::nullopt;
    ConfigTributaria cfg;
    // Any item that is no object, or any concept that fails its check, ends with nothing, so a
    // partial list is never returned; an empty list gives a configuration with no concepts.
    for (const QJsonValue &v : lista.toArray()) {
        if (!v.isObject())
            return std::nullopt;
        const auto c = ConceptoRetencion::fromJson(v.toObject());
        if (!c)
            return std::nullopt;
        cfg.conceptos.append(*c);
    }
    return cfg;
}

QCoro::Task<std::optional<ConfigTributaria>> ConfigService::fetchRetenciones()
{
    // A held value answers at once, without a request.
    if (retencionesGuardadas())
        co_return std::optional<ConfigTributaria>(retencionesGuardadas());
    const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/config/retenciones"));
    const std::optional<QJsonObject> cuerpo = lectura::objeto(r);
    if (!cuerpo)
        co_return std::nullopt;
    std::optional<ConfigTributaria> cfg = ConfigTributaria::fromJson(*cuerpo);
    // Only a successful parse is stored, so a failed read leaves the holder empty and the next
    // call asks the server again.
    if (cfg)
        retencionesGuardadas() = cfg;
    co_return cfg;
}

std::optional<ConfigTributaria> ConfigService::retencionesEnMemoria()
{
    return retencionesGuardadas();
}

void ConfigService::olvidarRetenciones()
{
    retencionesGuardadas().reset();
}
