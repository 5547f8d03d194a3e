#include "services/usuario_service.h"

#include "services/api_client.h"
#include "services/recurso_api.h"

namespace {
QString ruta(qint64 id)
{
    return QStringLiteral("/api/usuarios/") + QString::number(id);
}

ReglaResultado regla(int estado, const QString &porDefecto)
{
    return {.estadosExito = {estado}, .clavesTexto = {QStringLiteral("message"), QStringLiteral("error")}, .porDefecto = porDefecto};
}
}

ConsultaLista UsuarioService::consulta(int porPagina)
{
    return recurso_api::consultaPorNombre(porPagina);
}

QString UsuarioService::rutaLista(qint64 idNegocio, const ConsultaLista &consulta)
{
    return recurso_api::rutaLista(ruta(idNegocio), consulta);
}

ReglaPagina UsuarioService::reglaLista(int porPagina)
{
    return {.porPagina = porPagina, .clavesItems = {QStringLiteral("usuarios")}, .calcularPaginasCon = porPagina};
}

QCoro::Task<PaginaLista> UsuarioService::listar(qint64 idNegocio, ConsultaLista consulta)
{
    co_return co_await recurso_api::listar(ruta(idNegocio), consulta, reglaLista(consulta.porPagina));
}

QCoro::Task<ResultadoServicio> UsuarioService::crear(QJsonObject cuerpo, QString clave)
{
    co_return co_await recurso_api::enviar(QStringLiteral("/api/usuarios/"), cuerpo, clave, regla(201, QStringLiteral("Cuenta creada")));
}

QCoro::Task<ResultadoServicio> UsuarioService::actualizar(qint64 idUsuario, QJsonObject cuerpo)
{
    const RespuestaApi r = co_await ApiClient::put(ruta(idUsuario), cuerpo);
    co_return ResultadoServicio::desde(r, regla(200, QStringLiteral("Cuenta actualizada")));
}

QCoro::Task<ResultadoServicio> UsuarioService::eliminar(qint64 idUsuario)
{
    co_return co_await recurso_api::eliminar(ruta(idUsuario), QStringLiteral("Error al desactivar"));
}

QCoro::Task<ResultadoServicio> UsuarioService::eliminable(qint64 idUsuario)
{
    co_return co_await recurso_api::eliminable(ruta(idUsuario));
}

QCoro::Task<ResultadoServicio> UsuarioService::resetearPassword(qint64 idUsuario)
{
    const RespuestaApi r = co_await ApiClient::post(ruta(idUsuario) + QStringLiteral("/resetear-password"), QJsonObject{});
    ReglaResultado g;
    g.estadosExito = {200};
    g.clavesTexto = {QStringLiteral("mensaje"), QStringLiteral("error")};
    g.porDefecto = QStringLiteral("No se pudo restablecer la contraseña");
    g.clavesCarga = {QStringLiteral("password_temporal")};
    co_return ResultadoServicio::desde(r, g);
}
