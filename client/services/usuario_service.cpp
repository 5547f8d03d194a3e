#include "services/usuario_service.h"

#include "services/api_client.h"

#include <QUrl>

namespace {
QString ruta(qint64 id)
{
    return QStringLiteral("/api/usuarios/") + QString::number(id);
}

QString cod(const QString &v)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(v));
}

ResultadoServicio falloDeConexion(const RespuestaApi &r)
{
    const QString motivo = r.conectada() ? QStringLiteral("la respuesta del servidor no es válida (HTTP %1)").arg(r.status) : r.error;
    return ResultadoServicio::fallo(ResultadoServicio::textoConexion(TextoConexion::ErrorDeConexion, motivo));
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

QString UsuarioService::rutaLista(qint64 idNegocio, const std::optional<QString> &estado, int limit, const ConsultaUsuarios &c)
{
    QStringList q;
    q << QStringLiteral("page=") + QString::number(c.page) << QStringLiteral("limit=") + QString::number(limit);
    if (c.search && !c.search->isEmpty())
        q << QStringLiteral("search=") + cod(*c.search);
    if (estado)
        q << QStringLiteral("estado=") + cod(*estado);
    if (c.sortBy)
        q << QStringLiteral("sort_by=") + cod(*c.sortBy);
    if (c.ascending)
        q << QStringLiteral("order=") + (*c.ascending ? QStringLiteral("asc") : QStringLiteral("desc"));
    return ruta(idNegocio) + QLatin1Char('?') + q.join(QLatin1Char('&'));
}

QCoro::Task<std::optional<QJsonObject>> UsuarioService::fetchUsuarios(qint64 idNegocio, std::optional<QString> estado, int limit,
                                                                       ConsultaUsuarios consulta)
{
    try {
        const RespuestaApi r = co_await ApiClient::get(rutaLista(idNegocio, estado, limit, consulta));
        co_return lectura::objeto(r);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<ResultadoServicio> UsuarioService::crearUsuario(QJsonObject body)
{
    const RespuestaApi r = co_await ApiClient::post(QStringLiteral("/api/usuarios/"), body);
    co_return ResultadoServicio::desde(r, regla(201, QStringLiteral("Cuenta creada")));
}

QCoro::Task<ResultadoServicio> UsuarioService::actualizarUsuario(qint64 idUsuario, QJsonObject body)
{
    const RespuestaApi r = co_await ApiClient::put(ruta(idUsuario), body);
    co_return ResultadoServicio::desde(r, regla(200, QStringLiteral("Cuenta actualizada")));
}

QCoro::Task<ResultadoServicio> UsuarioService::eliminarUsuario(qint64 idUsuario)
{
    const RespuestaApi r = co_await ApiClient::del(ruta(idUsuario));
    const std::optional<QJsonObject> cuerpo = r.objeto();
    if (!r.conectada() || !cuerpo)
        co_return falloDeConexion(r);
    const bool exito = r.status == 200;
    QJsonObject mapa{{QStringLiteral("success"), exito}, {QStringLiteral("data"), *cuerpo}};
    if (const auto t = lectura::primerTexto(*cuerpo, {QStringLiteral("message"), QStringLiteral("error")}))
        mapa.insert(QStringLiteral("message"), *t);
    else if (!exito)
        mapa.insert(QStringLiteral("message"), QStringLiteral("Error al desactivar"));
    co_return ResultadoServicio(mapa);
}

QCoro::Task<QJsonObject> UsuarioService::checkEliminable(qint64 idUsuario)
{
    const RespuestaApi r = co_await ApiClient::get(ruta(idUsuario) + QStringLiteral("/eliminable"));
    const std::optional<QJsonObject> cuerpo = r.objeto();
    if (!r.conectada() || !cuerpo)
        co_return QJsonObject(falloDeConexion(r).mapa());
    QJsonObject mapa{{QStringLiteral("success"), r.status == 200}};
    for (auto it = cuerpo->begin(); it != cuerpo->end(); ++it)
        mapa.insert(it.key(), it.value());
    co_return mapa;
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
