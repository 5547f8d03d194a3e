/*
 * Builds the ICA tariff requests and the municipality search, and turns their answers into values
 * for the configuration screens. The reads go through ApiClient::get and the lectura helpers; on
 * failure they give an empty list or nothing. The three writes share resultado, which sets success
 * from one expected status, always sets a message, and lifts tarifa_ica into `data`. The writes
 * catch std::exception and report its text as a connection error.
 */
#include "services/tarifas_ica_service.h"

#include "services/api_client.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace {
// The body's text or the operation's default; the tariff under `data`.
ResultadoServicio resultado(const RespuestaApi &r, int estado, const QString &porDefecto)
{
    // A connection failure carries the client's own error text through textoConexion.
    if (!r.conectada())
        return ResultadoServicio::fallo(ResultadoServicio::textoConexion(TextoConexion::ErrorDeConexion, r.error));
    const auto cuerpo = r.objeto();
    // A body that is not an object is reported together with its status. For example, a 502 error
    // page gives "...no es válida (HTTP 502)".
    if (!cuerpo)
        return ResultadoServicio::fallo(ResultadoServicio::textoConexion(
            TextoConexion::ErrorDeConexion, QStringLiteral("la respuesta del servidor no es válida (HTTP %1)").arg(r.status)));
    // `message` is set on success as well. Only the exact expected status counts as success.
    QJsonObject mapa{{QStringLiteral("success"), r.status == estado},
                     {QStringLiteral("message"),
                      lectura::primerTexto(*cuerpo, {QStringLiteral("mensaje"), QStringLiteral("error")}).value_or(porDefecto)}};
    // `data` is added only when the answer has tarifa_ica, so a result whose answer lacks it has
    // no `data`.
    if (cuerpo->contains(QStringLiteral("tarifa_ica")))
        mapa.insert(QStringLiteral("data"), cuerpo->value(QStringLiteral("tarifa_ica")));
    return ResultadoServicio(mapa);
}
}

QString TarifasIcaService::rutaMunicipios(const QString &texto)
{
    QUrlQuery q;
    // The result count is fixed at 30.
    q.addQueryItem(QStringLiteral("limite"), QStringLiteral("30"));
    const QString t = texto.trimmed();
    if (!t.isEmpty()) {
        // Form encoding: reserved and non-ASCII characters escaped, a blank as "+".
        QString valor = QString::fromLatin1(QUrl::toPercentEncoding(t));
        valor.replace(QStringLiteral("%20"), QStringLiteral("+"));
        // The text is already encoded, so it is appended as is after limite. For example, " San
        // José " becomes "q=San+Jos%C3%A9".
        return QStringLiteral("/api/config/municipios?") + q.toString(QUrl::FullyEncoded) + QStringLiteral("&q=") + valor;
    }
    return QStringLiteral("/api/config/municipios?") + q.toString(QUrl::FullyEncoded);
}

QCoro::Task<QList<MunicipioDane>> TarifasIcaService::fetchMunicipios(QString texto)
{
    try {
        const RespuestaApi r = co_await ApiClient::get(rutaMunicipios(texto));
        // A failed or malformed answer yields an empty list, which looks the same as a search with
        // no matches.
        co_return lectura::objetos(lectura::listaEn(r, QStringLiteral("items")).value_or(QJsonArray{}));
    } catch (...) {
        co_return QList<MunicipioDane>{};
    }
}

QCoro::Task<std::optional<QList<TarifaIca>>> TarifasIcaService::fetchTarifas(qint64 idNegocio)
{
    try {
        const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/config/tarifas-ica/") + QString::number(idNegocio));
        const auto cuerpo = lectura::objeto(r);
        // Unlike the municipality search, a failure here gives nothing, so a caller can tell it
        // apart from a business with no tariffs. A missing `items` gives an empty list.
        if (!cuerpo)
            co_return std::nullopt;
        co_return lectura::objetos(cuerpo->value(QStringLiteral("items")).toArray());
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<ResultadoServicio> TarifasIcaService::crear(QJsonObject cuerpo, QString clave)
{
    try {
        const RespuestaApi r = co_await ApiClient::post(QStringLiteral("/api/config/tarifas-ica"), cuerpo, std::nullopt, clave);
        co_return resultado(r, 201, QStringLiteral("No se pudo crear la tarifa"));
    } catch (const std::exception &e) {
        co_return ResultadoServicio::fallo(ResultadoServicio::textoConexion(TextoConexion::ErrorDeConexion, QString::fromUtf8(e.what())));
    }
}

QCoro::Task<ResultadoServicio> TarifasIcaService::actualizar(qint64 idTarifa, QJsonObject cuerpo)
{
    try {
        const RespuestaApi r = co_await ApiClient::put(QStringLiteral("/api/config/tarifas-ica/") + QString::number(idTarifa), cuerpo);
        co_return resultado(r, 200, QStringLiteral("No se pudo actualizar la tarifa"));
    } catch (const std::exception &e) {
        co_return ResultadoServicio::fallo(ResultadoServicio::textoConexion(TextoConexion::ErrorDeConexion, QString::fromUtf8(e.what())));
    }
}

QCoro::Task<ResultadoServicio> TarifasIcaService::eliminar(qint64 idTarifa)
{
    try {
        const RespuestaApi r = co_await ApiClient::del(QStringLiteral("/api/config/tarifas-ica/") + QString::number(idTarifa));
        co_return resultado(r, 200, QStringLiteral("No se pudo eliminar la tarifa"));
    } catch (const std::exception &e) {
        co_return ResultadoServicio::fallo(ResultadoServicio::textoConexion(TextoConexion::ErrorDeConexion, QString::fromUtf8(e.what())));
    }
}
