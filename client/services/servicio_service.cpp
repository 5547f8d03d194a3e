#include "services/servicio_service.h"

#include "services/api_client.h"
#include "services/resultado_servicio.h"

QCoro::Task<QList<QJsonObject>> ServicioService::fetchServicios(qint64 idNegocio)
{
    co_return lectura::objetos(lectura::lista(co_await ApiClient::get(QStringLiteral("/api/servicios/") + QString::number(idNegocio)))
                                   .value_or(QJsonArray{}));
}
