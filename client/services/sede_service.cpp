#include "services/sede_service.h"

#include "services/api_client.h"
#include "services/resultado_servicio.h"

QCoro::Task<std::optional<QJsonObject>> SedeService::fetchSedes(qint64 idNegocio)
{
    const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/sedes/") + QString::number(idNegocio));
    co_return lectura::objeto(r);
}
