/*
 * Sends the super administrator's requests and turns each answer into a value, catching every
 * exception so that no call throws. The sign-in posts directly through ApiClient::enviarDirecto
 * and, on a 200 with a string access_token, keeps the tokens in TokenService's memory. The reads
 * go through ApiClient::get and the lectura helpers and yield an empty value on failure. The
 * writes share resultadoEscritura, which builds a {success, data, message} map from one expected
 * status and the body's mensaje or error. Some callers then drop or reshape `data` before
 * returning.
 */
#include "services/superadmin_service.h"

#include "services/api_client.h"
#include "services/token_service.h"

#include <QJsonDocument>

namespace {
// The key names shared by every result map built in this file.
const QString kSuccess = QStringLiteral("success");
const QString kMessage = QStringLiteral("message");

// The base path of one business. For example, id 12 gives "/api/superadmin/negocios/12"; the reset
// and mode routes append to it.
QString rutaNegocio(qint64 id)
{
    return QStringLiteral("/api/superadmin/negocios/") + QString::number(id);
}

// A write's result: the body decoded first (a body that is not JSON is a connection failure),
// then the status. The text is the body's `mensaje`, else `error`, else the default.
ResultadoServicio resultadoEscritura(const RespuestaApi &r, int estadoExito, const QString &porDefecto,
                                     bool porDefectoSoloEnFallo = false)
{
    // An answer that never arrived and a body that does not decode both report kSinConexion, so
    // the caller cannot tell them apart.
    if (!r.conectada())
        return ResultadoServicio::fallo(SuperAdminService::kSinConexion);
    const std::optional<QJsonValue> cuerpo = r.json();
    if (!cuerpo)
        return ResultadoServicio::fallo(SuperAdminService::kSinConexion);
    const QJsonObject o = cuerpo->toObject();
    // Only the exact status counts. A creation expects 201, so a 200 for it is a failure, with the
    // body still under `data`.
    const bool exito = r.status == estadoExito;
    QJsonObject mapa{{kSuccess, exito}, {QStringLiteral("data"), o}};
    const std::optional<QString> texto = lectura::primerTexto(o, {QStringLiteral("mensaje"), QStringLiteral("error")});
    // With porDefectoSoloEnFallo set, a success that has neither mensaje nor error carries no
    // message at all. Without it, the default text is added even on success. For example,
    // cambiarModoNegocio answered 200 with {} gives {success true, data {}}.
    if (texto)
        mapa.insert(kMessage, *texto);
    else if (!exito || !porDefectoSoloEnFallo)
        mapa.insert(kMessage, porDefecto);
    return ResultadoServicio(mapa);
}
}

QCoro::Task<ResultadoServicio> SuperAdminService::superLogin(QString username, QString password)
{
    // Passed to every fallo below, so each sign-in failure files its text under this key name.
    const QString clave = QStringLiteral("mensaje");
    try {
        // Serialized by hand because enviarDirecto takes raw bytes plus explicit headers, not a
        // QJsonObject.
        const QByteArray cuerpo = QJsonDocument(QJsonObject{{QStringLiteral("username"), username},
                                                            {QStringLiteral("password"), password}})
                                      .toJson(QJsonDocument::Compact);
        const RespuestaApi r = co_await ApiClient::enviarDirecto(QByteArrayLiteral("POST"), QStringLiteral("/auth/superlogin"),
                                                                 cuerpo, {{"Content-Type", "application/json"}});
        if (!r.conectada())
            co_return ResultadoServicio::fallo(kSinConexion, clave);
        const std::optional<QJsonValue> v = r.json();
        if (!v)
            co_return ResultadoServicio::fallo(kSinConexion, clave);
        const QJsonObject o = v->toObject();
        // A refusal keeps only the server's mensaje; unlike the writes, an `error` key is not read
        // here.
        if (r.status != 200)
            co_return ResultadoServicio::fallo(
                lectura::primerTexto(o, {QStringLiteral("mensaje")}).value_or(QStringLiteral("Credenciales inválidas")), clave);
        const QJsonValue acceso = o.value(QStringLiteral("access_token"));
        // A 200 without a string access_token is treated like no answer, and nothing is stored.
        if (!acceso.isString())
            co_return ResultadoServicio::fallo(kSinConexion, clave);
        // The access token is stored before the refresh token is checked, so a missing refresh
        // token still leaves a super session in place.
        TokenService::saveSuperToken(acceso.toString());
        const QJsonValue refresco = o.value(QStringLiteral("refresh_token"));
        if (refresco.isString())
            TokenService::saveSuperRefreshToken(refresco.toString());
        // Only the `usuario` part of the answer is handed back; the tokens stay in TokenService.
        co_return ResultadoServicio(QJsonObject{{kSuccess, true}, {QStringLiteral("data"), o.value(QStringLiteral("usuario"))}});
    } catch (...) {
        co_return ResultadoServicio::fallo(kSinConexion, clave);
    }
}

QCoro::Task<std::optional<QJsonObject>> SuperAdminService::fetchMetricas()
{
    try {
        // Whatever lectura::objeto makes of the answer is returned as is; a thrown exception
        // becomes nothing.
        co_return lectura::objeto(co_await ApiClient::get(QStringLiteral("/api/superadmin/metricas")));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QJsonArray>> SuperAdminService::fetchNegocios()
{
    try {
        const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/superadmin/negocios"));
        // Only the array under `negocios` is returned, not the whole answer.
        co_return lectura::listaEn(r, QStringLiteral("negocios"));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QJsonObject>> SuperAdminService::fetchNegocio(qint64 idNegocio)
{
    try {
        co_return lectura::objeto(co_await ApiClient::get(rutaNegocio(idNegocio)));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QJsonArray>> SuperAdminService::fetchSuperusuarios()
{
    try {
        const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/superadmin/superusuarios"));
        co_return lectura::listaEn(r, QStringLiteral("superusuarios"));
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> SuperAdminService::claveAccesoSuperConfigurada()
{
    try {
        const auto o = lectura::objeto(co_await ApiClient::get(QStringLiteral("/api/superadmin/configuracion")));
        // True only when the answer is an object whose clave_secreta_configurada passes
        // lectura::esVerdadero. A failed read counts as not configured.
        co_return o && lectura::esVerdadero(o->value(QStringLiteral("clave_secreta_configurada")));
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<ResultadoServicio> SuperAdminService::crearSuperusuario(QString username, QString password,
                                                                    QString nombreCompleto, QString clave)
{
    try {
        QJsonObject cuerpo{{QStringLiteral("username"), username}, {QStringLiteral("password"), password}};
        // nombre_completo is left out when it is empty rather than sent blank.
        if (!nombreCompleto.isEmpty())
            cuerpo.insert(QStringLiteral("nombre_completo"), nombreCompleto);
        const RespuestaApi r = co_await ApiClient::post(QStringLiteral("/api/superadmin/superusuarios"), cuerpo, std::nullopt, clave);
        // A creation succeeds only on 201.
        co_return resultadoEscritura(r, 201, QStringLiteral("Error al crear superusuario"));
    } catch (...) {
        co_return ResultadoServicio::fallo(kSinConexion);
    }
}

QCoro::Task<ResultadoServicio> SuperAdminService::actualizarSuperusuario(qint64 idUsuario, QString username,
                                                                         QString password, QString nombreCompleto)
{
    try {
        // Starts empty, so when all three texts are empty a PUT with {} is sent.
        QJsonObject cuerpo;
        if (!username.isEmpty())
            cuerpo.insert(QStringLiteral("username"), username);
        if (!password.isEmpty())
            cuerpo.insert(QStringLiteral("password"), password);
        if (!nombreCompleto.isEmpty())
            cuerpo.insert(QStringLiteral("nombre_completo"), nombreCompleto);
        const RespuestaApi r = co_await ApiClient::put(
            QStringLiteral("/api/superadmin/superusuarios/") + QString::number(idUsuario), cuerpo);
        co_return resultadoEscritura(r, 200, QStringLiteral("Error al actualizar superusuario"));
    } catch (...) {
        co_return ResultadoServicio::fallo(kSinConexion);
    }
}

QCoro::Task<ResultadoServicio> SuperAdminService::actualizarClaveAccesoSuper(QString clave)
{
    try {
        const RespuestaApi r = co_await ApiClient::put(QStringLiteral("/api/superadmin/configuracion"),
                                                       {{QStringLiteral("clave_secreta_super"), clave}});
        ResultadoServicio res = resultadoEscritura(r, 200, QStringLiteral("Error al actualizar la palabra clave"));
        // The answer is dropped, leaving only success and message.
        res.mapa().remove(QStringLiteral("data"));
        co_return res;
    } catch (...) {
        co_return ResultadoServicio::fallo(kSinConexion);
    }
}

QCoro::Task<ResultadoServicio> SuperAdminService::resetearPasswordUsuario(qint64 idNegocio, qint64 idUsuario,
                                                                          QString passwordActual)
{
    try {
        const RespuestaApi r = co_await ApiClient::post(rutaNegocio(idNegocio) + QStringLiteral("/usuarios/")
                                                            + QString::number(idUsuario) + QStringLiteral("/resetear-password"),
                                                        {{QStringLiteral("password_actual"), passwordActual}});
        ResultadoServicio res = resultadoEscritura(r, 200, QStringLiteral("No se pudo restablecer la contraseña"));
        // The body is read before `data` is removed, because password_temporal has to come from
        // it.
        const QJsonObject cuerpo = res.data();
        res.mapa().remove(QStringLiteral("data"));
        // password_temporal is lifted to the top level on success, even when the body lacks it,
        // and on a failure only when the body has it. For example, 200 with {password_temporal:
        // "x"} gives {success true, message, password_temporal "x"}.
        if (res.exito() || cuerpo.contains(QStringLiteral("password_temporal")))
            res.insertar(QStringLiteral("password_temporal"), cuerpo.value(QStringLiteral("password_temporal")));
        co_return res;
    } catch (...) {
        co_return ResultadoServicio::fallo(kSinConexion);
    }
}

QCoro::Task<ResultadoServicio> SuperAdminService::cambiarModoNegocio(qint64 idNegocio, QString modo)
{
    try {
        const RespuestaApi r = co_await ApiClient::put(rutaNegocio(idNegocio) + QStringLiteral("/modo"),
                                                       {{QStringLiteral("modo"), modo}});
        // The last argument leaves a successful mode change with no default message.
        co_return resultadoEscritura(r, 200, QStringLiteral("Error al cambiar el tipo de negocio"), true);
    } catch (...) {
        co_return ResultadoServicio::fallo(kSinConexion);
    }
}
