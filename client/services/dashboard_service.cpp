/*
 * Fetches the home panel's data and turns any failure into the text the panel shows.
 * fetchDashboard accepts only a 200 whose body is a JSON object; every other answer goes through
 * textoFallo, and an exception becomes its own message or a generic one.
 */
#include "services/dashboard_service.h"

QString DashboardService::textoFallo(const RespuestaApi &r)
{
    // Transport failure: a time-out has its own text; otherwise the transport's error, or a
    // generic text when that error is empty.
    if (!r.conectada())
        return r.vencida ? QStringLiteral("El servidor no respondió a tiempo")
                         : (r.error.isEmpty() ? QStringLiteral("No se pudo conectar con el servidor") : r.error);
    QString detalle = r.texto();
    if (const std::optional<QJsonObject> o = r.objeto()) {
        // The first key present decides: if `error` exists but is not a text, the loop stops and
        // the raw body stays, without trying `message`; {error: 5, message: "x"} keeps the raw
        // body.
        for (const QString &clave : {QStringLiteral("error"), QStringLiteral("message")}) {
            const QJsonValue v = o->value(clave);
            if (!v.isUndefined()) {
                if (v.isString())
                    detalle = v.toString();
                break;
            }
        }
    }
    return QStringLiteral("Exception: Error %1: %2").arg(r.status).arg(detalle);
}

QCoro::Task<ResultadoDashboard> DashboardService::fetchDashboard(qint64 idNegocio)
{
    try {
        const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/dashboard/") + QString::number(idNegocio));
        // A 200 whose body is no object falls through to textoFallo and reads "Exception: Error
        // 200: ...".
        if (r.status == 200)
            if (const std::optional<QJsonObject> o = r.objeto())
                co_return ResultadoDashboard{*o, {}};
        co_return ResultadoDashboard{std::nullopt, textoFallo(r)};
    } catch (const std::exception &e) {
        co_return ResultadoDashboard{std::nullopt, QString::fromUtf8(e.what())};
    } catch (...) {
        co_return ResultadoDashboard{std::nullopt, QStringLiteral("No se pudieron cargar los datos")};
    }
}
