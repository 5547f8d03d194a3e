/*
 * Implements the shared document operations as free functions over a base path the caller gives.
 * Each one builds its route from that base, sends it through ApiClient, and turns the answer into
 * a page, an optional object or a result. All the write calls share one rule builder, so
 * registration differs from update and action only in the statuses it accepts and its success
 * mode. The charge is read by ResultadoCobro instead.
 */
#include "services/documento_api.h"

#include "services/api_client.h"

#include <QUrl>

namespace documento_api {
namespace {
// Every write rule has the same fixed parts: the text comes from `mensaje`, the fixed default
// applies only on failure, there is no `data` copy, a JSON object is required, and the connection
// failure uses the server wording. Only the statuses, the mode and the payload keys vary.
ReglaResultado regla(QList<int> estados, ModoExito modo, QStringList carga)
{
    return {.estadosExito = std::move(estados),
            .porDefecto = QStringLiteral("Error en la transacción"),
            .claveTexto = QStringLiteral("mensaje"),
            .porDefectoSoloEnFallo = true,
            .conData = false,
            .exigeObjeto = true,
            .clavesCarga = std::move(carga),
            .modo = modo,
            .conexion = TextoConexion::ErrorConServidor};
}

// Appends the id, and "/accion" only when an action is given. For example,
// ruta("/api/cotizaciones/", 7, "anular") gives "/api/cotizaciones/7/anular", and with no action
// it gives "/api/cotizaciones/7".
QString ruta(const QString &base, qint64 id, const QString &accion = {})
{
    QString r = base + QString::number(id);
    if (!accion.isEmpty())
        r += QLatin1Char('/') + accion;
    return r;
}
}

QString consultaHistorial(int page, int porPagina, const QString &search, const QString &sortBy, bool ascending, const QString &estado,
                          const QByteArray &sinCodificar)
{
    // The percent-encoded output is plain ASCII, so decoding it as Latin-1 loses nothing.
    const auto codificar = [&sinCodificar](const QString &t) { return QString::fromLatin1(QUrl::toPercentEncoding(t, sinCodificar)); };
    // The multi-argument arg fills %3 to %6 in a single pass, so a "%" left in the encoded search
    // is never taken for a later placeholder.
    return QStringLiteral("page=%1&per_page=%2&search=%3&sort_by=%4&ascending=%5&estado=%6")
        .arg(page)
        .arg(porPagina)
        .arg(codificar(search), sortBy, ascending ? QStringLiteral("true") : QStringLiteral("false"), codificar(estado));
}

QCoro::Task<PaginaLista> historial(QString base, qint64 idNegocio, QString consulta, int porPagina)
{
    // The query is appended after "?" exactly as given, so the caller must pass it already
    // encoded, as consultaHistorial produces it.
    const RespuestaApi r = co_await ApiClient::get(base + QStringLiteral("historial/") + QString::number(idNegocio) + QLatin1Char('?') + consulta);
    co_return PaginaLista::desde(r, {.porPagina = porPagina, .fallo = PaginaLista::Fallo::ConRed});
}

QCoro::Task<std::optional<QJsonObject>> detalle(QString base, qint64 id)
{
    co_return lectura::objeto(co_await ApiClient::get(base + QStringLiteral("detalle/") + QString::number(id)));
}

QCoro::Task<ResultadoServicio> registrar(QString base, QJsonObject cuerpo, QString clave, QStringList carga)
{
    // The dialog's key goes in the fourth argument, and std::nullopt leaves the wait at its
    // default.
    const RespuestaApi r = co_await ApiClient::post(base + QStringLiteral("registrar"), cuerpo, std::nullopt, clave);
    co_return ResultadoServicio::desde(r, regla({200, 201}, ModoExito::Estado, std::move(carga)));
}

QCoro::Task<ResultadoServicio> actualizar(QString base, qint64 id, QJsonObject cuerpo, QStringList carga)
{
    const RespuestaApi r = co_await ApiClient::put(ruta(base, id), cuerpo);
    co_return ResultadoServicio::desde(r, regla({200}, ModoExito::EstadoYCuerpo, std::move(carga)));
}

QCoro::Task<ResultadoServicio> accion(QString base, qint64 id, QString accion, QJsonObject cuerpo, QStringList carga)
{
    const RespuestaApi r = co_await ApiClient::post(ruta(base, id, accion), cuerpo);
    co_return ResultadoServicio::desde(r, regla({200}, ModoExito::EstadoYCuerpo, std::move(carga)));
}

QCoro::Task<ResultadoCobro> cobrar(QString base, qint64 id, QString accion, QJsonObject cuerpo, QString clave)
{
    // The answer is read by ResultadoCobro::desde, not by a write rule, so none of the texts of
    // `regla` apply.
    co_return ResultadoCobro::desde(co_await ApiClient::post(ruta(base, id, accion), cuerpo, std::nullopt, clave));
}

QString rutaPrevisualizar(const QString &base, qint64 id)
{
    // Builds the same route as an action named "previsualizar".
    return ruta(base, id, QStringLiteral("previsualizar"));
}
}
