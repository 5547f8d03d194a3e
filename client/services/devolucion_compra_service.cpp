/*
 * Purchase returns under "/api/devoluciones-compra": the paged list, the reasons, the returns of
 * one purchase, creation and the retry of the adjustment document. Both writes first require a
 * connected answer with an object body, else a failure whose text comes from textoConexion; then
 * they build their result object by hand from the body.
 */
#include "services/devolucion_compra_service.h"

namespace {
QString textoConexion(const RespuestaApi &r)
{
    // A connected answer without an object body names its HTTP status, so a 502 page reads
    // "...(HTTP 502)"; without a connection the transport's own error is used.
    return ResultadoServicio::textoConexion(
        TextoConexion::ErrorDeConexion,
        r.conectada() ? QStringLiteral("la respuesta del servidor no es válida (HTTP %1)").arg(r.status) : r.error);
}
}

QCoro::Task<PaginaLista> DevolucionCompraService::fetchPaginado(qint64 idNegocio, int page, QString search)
{
    // The page size is fixed at kPorPagina, and the same value goes into the page rule so both
    // agree.
    const ConsultaLista c{.pagina = page, .porPagina = kPorPagina, .busqueda = search};
    const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/devoluciones-compra/") + QString::number(idNegocio) + QLatin1Char('?')
                                                   + c.manual());
    co_return PaginaLista::desde(r, {.porPagina = kPorPagina});
}

QCoro::Task<std::optional<QJsonArray>> DevolucionCompraService::fetchMotivos()
{
    // The reasons come from the body's `motivos` list.
    co_return lectura::listaEn(co_await ApiClient::get(QStringLiteral("/api/devoluciones-compra/motivos")), QStringLiteral("motivos"));
}

QCoro::Task<std::optional<QJsonObject>> DevolucionCompraService::fetchDeCompra(qint64 idCompra)
{
    co_return lectura::objeto(co_await ApiClient::get(QStringLiteral("/api/devoluciones-compra/compra/") + QString::number(idCompra)));
}

QCoro::Task<ResultadoServicio> DevolucionCompraService::crear(QJsonObject solicitud, QString clave)
{
    const RespuestaApi r = co_await ApiClient::post(QStringLiteral("/api/devoluciones-compra/crear"), solicitud, std::nullopt,
                                                    clave);
    const std::optional<QJsonObject> o = r.objeto();
    // This is checked before the status, so even a 201 without an object body is reported as a
    // connection failure.
    if (!r.conectada() || !o)
        co_return ResultadoServicio::fallo(textoConexion(r), QStringLiteral("mensaje"));
    // Success needs both a 200 or 201 and `success` true; a 201 with success false is a failure.
    const bool ok = (r.status == 200 || r.status == 201) && lectura::esVerdadero(o->value(QStringLiteral("success")));
    QStringList advertencias;
    // Warnings that are not texts are dropped; a missing `advertencias` gives an empty list.
    for (const QJsonValue &v : o->value(QStringLiteral("advertencias")).toArray())
        if (v.isString())
            advertencias << v.toString();
    QJsonObject out{{QStringLiteral("success"), ok},
                    {QStringLiteral("devolucion"), o->value(QStringLiteral("devolucion"))},
                    {QStringLiteral("compra"), o->value(QStringLiteral("compra"))},
                    {QStringLiteral("advertencias"), QJsonArray::fromStringList(advertencias)}};
    // `mensaje` wins over `error`; the default text is added only on a failure, so a success
    // without a text carries no `mensaje` key.
    const std::optional<QString> texto = lectura::primerTexto(*o, {QStringLiteral("mensaje"), QStringLiteral("error")});
    if (texto)
        out.insert(QStringLiteral("mensaje"), *texto);
    else if (!ok)
        out.insert(QStringLiteral("mensaje"), QStringLiteral("No se pudo registrar la devolución"));
    co_return ResultadoServicio(out);
}

QCoro::Task<ResultadoServicio> DevolucionCompraService::reintentarAjuste(qint64 idNegocio, qint64 idDevolucion)
{
    // An empty body and no idempotency key.
    const RespuestaApi r = co_await ApiClient::post(QStringLiteral("/api/devoluciones-compra/%1/emitir-ajuste/%2").arg(idNegocio).arg(idDevolucion), {});
    const std::optional<QJsonObject> o = r.objeto();
    if (!r.conectada() || !o)
        co_return ResultadoServicio::fallo(textoConexion(r), QStringLiteral("mensaje"), QStringLiteral("ok"));
    // The text is `resultado`.`mensaje`, else the body's `error`, else "Sin respuesta".
    const QString mensaje = lectura::primerTexto(o->value(QStringLiteral("resultado")).toObject(), {QStringLiteral("mensaje")})
                                .value_or(lectura::primerTexto(*o, {QStringLiteral("error")}).value_or(QStringLiteral("Sin respuesta")));
    // `ok` is the body's own flag whatever the HTTP status, since only the connection and the
    // object body were checked above.
    co_return ResultadoServicio(QJsonObject{{QStringLiteral("ok"), lectura::esVerdadero(o->value(QStringLiteral("ok")))},
                                            {QStringLiteral("mensaje"), mensaje}});
}
