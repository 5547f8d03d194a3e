/*
 * Reads and saves the chart accounts of one business, both on the path built by ruta. The read
 * hands the answer to lectura::objeto and answers nothing on any exception; the save wraps the
 * accounts under `cuentas` and turns the answer into a ResultadoServicio through a ReglaResultado
 * that accepts only 200.
 */
#include "services/contabilidad_service.h"

#include "services/api_client.h"

namespace {
QString ruta(qint64 idNegocio)
{
    return QStringLiteral("/api/contabilidad/") + QString::number(idNegocio) + QStringLiteral("/cuentas");
}
}

QCoro::Task<std::optional<QJsonObject>> ContabilidadService::fetchCuentas(qint64 idNegocio)
{
    try {
        co_return lectura::objeto(co_await ApiClient::get(ruta(idNegocio)));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<ResultadoServicio> ContabilidadService::guardarCuentas(qint64 idNegocio, QJsonObject cuentas)
{
    try {
        const RespuestaApi r = co_await ApiClient::put(ruta(idNegocio), QJsonObject{{QStringLiteral("cuentas"), cuentas}});
        ReglaResultado regla;
        regla.estadosExito = {200};
        regla.clavesTexto = {QStringLiteral("mensaje"), QStringLiteral("error")};
        regla.porDefecto = QStringLiteral("Error al guardar");
        regla.conData = false;
        co_return ResultadoServicio::desde(r, regla);
    } catch (const std::exception &e) {
        co_return ResultadoServicio::fallo(ResultadoServicio::textoConexion(TextoConexion::ErrorDeConexion, QString::fromUtf8(e.what())));
    }
}
