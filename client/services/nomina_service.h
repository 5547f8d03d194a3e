#pragma once
// Monthly payroll on the server ("/api/nomina"): periods and their payslips, a month's
// parameters, the liquidation of a draft, closing, deleting a draft, and the retry and annulment
// of a payslip's electronic payroll before DIAN. Static coroutines that never throw; no payroll
// request carries an idempotency key.
//
//   const std::optional<QList<QJsonObject>> periodos = co_await NominaService::listarPeriodos(idNegocio);
//   const ResultadoServicio r = co_await NominaService::liquidar(idNegocio, 2026, 3, empleados);
//   if (r.exito()) ... r.texto() ...
//   const ResultadoServicio e = co_await NominaService::reintentarEmision(idNegocio, idComprobante);
//   if (e.exito()) ... else e.valor("mensaje") ...
#include "services/resultado_servicio.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

class NominaService {
public:
    // GET "/api/nomina/<id>/periodos": the answer's `periodos` on 200; nothing on any failure.
    static QCoro::Task<std::optional<QList<QJsonObject>>> listarPeriodos(qint64 idNegocio);
    // GET "/api/nomina/<id>/parametros?anio=&mes=": the body on 200, else nothing.
    static QCoro::Task<std::optional<QJsonObject>> parametros(qint64 idNegocio, int anio, int mes);
    // GET "/api/nomina/periodo/<id>": the period with `comprobantes` on 200, else nothing.
    static QCoro::Task<std::optional<QJsonObject>> detallePeriodo(qint64 idPeriodo);

    // POST "/api/nomina/<id>/liquidar" with {anio, mes, dias_default: 30, empleados}:
    // {success: status 200, periodo, message: `mensaje`, else `error`, else on a failure
    // "Error al liquidar"}.
    static QCoro::Task<ResultadoServicio> liquidar(qint64 idNegocio, int anio, int mes, QJsonArray empleados);
    // PUT "/api/nomina/periodo/<id>/cerrar" with {}; failure default "Error al cerrar".
    static QCoro::Task<ResultadoServicio> cerrarPeriodo(qint64 idPeriodo);
    // DELETE "/api/nomina/periodo/<id>"; failure default "No se pudo eliminar".
    static QCoro::Task<ResultadoServicio> eliminarPeriodo(qint64 idPeriodo);

    // POST "/api/nomina/<id>/emitir/<id_comprobante>" with {}: {ok: the body's `ok` is true,
    // comprobante, mensaje: `resultado`.`mensaje`, else `error`, else none}, whatever the status.
    static QCoro::Task<ResultadoServicio> reintentarEmision(qint64 idNegocio, qint64 idComprobante);
    // POST "/api/nomina/<id>/anular/<id_comprobante>" with {motivo} (trimmed; {} when blank).
    static QCoro::Task<ResultadoServicio> anularEmision(qint64 idNegocio, qint64 idComprobante, QString motivo);

    // The result of an answer of the two DIAN operations (exposed for the tests of its rule).
    static ResultadoServicio resultadoDian(const RespuestaApi &r);
};
