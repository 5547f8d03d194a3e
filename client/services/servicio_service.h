#pragma once
// The business's service catalogue on the server ("/api/servicios"). Static coroutines that never
// throw.
//
//   const QList<QJsonObject> s = co_await ServicioService::fetchServicios(idNegocio);   // id_servicio, nombre, ...
#include <QJsonObject>
#include <QList>
#include <QCoroTask>

class ServicioService {
public:
    // GET "/api/servicios/<id>": the list's objects on 200 when the answer is a list; empty otherwise.
    static QCoro::Task<QList<QJsonObject>> fetchServicios(qint64 idNegocio);
};
