#pragma once
// The business itself on the server ("/api/negocio"): its record, its operating settings and its
// logo. Static coroutines that never throw; readers give nothing on any failure.
//
//   const std::optional<QJsonObject> ficha = co_await NegocioService::fetchNegocio(id);
//   const ResultadoServicio r = co_await NegocioService::actualizarConfig(id, {{"caja_base_sugerida", 50000.0}});
//   if (r.exito()) config = r.valor("config").toObject();
#include "models/config_negocio.h"
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QCoroTask>

#include <optional>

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
