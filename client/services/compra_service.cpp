/*
 * Talks to the purchase endpoints under "/api/compras/": recording a purchase, the paged history,
 * accounts payable with their payments, and retrying a purchase's emission. The writing coroutines
 * share objetoDe, which yields the body object or a connection text. They then check the status
 * and rebuild a small result object holding `success`, `mensaje` and the fields callers read. The
 * readings hand the answer straight to the shared lectura and PaginaLista helpers.
 */
#include "services/compra_service.h"

namespace {
const QString kError = QStringLiteral("error");
const QString kMensaje = QStringLiteral("mensaje");

// The object of an answer, or the connection text of why there is none.
std::optional<QJsonObject> objetoDe(const RespuestaApi &r, QString *porque)
{
    // A body counts only when the request connected and parsed as a JSON object. Otherwise porque,
    // which must not be null, gets the connection text: the HTTP status when the server answered
    // with something else, for example "(HTTP 502)" for an HTML page, or the transport error when
    // there was no connection.
    const std::optional<QJsonValue> v = r.json();
    if (r.conectada() && v && v->isObject())
        return v->toObject();
    *porque = ResultadoServicio::textoConexion(
        TextoConexion::ErrorDeConexion,
        r.conectada() ? QStringLiteral("la respuesta del servidor no es válida (HTTP %1)").arg(r.status) : r.error);
    return std::nullopt;
}
}

QCoro::Task<ResultadoServicio> CompraService::registrarCompra(QJsonObject solicitud, QString clave)
{
    const RespuestaApi r = co_await ApiClient::post(QStringLiteral("/api/compras/registro"), solicitud, std::nullopt, clave);
    QString porque;
    const std::optional<QJsonObject> o = objetoDe(r, &porque);
    if (!o)
        co_return ResultadoServicio::fallo(porque, kError);
    // Only 201 counts as success; any other status takes the body's `error` or the fixed server
    // text.
    if (r.status != 201)
        co_return ResultadoServicio::fallo(lectura::primerTexto(*o, {kError}).value_or(QStringLiteral("Error en el servidor")), kError);
    // The result is rebuilt rather than passed through. codigo and compra are copied as found, so
    // a missing one stays missing instead of becoming null.
    co_return ResultadoServicio(QJsonObject{{QStringLiteral("success"), true},
                                            {kMensaje, lectura::primerTexto(*o, {kMensaje}).value_or(QStringLiteral("Compra registrada con éxito"))},
                                            {QStringLiteral("codigo"), o->value(QStringLiteral("codigo"))},
                                            {QStringLiteral("compra"), o->value(QStringLiteral("compra"))}});
}

QCoro::Task<PaginaLista> CompraService::fetchComprasPaginado(qint64 idNegocio, int page, QString search, QString sortBy, bool ascending)
{
    // The history uses ConsultaLista's manual query with its own page size; the sort key and
    // direction go exactly as given.
    const ConsultaLista c{.pagina = page, .porPagina = kPorPaginaHistorial, .busqueda = search, .ordenarPor = sortBy, .ascendente = ascending};
    const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/compras/") + QString::number(idNegocio) + QLatin1Char('?') + c.manual());
    co_return PaginaLista::desde(r, {.porPagina = kPorPaginaHistorial});
}

QCoro::Task<std::optional<QJsonArray>> CompraService::fetchCuentasPorPagar(qint64 idNegocio)
{
    co_return lectura::lista(co_await ApiClient::get(QStringLiteral("/api/compras/cxp/") + QString::number(idNegocio)));
}

QJsonObject CompraService::cuerpoPago(qint64 idCxp, const QString &metodoPago, Dinero monto)
{
    return {{QStringLiteral("id_cxp"), idCxp}, {QStringLiteral("monto"), monto.aJson()}, {QStringLiteral("metodo_pago"), metodoPago}};
}

QCoro::Task<ResultadoServicio> CompraService::registrarPago(qint64 idCxp, QString metodoPago, Dinero monto, QString clave)
{
    const RespuestaApi r = co_await ApiClient::post(QStringLiteral("/api/compras/pagar"), cuerpoPago(idCxp, metodoPago, monto), std::nullopt,
                                                    clave);
    QString porque;
    const std::optional<QJsonObject> o = objetoDe(r, &porque);
    if (!o)
        co_return ResultadoServicio::fallo(porque, kError);
    // A payment needs both status 200 and a truthy `success`. A 200 whose `success` is false still
    // fails, with the body's `error` or the fixed text.
    if (r.status != 200 || !lectura::esVerdadero(o->value(QStringLiteral("success"))))
        co_return ResultadoServicio::fallo(lectura::primerTexto(*o, {kError}).value_or(QStringLiteral("No se pudo registrar el pago")), kError);
    co_return ResultadoServicio(QJsonObject{{QStringLiteral("success"), true},
                                            {kMensaje, lectura::primerTexto(*o, {kMensaje}).value_or(QStringLiteral("Pago registrado con éxito"))},
                                            {QStringLiteral("nuevo_saldo"), o->value(QStringLiteral("nuevo_saldo"))}});
}

QCoro::Task<std::optional<QJsonArray>> CompraService::fetchHistorialPagos(qint64 idCxp)
{
    co_return lectura::lista(co_await ApiClient::get(QStringLiteral("/api/compras/cxp/pagos/") + QString::number(idCxp)));
}

QCoro::Task<ResultadoServicio> CompraService::reintentarEmision(qint64 idNegocio, qint64 idCompra)
{
    // The retry sends an empty body.
    const RespuestaApi r = co_await ApiClient::post(QStringLiteral("/api/compras/%1/emitir/%2").arg(idNegocio).arg(idCompra), {});
    QString porque;
    const std::optional<QJsonObject> o = objetoDe(r, &porque);
    const QJsonValue resultado = o ? o->value(QStringLiteral("resultado")) : QJsonValue();
    // It fails when there is no object, or when `resultado` is present but is not an object. A
    // missing `resultado` passes and reads below as an empty object.
    if (!o || (!resultado.isUndefined() && !resultado.isObject()))
        co_return ResultadoServicio::fallo(o ? ResultadoServicio::textoConexion(TextoConexion::ErrorDeConexion, QStringLiteral("respuesta no válida"))
                                             : porque,
                                           kMensaje, QStringLiteral("ok"));
    // ok is the truthiness of the body's `ok`, whatever the status, so a refused emission still
    // returns a value, with ok false.
    QJsonObject out{{QStringLiteral("ok"), lectura::esVerdadero(o->value(QStringLiteral("ok")))}, {QStringLiteral("compra"), o->value(QStringLiteral("compra"))}};
    // The message prefers resultado's `mensaje`, then the body's `error`; when neither is text, no
    // mensaje key is sent.
    std::optional<QString> m = lectura::primerTexto(resultado.toObject(), {kMensaje});
    if (!m)
        m = lectura::primerTexto(*o, {kError});
    if (m)
        out.insert(kMensaje, *m);
    co_return ResultadoServicio(out);
}
