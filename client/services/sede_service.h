#pragma once
// The branches of a business ("/api/sedes").
#include <QJsonObject>
#include <QCoroTask>

#include <optional>

class SedeService {
public:
    // GET "/api/sedes/<id>": the answer ({`sedes`, `multisede`}) on 200; nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> fetchSedes(qint64 idNegocio);
};
