#include "services/rol_service.h"

#include "services/api_client.h"

namespace {
QString ruta(qint64 id)
{
    return QStringLiteral("/api/roles/") + QString::number(id);
}

ReglaResultado regla(int estado, const QString &porDefecto)
{
    ReglaResultado g;
    g.estadosExito = {estado};
    g.clavesTexto = {QStringLiteral("message"), QStringLiteral("error")};
    g.porDefecto = porDefecto;
    return g;
}
}

QCoro::Task<std::optional<QJsonObject>> RolService::fetchCatalogo()
{
    co_return lectura::objeto(co_await ApiClient::get(QStringLiteral("/api/roles/catalogo")));
}

QCoro::Task<std::optional<QJsonObject>> RolService::fetchRoles(qint64 idNegocio)
{
    co_return lectura::objeto(co_await ApiClient::get(ruta(idNegocio)));
}

QCoro::Task<ResultadoServicio> RolService::crearRol(QJsonObject body)
{
    const RespuestaApi r = co_await ApiClient::post(QStringLiteral("/api/roles/"), body);
    co_return ResultadoServicio::desde(r, regla(201, QStringLiteral("Rol creado")));
}

QCoro::Task<ResultadoServicio> RolService::actualizarRol(qint64 idRol, QJsonObject body)
{
    const RespuestaApi r = co_await ApiClient::put(ruta(idRol), body);
    co_return ResultadoServicio::desde(r, regla(200, QStringLiteral("Rol actualizado")));
}

QCoro::Task<ResultadoServicio> RolService::eliminarRol(qint64 idRol)
{
    const RespuestaApi r = co_await ApiClient::del(ruta(idRol));
    co_return ResultadoServicio::desde(r, regla(200, QStringLiteral("Error al eliminar")));
}
