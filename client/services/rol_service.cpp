/*
 * Builds each role path and reads each answer through the shared helpers, so this class holds no
 * state. The catalogue and the list go through ApiClient::get. Create goes through
 * recurso_api::enviar and delete through recurso_api::eliminar. Update does its own PUT and then
 * reads the answer with the same rule shape that create uses.
 */
#include "services/rol_service.h"

#include "services/api_client.h"
#include "services/recurso_api.h"

namespace {
QString ruta(qint64 id)
{
    return QStringLiteral("/api/roles/") + QString::number(id);
}

// Shared by crear (201) and actualizar (200), so both writes look for the server's text under the
// same keys in the same order.
ReglaResultado regla(int estado, const QString &porDefecto)
{
    return {.estadosExito = {estado}, .clavesTexto = {QStringLiteral("message"), QStringLiteral("error")}, .porDefecto = porDefecto};
}
}

QCoro::Task<std::optional<QJsonObject>> RolService::fetchCatalogo()
{
    co_return lectura::objeto(co_await ApiClient::get(QStringLiteral("/api/roles/catalogo")));
}

QCoro::Task<PaginaLista> RolService::listar(qint64 idNegocio, ConsultaLista)
{
    const RespuestaApi r = co_await ApiClient::get(ruta(idNegocio));
    // Only the `roles` key is read for the rows. The unnamed ConsultaLista never reaches the path
    // or these options.
    co_return PaginaLista::desde(r, {.porPagina = 0, .clavesItems = {QStringLiteral("roles")}});
}

QCoro::Task<ResultadoServicio> RolService::crear(QJsonObject cuerpo, QString clave)
{
    co_return co_await recurso_api::enviar(QStringLiteral("/api/roles/"), cuerpo, clave, regla(201, QStringLiteral("Rol creado")));
}

QCoro::Task<ResultadoServicio> RolService::actualizar(qint64 idRol, QJsonObject cuerpo)
{
    const RespuestaApi r = co_await ApiClient::put(ruta(idRol), cuerpo);
    co_return ResultadoServicio::desde(r, regla(200, QStringLiteral("Rol actualizado")));
}

QCoro::Task<ResultadoServicio> RolService::eliminar(qint64 idRol)
{
    co_return co_await recurso_api::eliminar(ruta(idRol));
}
