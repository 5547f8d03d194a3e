#include "services/recurso_api.h"

#include "services/api_client.h"

namespace recurso_api {
QString rutaLista(const QString &ruta, const ConsultaLista &consulta)
{
    return ruta + QLatin1Char('?') + consulta.manual();
}

ConsultaLista consultaPorNombre(int porPagina)
{
    ConsultaLista c;
    c.porPagina = porPagina;
    c.clavePorPagina = QStringLiteral("limit");
    c.ordenarPor = QStringLiteral("NOMBRE");
    c.direccion = ConsultaLista::Direccion::Order;
    c.filtros = {{QStringLiteral("estado"), QStringLiteral("TODOS")}};
    return c;
}

ResultadoServicio falloDeConexion(const RespuestaApi &r)
{
    const QString motivo = r.conectada() ? QStringLiteral("la respuesta del servidor no es válida (HTTP %1)").arg(r.status) : r.error;
    return ResultadoServicio::fallo(ResultadoServicio::textoConexion(TextoConexion::ErrorDeConexion, motivo));
}

QCoro::Task<PaginaLista> listar(QString ruta, ConsultaLista consulta, ReglaPagina regla)
{
    const RespuestaApi r = co_await ApiClient::get(rutaLista(ruta, consulta));
    co_return PaginaLista::desde(r, regla);
}

QCoro::Task<ResultadoServicio> eliminar(QString ruta, QString textoFallo)
{
    const RespuestaApi r = co_await ApiClient::del(ruta);
    const std::optional<QJsonObject> cuerpo = r.objeto();
    if (!r.conectada() || !cuerpo)
        co_return falloDeConexion(r);
    const bool exito = r.status == 200;
    QJsonObject mapa{{QStringLiteral("success"), exito}, {QStringLiteral("data"), *cuerpo}};
    if (const auto t = lectura::primerTexto(*cuerpo, {QStringLiteral("message"), QStringLiteral("mensaje"), QStringLiteral("error")}))
        mapa.insert(QStringLiteral("message"), *t);
    else if (!exito)
        mapa.insert(QStringLiteral("message"), textoFallo);
    co_return ResultadoServicio(mapa);
}

QCoro::Task<ResultadoServicio> eliminable(QString ruta)
{
    const RespuestaApi r = co_await ApiClient::get(ruta + QStringLiteral("/eliminable"));
    const std::optional<QJsonObject> cuerpo = r.objeto();
    if (!r.conectada() || !cuerpo)
        co_return falloDeConexion(r);
    QJsonObject mapa{{QStringLiteral("success"), r.status == 200}};
    for (auto it = cuerpo->begin(); it != cuerpo->end(); ++it)
        mapa.insert(it.key(), it.value());
    co_return ResultadoServicio(mapa);
}

QCoro::Task<ResultadoServicio> enviar(QString ruta, QJsonObject cuerpo, QString clave, ReglaResultado regla)
{
    const RespuestaApi r = co_await ApiClient::post(ruta, cuerpo, std::nullopt, clave);
    co_return ResultadoServicio::desde(r, regla);
}
}
