/*
 * Turns each restaurant operation into a path under "/api/salon/", makes one ApiClient call, and
 * hands the answer to a reader. Reads go to lectura::listaEn or lectura::objetoEn under the key
 * the endpoint uses, and the account page goes to PaginaLista::desde. Nearly every write goes
 * through the single rule in resultado, differing only in the status expected and the default
 * text. The charge is the exception, since ResultadoCobro::desde reads it instead. No state is
 * kept between calls, so the order of calls is up to the caller.
 */
#include "services/salon_service.h"

#include "services/api_client.h"

namespace {
QString base() { return QStringLiteral("/api/salon/"); }
// Example: cuentaRuta(7, "servir") gives "/api/salon/cuentas/7/servir", and cuentaRuta(7) gives
// "/api/salon/cuentas/7" with no trailing slash, because the slash is added only when an action is
// given.
QString cuentaRuta(qint64 id, const QString &accion = {})
{
    return base() + QStringLiteral("cuentas/") + QString::number(id) + (accion.isEmpty() ? QString() : QLatin1Char('/') + accion);
}
// Same shape as cuentaRuta under "lineas/". For example, lineaRuta(4, "estado") gives
// "/api/salon/lineas/4/estado", and lineaRuta(4) is the path that actualizarLinea and
// eliminarLinea use.
QString lineaRuta(qint64 id, const QString &accion = {})
{
    return base() + QStringLiteral("lineas/") + QString::number(id) + (accion.isEmpty() ? QString() : QLatin1Char('/') + accion);
}
// Appended only to the zone and station reads. When false, nothing is added, so the path carries
// no query at all.
QString sufijoInactivas(bool incluir) { return incluir ? QStringLiteral("?incluir_inactivas=1") : QString(); }
// Copies the ids in order into a JSON array. For example, {12, 13} becomes [12,13], and an empty
// list becomes [], which is still sent.
QJsonArray ids(const QList<qint64> &l)
{
    QJsonArray a;
    for (qint64 i : l)
        a.append(i);
    return a;
}
}

// `mensaje` is tried before `message` and `error`, unlike the rule in RolService. Only the single
// status given counts as success, so a write answered 201 where 200 is expected does not succeed.
ResultadoServicio SalonService::resultado(const RespuestaApi &r, int estadoEsperado, const QString &porDefecto)
{
    return ResultadoServicio::desde(r, {.estadosExito = {estadoEsperado},
                                        .clavesTexto = {QStringLiteral("mensaje"), QStringLiteral("message"), QStringLiteral("error")},
                                        .porDefecto = porDefecto,
                                        .porDefectoSoloEnExito = true,
                                        .exigeObjeto = true});
}

QCoro::Task<std::optional<QJsonArray>> SalonService::fetchMapa(qint64 idNegocio)
{
    // The map and the zone list are both read from `zonas`, but they come from different
    // endpoints.
    co_return lectura::listaEn(co_await ApiClient::get(base() + QString::number(idNegocio) + QStringLiteral("/mapa")), QStringLiteral("zonas"));
}

QCoro::Task<std::optional<QJsonArray>> SalonService::fetchZonas(qint64 idNegocio, bool incluirInactivas)
{
    co_return lectura::listaEn(co_await ApiClient::get(base() + QString::number(idNegocio) + QStringLiteral("/zonas") + sufijoInactivas(incluirInactivas)),
                               QStringLiteral("zonas"));
}

// The rows come from the answer's `estaciones`, with the inactive ones included only when asked
// for.
QCoro::Task<std::optional<QJsonArray>> SalonService::fetchEstaciones(qint64 idNegocio, bool incluirInactivas)
{
    co_return lectura::listaEn(
        co_await ApiClient::get(base() + QString::number(idNegocio) + QStringLiteral("/estaciones") + sufijoInactivas(incluirInactivas)),
        QStringLiteral("estaciones"));
}

QString SalonService::consultaCuentas(const QString &estado, int page, int perPage)
{
    // Example: estado "abierta", page 2 and perPage 20 give "page=2&per_page=20&estado=abierta".
    // An empty estado stops at "page=2&per_page=20".
    QString q = QStringLiteral("page=%1&per_page=%2").arg(page).arg(perPage);
    if (!estado.isEmpty())
        q += QStringLiteral("&estado=") + estado;
    return q;
}

QCoro::Task<PaginaLista> SalonService::fetchCuentas(qint64 idNegocio, QString estado, int page, int perPage)
{
    const RespuestaApi r = co_await ApiClient::get(base() + QString::number(idNegocio) + QStringLiteral("/cuentas?") +
                                                   consultaCuentas(estado, page, perPage));
    // perPage is passed on, so the page count follows the size the caller asked for rather than a
    // fixed one.
    co_return PaginaLista::desde(r, {.porPagina = perPage, .fallo = PaginaLista::Fallo::ConRed});
}

QCoro::Task<std::optional<QJsonArray>> SalonService::fetchPedidos(qint64 idNegocio)
{
    co_return lectura::listaEn(co_await ApiClient::get(base() + QString::number(idNegocio) + QStringLiteral("/pedidos")), QStringLiteral("pedidos"));
}

QCoro::Task<std::optional<QJsonArray>> SalonService::fetchCocina(qint64 idNegocio)
{
    // The kitchen board's rows sit under `estaciones`, not under a key named after the endpoint.
    co_return lectura::listaEn(co_await ApiClient::get(base() + QString::number(idNegocio) + QStringLiteral("/cocina")),
                               QStringLiteral("estaciones"));
}

QCoro::Task<std::optional<QJsonObject>> SalonService::fetchCuenta(qint64 idCuenta)
{
    co_return lectura::objetoEn(co_await ApiClient::get(cuentaRuta(idCuenta)), QStringLiteral("cuenta"));
}

QCoro::Task<std::optional<QJsonObject>> SalonService::fetchTanda(qint64 idCuenta, int numero)
{
    // Example: idCuenta 7 and numero 3 give "/api/salon/cuentas/7/tandas/3", and the round is read
    // from `tanda`.
    co_return lectura::objetoEn(co_await ApiClient::get(cuentaRuta(idCuenta, QStringLiteral("tandas/") + QString::number(numero))),
                                QStringLiteral("tanda"));
}

QCoro::Task<ResultadoServicio> SalonService::abrirCuenta(QJsonObject cuerpo)
{
    // Posts to the collection "/api/salon/cuentas" without an account id and without an
    // idempotency key, and expects 201.
    co_return resultado(co_await ApiClient::post(base() + QStringLiteral("cuentas"), cuerpo), 201, QStringLiteral("Cuenta abierta"));
}

QCoro::Task<ResultadoServicio> SalonService::agregarLineas(qint64 idCuenta, QJsonArray items, QString clave)
{
    // The third argument is left empty and the key goes fourth. The items are wrapped as {"items":
    // [...]}.
    co_return resultado(co_await ApiClient::post(cuentaRuta(idCuenta, QStringLiteral("lineas")), {{QStringLiteral("items"), items}}, std::nullopt, clave), 201,
                        QString::fromUtf8("Líneas agregadas"));
}

QCoro::Task<ResultadoServicio> SalonService::enviarACocina(qint64 idCuenta, QList<qint64> lineas)
{
    // The body is {"lineas": [ids]}, and success is 200 rather than 201.
    co_return resultado(co_await ApiClient::post(cuentaRuta(idCuenta, QStringLiteral("enviar-cocina")), {{QStringLiteral("lineas"), ids(lineas)}}),
                        200, QStringLiteral("Enviado a cocina"));
}

QCoro::Task<ResultadoServicio> SalonService::servir(qint64 idCuenta, QList<qint64> lineas)
{
    co_return resultado(co_await ApiClient::post(cuentaRuta(idCuenta, QStringLiteral("servir")), {{QStringLiteral("lineas"), ids(lineas)}}), 200,
                        QStringLiteral("Servido"));
}

QCoro::Task<ResultadoServicio> SalonService::anularCuenta(qint64 idCuenta, QString motivo)
{
    co_return resultado(co_await ApiClient::post(cuentaRuta(idCuenta, QStringLiteral("anular")), {{QStringLiteral("motivo"), motivo}}), 200,
                        QStringLiteral("Cuenta anulada"));
}

QCoro::Task<ResultadoServicio> SalonService::dividirCuenta(qint64 idCuenta, QList<qint64> lineas, std::optional<qint64> idMesaDestino)
{
    // id_mesa_destino is added only when a table is given. Without one, the body carries only the
    // lines.
    QJsonObject b{{QStringLiteral("lineas"), ids(lineas)}};
    if (idMesaDestino)
        b.insert(QStringLiteral("id_mesa_destino"), *idMesaDestino);
    // Expects 201, like the other creating writes, and not the 200 of the other account actions.
    co_return resultado(co_await ApiClient::post(cuentaRuta(idCuenta, QStringLiteral("dividir")), b), 201, QStringLiteral("Cuenta dividida"));
}

QCoro::Task<ResultadoServicio> SalonService::unirCuentas(qint64 idCuenta, qint64 idCuentaOrigen)
{
    // The account in the path is the one that receives the lines; the one sent as id_cuenta_origen
    // is the one they come from.
    co_return resultado(co_await ApiClient::post(cuentaRuta(idCuenta, QStringLiteral("unir")), {{QStringLiteral("id_cuenta_origen"), idCuentaOrigen}}),
                        200, QStringLiteral("Cuentas unidas"));
}

QCoro::Task<ResultadoServicio> SalonService::moverCuenta(qint64 idCuenta, qint64 idMesaDestino)
{
    co_return resultado(co_await ApiClient::post(cuentaRuta(idCuenta, QStringLiteral("mover")), {{QStringLiteral("id_mesa_destino"), idMesaDestino}}),
                        200, QStringLiteral("Cuenta movida"));
}

QCoro::Task<ResultadoServicio> SalonService::actualizarEntrega(qint64 idCuenta, QJsonObject cuerpo)
{
    // A PUT to "/api/salon/cuentas/<id>/entrega", with the caller's body sent unchanged.
    co_return resultado(co_await ApiClient::put(cuentaRuta(idCuenta, QStringLiteral("entrega")), cuerpo), 200, QStringLiteral("Entrega actualizada"));
}

QCoro::Task<ResultadoServicio> SalonService::cambiarEstadoLinea(qint64 idLinea, QString estado)
{
    // The new state travels in the body, not in the path.
    co_return resultado(co_await ApiClient::post(lineaRuta(idLinea, QStringLiteral("estado")), {{QStringLiteral("estado"), estado}}), 200,
                        QStringLiteral("Estado actualizado"));
}

QCoro::Task<ResultadoServicio> SalonService::anularLinea(qint64 idLinea, QString motivo)
{
    co_return resultado(co_await ApiClient::post(lineaRuta(idLinea, QStringLiteral("anular")), {{QStringLiteral("motivo"), motivo}}), 200,
                        QString::fromUtf8("Línea anulada"));
}

QCoro::Task<ResultadoServicio> SalonService::actualizarLinea(qint64 idLinea, QJsonObject cuerpo)
{
    co_return resultado(co_await ApiClient::put(lineaRuta(idLinea), cuerpo), 200, QString::fromUtf8("Línea actualizada"));
}

QCoro::Task<ResultadoServicio> SalonService::eliminarLinea(qint64 idLinea)
{
    // Deleting a line expects 200, the same as the zone, table and station deletes.
    co_return resultado(co_await ApiClient::del(lineaRuta(idLinea)), 200, QString::fromUtf8("Línea eliminada"));
}

QCoro::Task<ResultadoServicio> SalonService::crearZona(QJsonObject cuerpo, QString clave)
{
    // Zones, tables and stations sit directly under "/api/salon/" and not under an account. Their
    // creates carry the caller's key, as agregarLineas does.
    co_return resultado(co_await ApiClient::post(base() + QStringLiteral("zonas"), cuerpo, std::nullopt, clave), 201, QStringLiteral("Zona creada"));
}

QCoro::Task<ResultadoServicio> SalonService::actualizarZona(qint64 idZona, QJsonObject cuerpo)
{
    co_return resultado(co_await ApiClient::put(base() + QStringLiteral("zonas/") + QString::number(idZona), cuerpo), 200,
                        QStringLiteral("Zona actualizada"));
}

QCoro::Task<ResultadoServicio> SalonService::eliminarZona(qint64 idZona)
{
    co_return resultado(co_await ApiClient::del(base() + QStringLiteral("zonas/") + QString::number(idZona)), 200, QStringLiteral("Zona eliminada"));
}

QCoro::Task<ResultadoServicio> SalonService::crearMesa(QJsonObject cuerpo, QString clave)
{
    co_return resultado(co_await ApiClient::post(base() + QStringLiteral("mesas"), cuerpo, std::nullopt, clave), 201, QStringLiteral("Mesa creada"));
}

QCoro::Task<ResultadoServicio> SalonService::actualizarMesa(qint64 idMesa, QJsonObject cuerpo)
{
    co_return resultado(co_await ApiClient::put(base() + QStringLiteral("mesas/") + QString::number(idMesa), cuerpo), 200,
                        QStringLiteral("Mesa actualizada"));
}

QCoro::Task<ResultadoServicio> SalonService::eliminarMesa(qint64 idMesa)
{
    co_return resultado(co_await ApiClient::del(base() + QStringLiteral("mesas/") + QString::number(idMesa)), 200, QStringLiteral("Mesa eliminada"));
}

QCoro::Task<ResultadoServicio> SalonService::crearEstacion(QJsonObject cuerpo, QString clave)
{
    co_return resultado(co_await ApiClient::post(base() + QStringLiteral("estaciones"), cuerpo, std::nullopt, clave), 201, QString::fromUtf8("Estación creada"));
}

QCoro::Task<ResultadoServicio> SalonService::actualizarEstacion(qint64 idEstacion, QJsonObject cuerpo)
{
    co_return resultado(co_await ApiClient::put(base() + QStringLiteral("estaciones/") + QString::number(idEstacion), cuerpo), 200,
                        QString::fromUtf8("Estación actualizada"));
}

QCoro::Task<ResultadoServicio> SalonService::eliminarEstacion(qint64 idEstacion)
{
    co_return resultado(co_await ApiClient::del(base() + QStringLiteral("estaciones/") + QString::number(idEstacion)), 200,
                        QString::fromUtf8("Estación eliminada"));
}

QCoro::Task<ResultadoCobro> SalonService::cobrarCuenta(qint64 idCuenta, QJsonObject datosCobro, QString clave)
{
    // Reads the answer with ResultadoCobro::desde instead of resultado, so the status and text
    // rule above does not apply to the charge.
    co_return ResultadoCobro::desde(co_await ApiClient::post(cuentaRuta(idCuenta, QStringLiteral("cobrar")), datosCobro, std::nullopt, clave));
}

QString SalonService::rutaPrevisualizar(qint64 idCuenta)
{
    // Returns only the path, for example "/api/salon/cuentas/7/previsualizar". The caller makes
    // the request itself.
    return cuentaRuta(idCuenta, QStringLiteral("previsualizar"));
}
