#pragma once
// The business itself on the server ("/api/negocio"): its record, its operating settings and its
// logo. Static coroutines that never throw; readers give nothing on any failure.
//
//   const std::optional<QJsonObject> ficha = co_await NegocioService::fetchNegocio(id);
//   const ResultadoServicio r = co_await NegocioService::actualizarConfig(id, {{"caja_base_sugerida", 50000.0}});
//   if (r.exito()) config = r.valor("config").toObject();
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QCoroTask>

#include <optional>

// The business record (`FichaNegocio`) and the operating settings (`ConfigNegocio`) are JSON maps;
// these readers apply the defaults every part of the client agrees on.
namespace config_negocio {
// The text form of a value: a text as it is, a number by its digits, a boolean "true"/"false",
// null or missing empty.
QString textoDe(const QJsonValue &v);
// A text setting (missing or null: the default; any other value: its text form).
QString texto(const QJsonObject &cfg, const QString &clave, const QString &porDefecto = {});
// A number setting (missing, null or not a number: the default).
double numero(const QJsonObject &cfg, const QString &clave, double porDefecto);
// A boolean setting: on only when it is the JSON true.
bool activo(const QJsonObject &cfg, const QString &clave);
// `reteica_transmitir_dian`: on only when its text form is "1".
bool reteicaTransmite(const QJsonObject &cfg);
// "19%", "5%" or "Exento" for the default sales rate (0.19 when missing).
QString ivaTexto(const QJsonObject &cfg);
// `negocio_modo` ("comercio" when missing).
QString modo(const QJsonObject &cfg);
}

class NegocioService {
public:
    // GET "/api/negocio/<id>": the record on 200; nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> fetchNegocio(qint64 idNegocio);
    // PUT "/api/negocio/<id>": success on 200, the whole answer under `data` (its `negocio` is the
    // stored record); text `mensaje`, else `error`, else "Error al guardar".
    static QCoro::Task<ResultadoServicio> actualizarNegocio(qint64 idNegocio, QJsonObject body);
    // GET "/api/negocio/<id>/config": the settings on 200; nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> fetchConfig(qint64 idNegocio);
    // PUT "/api/negocio/<id>/config" with only the keys to change: success on 200, the whole
    // stored settings under `config`.
    static QCoro::Task<ResultadoServicio> actualizarConfig(qint64 idNegocio, QJsonObject cambios);
    // GET "/api/negocio/<id>/logo": the `logo` text on 200; nothing otherwise.
    static QCoro::Task<std::optional<QString>> fetchLogo(qint64 idNegocio);
    // PUT "/api/negocio/<id>/logo" with {logo: data URI, or null to remove it}.
    static QCoro::Task<ResultadoServicio> guardarLogo(qint64 idNegocio, std::optional<QString> logo);
};
