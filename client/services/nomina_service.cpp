/*
 * Builds the payroll requests and turns each answer into a result. The readers give nothing on
 * failure through lectura. The period writes share the rule from regla and differ only in their
 * default text and payload. The two DIAN operations share resultadoDian: it judges success by the
 * body's ok instead of the status, then takes the message from the nested resultado object.
 */
#include "services/nomina_service.h"

#include "services/api_client.h"

namespace {
// Only paths scoped to a business start here; the paths for one period use
// "/api/nomina/periodo/<id>" without the business id.
QString base(qint64 idNegocio)
{
    return QStringLiteral("/api/nomina/%1").arg(idNegocio);
}

// porDefectoSoloEnFallo keeps the default text off a successful result. With conData false, the
// whole answer is not stored; only the listed carga keys are carried, periodo in the case of
// liquidar.
ReglaResultado regla(const QString &porDefecto, const QStringList &carga = {})
{
    ReglaResultado r;
    r.porDefecto = porDefecto;
    r.porDefectoSoloEnFallo = true;
    r.conData = false;
    r.clavesCarga = carga;
    return r;
}
}

QCoro::Task<std::optional<QList<QJsonObject>>> NominaService::listarPeriodos(qint64 idNegocio)
{
    const RespuestaApi r = co_await ApiClient::get(base(idNegocio) + QStringLiteral("/periodos"));
    const std::optional<QJsonArray> periodos = lectura::listaEn(r, QStringLiteral("periodos"));
    if (!periodos)
        co_return std::nullopt;
    co_return lectura::objetos(*periodos);
}

QCoro::Task<std::optional<QJsonObject>> NominaService::parametros(qint64 idNegocio, int anio, int mes)
{
    // With business 5, anio 2026 and mes 3, the path is
    // "/api/nomina/5/parametros?anio=2026&mes=3"; arg does not zero-pad the month.
    const RespuestaApi r = co_await ApiClient::get(base(idNegocio) + QStringLiteral("/parametros?anio=%1&mes=%2").arg(anio).arg(mes));
    co_return lectura::objeto(r);
}

QCoro::Task<std::optional<QJsonObject>> NominaService::detallePeriodo(qint64 idPeriodo)
{
    const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/nomina/periodo/%1").arg(idPeriodo));
    co_return lectura::objeto(r);
}

QCoro::Task<ResultadoServicio> NominaService::liquidar(qint64 idNegocio, int anio, int mes, QJsonArray empleados)
{
    // dias_default is fixed at 30 for every liquidation, whatever the month.
    const QJsonObject cuerpo{{QStringLiteral("anio"), anio},
                             {QStringLiteral("mes"), mes},
                             {QStringLiteral("dias_default"), 30},
                             {QStringLiteral("empleados"), empleados}};
    const RespuestaApi r = co_await ApiClient::post(base(idNegocio) + QStringLiteral("/liquidar"), cuerpo);
    co_return ResultadoServicio::desde(r, regla(QStringLiteral("Error al liquidar"), {QStringLiteral("periodo")}));
}

QCoro::Task<ResultadoServicio> NominaService::cerrarPeriodo(qint64 idPeriodo)
{
    // Closing sends an empty object as the PUT body.
    const RespuestaApi r = co_await ApiClient::put(QStringLiteral("/api/nomina/periodo/%1/cerrar").arg(idPeriodo), QJsonObject());
    co_return ResultadoServicio::desde(r, regla(QStringLiteral("Error al cerrar")));
}

QCoro::Task<ResultadoServicio> NominaService::eliminarPeriodo(qint64 idPeriodo)
{
    const RespuestaApi r = co_await ApiClient::del(QStringLiteral("/api/nomina/periodo/%1").arg(idPeriodo));
    co_return ResultadoServicio::desde(r, regla(QStringLiteral("No se pudo eliminar")));
}

ResultadoServicio NominaService::resultadoDian(const RespuestaApi &r)
{
    // CuerpoOk with claveExito "ok" makes the body's ok the test of success. clavesTexto is
    // emptied, so only mensaje is looked up by the rule. Both porDefecto flags are set while no
    // porDefecto text is given, so no default message is added in either outcome.
    ReglaResultado regla;
    regla.modo = ModoExito::CuerpoOk;
    regla.claveExito = QStringLiteral("ok");
    regla.claveTexto = QStringLiteral("mensaje");
    regla.clavesTexto = {};
    regla.porDefectoSoloEnExito = true;
    regla.porDefectoSoloEnFallo = true;
    regla.exigeObjeto = true;
    regla.conData = false;
    regla.clavesCarga = {QStringLiteral("comprobante")};
    ResultadoServicio s = ResultadoServicio::desde(r, regla);
    // The message is then replaced from the body, with resultado.mensaje preferred over the
    // top-level error. When neither is present, whatever desde set stays. An answer that never
    // connected, or a body that is not an object, skips this step entirely.
    if (const std::optional<QJsonObject> cuerpo = r.conectada() ? r.objeto() : std::nullopt) {
        const QJsonValue resultado = cuerpo->value(QStringLiteral("resultado"));
        const std::optional<QString> texto = lectura::primerTexto(resultado.toObject(), {QStringLiteral("mensaje")});
        if (texto)
            s.insertar(QStringLiteral("mensaje"), *texto);
        else if (const auto error = lectura::primerTexto(*cuerpo, {QStringLiteral("error")}))
            s.insertar(QStringLiteral("mensaje"), *error);
    }
    return s;
}

QCoro::Task<ResultadoServicio> NominaService::reintentarEmision(qint64 idNegocio, qint64 idComprobante)
{
    // The retry sends an empty object, and the payslip id goes after emitir in the path.
    const RespuestaApi r = co_await ApiClient::post(base(idNegocio) + QStringLiteral("/emitir/%1").arg(idComprobante), QJsonObject());
    co_return resultadoDian(r);
}

QCoro::Task<ResultadoServicio> NominaService::anularEmision(qint64 idNegocio, qint64 idComprobante, QString motivo)
{
    QJsonObject cuerpo;
    if (const QString m = motivo.trimmed(); !m.isEmpty())
        cuerpo.insert(QStringLiteral("motivo"), m);
    const RespuestaApi r = co_await ApiClient::post(base(idNegocio) + QStringLiteral("/anular/%1").arg(idComprobante), cuerpo);
    co_return resultadoDian(r);
}
