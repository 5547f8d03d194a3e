/*
 * Implements the account calls that UsuarioService adds to its inherited list and delete. Each
 * call sends one request and turns the answer into a ResultadoServicio through a ReglaResultado,
 * which names the success status, the keys searched for the text and the default text.
 */
#include "services/usuario_service.h"

#include "services/api_client.h"
#include "services/recurso_api.h"

namespace {
// Builds the rule shared by create and update. Success comes only on the given status, and the
// text is read from `message`, then `error`, else porDefecto.
ReglaResultado regla(int estado, const QString &porDefecto)
{
    return {.estadosExito = {estado}, .clavesTexto = {QStringLiteral("message"), QStringLiteral("error")}, .porDefecto = porDefecto};
}
}

QCoro::Task<ResultadoServicio> UsuarioService::crear(QJsonObject cuerpo, QString clave)
{
    // Creation goes through recurso_api::enviar rather than ApiClient, so the dialog's key is
    // handed over with the body.
    co_return co_await recurso_api::enviar(QLatin1String(kRuta), cuerpo, clave, regla(201, QStringLiteral("Cuenta creada")));
}

QCoro::Task<ResultadoServicio> UsuarioService::actualizar(qint64 idUsuario, QJsonObject cuerpo)
{
    const RespuestaApi r = co_await ApiClient::put(ruta(idUsuario), cuerpo);
    co_return ResultadoServicio::desde(r, regla(200, QStringLiteral("Cuenta actualizada")));
}

QCoro::Task<ResultadoServicio> UsuarioService::resetearPassword(qint64 idUsuario)
{
    const RespuestaApi r = co_await ApiClient::post(ruta(idUsuario) + QStringLiteral("/resetear-password"), QJsonObject{});
    // The reset reads `mensaje` rather than `message`, and its default is a failure text. It also
    // names `password_temporal` as a payload key, so its rule is filled field by field.
    ReglaResultado g;
    g.estadosExito = {200};
    g.clavesTexto = {QStringLiteral("mensaje"), QStringLiteral("error")};
    g.porDefecto = QStringLiteral("No se pudo restablecer la contraseña");
    g.clavesCarga = {QStringLiteral("password_temporal")};
    co_return ResultadoServicio::desde(r, g);
}
