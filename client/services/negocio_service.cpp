/*
 * Reads and writes the business record, its settings and its logo under one path prefix. Each
 * reader passes the GET answer through lectura::objeto. Each writer sends a PUT and judges the
 * answer with the one rule from regla, which differs between writes only in the answer keys it
 * carries as payload.
 */
#include "services/negocio_service.h"

#include "services/api_client.h"

namespace {
// Joins the id and an optional tail: ruta(7, "/config") gives "/api/negocio/7/config", and with no
// tail the path is the record itself.
QString ruta(qint64 id, const QString &resto = {})
{
    return QStringLiteral("/api/negocio/") + QString::number(id) + resto;
}

// Only status 200 counts as success. The message is read from mensaje, then error, with "Error al
// guardar" when neither is there. carga names the answer keys copied into the result: config for
// the settings, logo for the logo, and none for the record.
ReglaResultado regla(QStringList carga = {})
{
    ReglaResultado g;
    g.estadosExito = {200};
    g.clavesTexto = {QStringLiteral("mensaje"), QStringLiteral("error")};
    g.porDefecto = QStringLiteral("Error al guardar");
    g.clavesCarga = std::move(carga);
    return g;
}
}

QCoro::Task<std::optional<QJsonObject>> NegocioService::fetchNegocio(qint64 idNegocio)
{
    co_return lectura::objeto(co_await ApiClient::get(ruta(idNegocio)));
}

QCoro::Task<ResultadoServicio> NegocioService::actualizarNegocio(qint64 idNegocio, QJsonObject body)
{
    const RespuestaApi r = co_await ApiClient::put(ruta(idNegocio), body);
    co_return ResultadoServicio::desde(r, regla());
}

QCoro::Task<std::optional<QJsonObject>> NegocioService::fetchConfig(qint64 idNegocio)
{
    co_return lectura::objeto(co_await ApiClient::get(ruta(idNegocio, QStringLiteral("/config"))));
}

QCoro::Task<ResultadoServicio> NegocioService::actualizarConfig(qint64 idNegocio, QJsonObject cambios)
{
    const RespuestaApi r = co_await ApiClient::put(ruta(idNegocio, QStringLiteral("/config")), cambios);
    co_return ResultadoServicio::desde(r, regla({QStringLiteral("config")}));
}

QCoro::Task<std::optional<QString>> NegocioService::fetchLogo(qint64 idNegocio)
{
    const std::optional<QJsonObject> o = lectura::objeto(co_await ApiClient::get(ruta(idNegocio, QStringLiteral("/logo"))));
    // An absent logo, a null one or one that is not text reads as nothing, exactly as a failed
    // request does.
    if (!o || !o->value(QStringLiteral("logo")).isString())
        co_return std::nullopt;
    co_return o->value(QStringLiteral("logo")).toString();
}

QCoro::Task<ResultadoServicio> NegocioService::guardarLogo(qint64 idNegocio, std::optional<QString> logo)
{
    // An empty optional sends logo as JSON null instead of leaving the key out, so the PUT always
    // carries the field.
    const QJsonObject body{{QStringLiteral("logo"), logo ? QJsonValue(*logo) : QJsonValue(QJsonValue::Null)}};
    const RespuestaApi r = co_await ApiClient::put(ruta(idNegocio, QStringLiteral("/logo")), body);
    co_return ResultadoServicio::desde(r, regla({QStringLiteral("logo")}));
}
