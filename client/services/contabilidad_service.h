#pragma once
// The accounts of the chart (PUC) the accounting exports post each concept to.
//
//   const auto mapa = co_await ContabilidadService::fetchCuentas(idNegocio);   // nothing on failure
//   const ResultadoServicio r = co_await ContabilidadService::guardarCuentas(idNegocio, cuentas);
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QCoroTask>

#include <optional>

class ContabilidadService {
public:
    // GET "/api/contabilidad/<id>/cuentas": the object on 200 ({`conceptos`, `cuentas`}); nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> fetchCuentas(qint64 idNegocio);
    // PUT the same path with {cuentas}. Success on 200; text `mensaje`, else `error`, else "Error al guardar".
    static QCoro::Task<ResultadoServicio> guardarCuentas(qint64 idNegocio, QJsonObject cuentas);
};
