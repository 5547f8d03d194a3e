/*
 * Implements the cash-register calls. Each reading coroutine GETs a path under kBase built from a
 * business or shift id, and turns any failure, including a thrown exception, into an empty or
 * default value. Each writing coroutine POSTs a body made beforehand by the matching cuerpo
 * builder, together with the caller's key, and reads the answer through the shared resultado rule.
 * previewCierreMensual is a reading that reports its failure as text inside a PreviewCierreMensual
 * rather than as nothing.
 */
#include "services/caja_service.h"
#include "services/api_client.h"

namespace {
// Every path is this prefix plus an id or a word, so it must keep its trailing slash; id 7 gives
// "/api/caja/7/actual".
const QString kBase = QStringLiteral("/api/caja/");

// Writing rule of the register: the body's `error`, else the success text only on success.
ResultadoServicio resultado(const RespuestaApi &r, int exito, const QString &textoExito, bool conData)
{
    // Both a failed connection and a body that is not an object are caught here first, so both
    // answer with the same sinConexion text.
    if (!r.conectada() || !r.objeto())
        return ResultadoServicio::fallo(CajaService::sinConexion());
    // Only the one status passed as exito counts as success. The text is the body's `error`, else
    // textoExito, and that default is used only on success, so a refusal without `error` carries
    // no text. abrir and cerrar ask for the body as data; the movement and the monthly close do
    // not.
    return ResultadoServicio::desde(r, {.estadosExito = {exito},
                                        .clavesTexto = {QStringLiteral("error")},
                                        .porDefecto = textoExito,
                                        .porDefectoSoloEnExito = true,
                                        .conData = conData,
                                        .conexion = TextoConexion::SinConexion});
}
}

QCoro::Task<std::optional<QJsonObject>> CajaService::cajaActual(qint64 idNegocio)
{
    // The try turns any exception from the request or the reading into no value, so a caller only
    // has to test the optional.
    try {
        const RespuestaApi r = co_await ApiClient::get(kBase + QString::number(idNegocio) + QStringLiteral("/actual"));
        co_return lectura::objetoEn(r, QStringLiteral("caja"));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QJsonObject>> CajaService::mesPendiente(qint64 idNegocio)
{
    try {
        const RespuestaApi r = co_await ApiClient::get(kBase + QString::number(idNegocio) + QStringLiteral("/mes-pendiente"));
        co_return lectura::objetoEn(r, QStringLiteral("pendiente"));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<BaseSugerida> CajaService::baseSugerida(qint64 idNegocio)
{
    try {
        const RespuestaApi r = co_await ApiClient::get(kBase + QString::number(idNegocio) + QStringLiteral("/base-sugerida"));
        const auto o = lectura::objeto(r);
        if (!o)
            co_return BaseSugerida{};
        const QJsonValue monto = o->value(QStringLiteral("base_sugerida"));
        if (!monto.isUndefined() && !monto.isNull() && !monto.isDouble())
            co_return BaseSugerida{};
        BaseSugerida b;
        b.monto = monto.toDouble(0);
        // `origen` is kept only when it is a string; another type leaves it empty while the amount
        // still counts.
        if (o->value(QStringLiteral("origen")).isString())
            b.origen = o->value(QStringLiteral("origen")).toString();
        co_return b;
    } catch (...) {
        co_return BaseSugerida{};
    }
}

QJsonObject CajaService::cuerpoApertura(qint64 idNegocio, std::optional<qint64> idSede, const QString &notas, Dinero baseInicial)
{
    // id_negocio and base_inicial are always sent; the optional keys are added only when they
    // carry something, never as null or empty.
    QJsonObject cuerpo{{QStringLiteral("id_negocio"), idNegocio}, {QStringLiteral("base_inicial"), baseInicial.aJson()}};
    if (!notas.isEmpty())
        cuerpo.insert(QStringLiteral("notas"), notas);
    if (idSede)
        cuerpo.insert(QStringLiteral("id_sede"), *idSede);
    return cuerpo;
}

QCoro::Task<ResultadoServicio> CajaService::abrir(QJsonObject cuerpo, QString clave)
{
    try {
        // The path carries no id: the business travels inside the body that cuerpoApertura built.
        const RespuestaApi r = co_await ApiClient::post(kBase + QStringLiteral("abrir"), cuerpo, {}, clave);
        co_return resultado(r, 201, QStringLiteral("Caja abierta"), true);
    } catch (...) {
        co_return ResultadoServicio::fallo(sinConexion());
    }
}

QJsonObject CajaService::cuerpoMovimiento(const QString &categoria, const QString &concepto, const QString &tipo, Dinero monto)
{
    // Callers must mind the argument order: tipo is the third argument, although it is the first
    // key written.
    return {{QStringLiteral("tipo"), tipo}, {QStringLiteral("categoria"), categoria}, {QStringLiteral("concepto"), concepto},
            {QStringLiteral("monto"), monto.aJson()}};
}

QCoro::Task<ResultadoServicio> CajaService::registrarMovimiento(qint64 idCajaSesion, QJsonObject cuerpo, QString clave)
{
    try {
        const RespuestaApi r = co_await ApiClient::post(kBase + QString::number(idCajaSesion) + QStringLiteral("/movimiento"), cuerpo, {}, clave);
        co_return resultado(r, 201, QStringLiteral("Movimiento registrado"), false);
    } catch (...) {
        co_return ResultadoServicio::fallo(sinConexion());
    }
}

QJsonObject CajaService::cuerpoCierre(const QString &notas, Dinero saldoContado)
{
    QJsonObject cuerpo{{QStringLiteral("saldo_contado"), saldoContado.aJson()}};
    if (!notas.isEmpty())
        cuerpo.insert(QStringLiteral("notas"), notas);
    return cuerpo;
}

QCoro::Task<ResultadoServicio> CajaService::cerrar(qint64 idCajaSesion, QJsonObject cuerpo, QString clave)
{
    try {
        const RespuestaApi r = co_await ApiClient::post(kBase + QString::number(idCajaSesion) + QStringLiteral("/cerrar"), cuerpo, {}, clave);
        // Closing a shift is the one writing here that succeeds on 200 rather than 201.
        co_return resultado(r, 200, QStringLiteral("Caja cerrada"), true);
    } catch (...) {
        co_return ResultadoServicio::fallo(sinConexion());
    }
}

QCoro::Task<std::optional<ReporteData>> CajaService::detalle(qint64 idCajaSesion)
{
    try {
        const RespuestaApi r = co_await ApiClient::get(kBase + QString::number(idCajaSesion) + QStringLiteral("/detalle"));
        const auto o = lectura::objeto(r);
        if (!o)
            co_return std::nullopt;
        co_return ReporteData::fromJson(*o);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<PreviewCierreMensual> CajaService::previewCierreMensual(qint64 idNegocio, int anio, int mes)
{
    // p is declared before the try so that the catch fills the same value; it starts unsuccessful
    // with an empty message.
    PreviewCierreMensual p;
    try {
        // anio and mes go as plain numbers, so mes 3 is written "3", not "03".
        const RespuestaApi r = co_await ApiClient::get(kBase + QString::number(idNegocio)
                                                       + QStringLiteral("/cierre-mensual/preview?anio=%1&mes=%2").arg(anio).arg(mes));
        const auto o = r.objeto();
        // Unlike the readings above, this failure is reported as the sinConexion message rather
        // than as nothing.
        if (!r.conectada() || !o) {
            p.message = sinConexion();
            co_return PreviewCierreMensual(p);
        }
        // Only 200 yields the report. Any other status with an object body takes its `error` text
        // or the fixed preview text, and success stays false.
        if (r.status == 200) {
            p.success = true;
            p.reporte = ReporteData::fromJson(*o);
        } else {
            p.message = lectura::primerTexto(*o, {QStringLiteral("error")}).value_or(QStringLiteral("No se pudo generar la vista previa"));
        }
    } catch (...) {
        // success is reset in case the exception came after it had already been set to true.
        p.success = false;
        p.message = sinConexion();
    }
    co_return PreviewCierreMensual(p);
}

QJsonObject CajaService::cuerpoCierreMensual(int anio, int mes, const QString &notas)
{
    QJsonObject cuerpo{{QStringLiteral("anio"), anio}, {QStringLiteral("mes"), mes}};
    if (!notas.isEmpty())
        cuerpo.insert(QStringLiteral("notas"), notas);
    return cuerpo;
}

QCoro::Task<ResultadoServicio> CajaService::cerrarMes(qint64 idNegocio, QJsonObject cuerpo, QString clave)
{
    try {
        // The monthly close posts to the business path, not a shift path, and its result carries
        // no data.
        const RespuestaApi r = co_await ApiClient::post(kBase + QString::number(idNegocio) + QStringLiteral("/cierre-mensual"), cuerpo, {}, clave);
        co_return resultado(r, 201, QStringLiteral("Mes cerrado"), false);
    } catch (...) {
        co_return ResultadoServicio::fallo(sinConexion());
    }
}
