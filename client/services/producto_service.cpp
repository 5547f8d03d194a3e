#include "services/producto_service.h"

#include "services/api_client.h"
#include "services/recurso_api.h"

#include "common/claves_producto.h"

#include <QJsonArray>
#include <QUrl>

namespace {
QString rutaProducto(qint64 id)
{
    return QStringLiteral("/api/productos/") + QString::number(id);
}

QString rutaInventario(qint64 idNegocio)
{
    return QStringLiteral("/api/productos/inventario/") + QString::number(idNegocio);
}

QString rutaAjustesDe(qint64 idNegocio)
{
    return QStringLiteral("/api/productos/ajustes/") + QString::number(idNegocio);
}

ReglaResultado reglaGuardado()
{
    // A refusal never reads "Operación finalizada": without a text of its own the caller says
    // what failed.
    return {.estadosExito = {200, 201},
            .clavesTexto = {QStringLiteral("message"), QStringLiteral("mensaje"), QStringLiteral("error")},
            .porDefecto = QStringLiteral("Operación finalizada"),
            .porDefectoSoloEnExito = true};
}
}

ConsultaLista ProductoService::consulta()
{
    ConsultaLista c;
    c.porPagina = 50;
    c.ordenarPor = QStringLiteral("nombre");
    c.filtros = {{QStringLiteral("estado"), QStringLiteral("TODOS")}};
    return c;
}

QString ProductoService::rutaLista(qint64 idNegocio, const ConsultaLista &consulta)
{
    return recurso_api::rutaLista(rutaInventario(idNegocio), consulta);
}

QCoro::Task<PaginaLista> ProductoService::listar(qint64 idNegocio, ConsultaLista consulta)
{
    co_return co_await recurso_api::listar(rutaInventario(idNegocio), consulta,
                                           {.porPagina = consulta.porPagina, .fallo = PaginaLista::Fallo::ConRed});
}

QCoro::Task<QList<FichaProducto>> ProductoService::fetchProductos(qint64 idNegocio)
{
    const RespuestaApi r = co_await ApiClient::get(rutaProducto(idNegocio));
    QList<FichaProducto> out;
    if (const auto lista = lectura::lista(r)) {
        for (const QJsonObject &o : lectura::objetos(*lista))
            out.append(FichaProducto::fromJson(o));
    }
    co_return out;
}

QCoro::Task<std::optional<FichaProducto>> ProductoService::buscarPorCodigoBarras(qint64 idNegocio, QString codigo)
{
    const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/productos/barcode/") + QString::number(idNegocio)
                                                   + QStringLiteral("?codigo=")
                                                   + QString::fromLatin1(QUrl::toPercentEncoding(codigo)));
    const auto o = lectura::objeto(r);
    if (!o)
        co_return std::nullopt;
    co_return FichaProducto::fromJson(*o);
}

QCoro::Task<std::optional<QList<MovimientoKardex>>> ProductoService::fetchHistorialProducto(qint64 idProducto)
{
    const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/productos/historial/") + QString::number(idProducto));
    const std::optional<QJsonArray> lista = lectura::lista(r);
    if (!lista)
        co_return std::nullopt;
    QList<MovimientoKardex> out;
    for (const QJsonObject &o : lectura::objetos(*lista))
        out.append(MovimientoKardex::fromJson(o));
    co_return out;
}

QCoro::Task<ResultadoServicio> ProductoService::crear(QJsonObject cuerpo, QString clave)
{
    co_return co_await recurso_api::enviar(QStringLiteral("/api/productos/"), cuerpo, clave, reglaGuardado());
}

QCoro::Task<ResultadoServicio> ProductoService::actualizar(qint64 idProducto, QJsonObject cuerpo)
{
    const RespuestaApi r = co_await ApiClient::put(rutaProducto(idProducto), cuerpo);
    co_return ResultadoServicio::desde(r, reglaGuardado());
}

QCoro::Task<ResultadoServicio> ProductoService::reactivar(qint64 idProducto)
{
    co_return co_await actualizar(idProducto, QJsonObject{{clave_producto::kActivo, true}});
}

QCoro::Task<ResultadoServicio> ProductoService::eliminar(qint64 idProducto)
{
    co_return co_await recurso_api::eliminar(rutaProducto(idProducto));
}

QCoro::Task<ResultadoServicio> ProductoService::eliminable(qint64 idProducto)
{
    co_return co_await recurso_api::eliminable(rutaProducto(idProducto));
}

// ---------------------------------------------------------------- adjustments

ConsultaLista ProductoService::consultaAjustes()
{
    ConsultaLista c;
    c.porPagina = 50;
    c.ordenarPor = QStringLiteral("fecha");
    c.ascendente = false;
    return c;
}

QString ProductoService::rutaAjustes(qint64 idNegocio, const ConsultaLista &consulta)
{
    return recurso_api::rutaLista(rutaAjustesDe(idNegocio), consulta);
}

QCoro::Task<PaginaLista> ProductoService::listarAjustes(qint64 idNegocio, ConsultaLista consulta)
{
    co_return co_await recurso_api::listar(rutaAjustesDe(idNegocio), consulta,
                                           {.porPagina = consulta.porPagina, .fallo = PaginaLista::Fallo::ConRed});
}

QCoro::Task<std::optional<AjusteDocumento>> ProductoService::fetchAjusteDetalle(qint64 idAjuste)
{
    const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/productos/ajustes/detalle/") + QString::number(idAjuste));
    const std::optional<QJsonObject> o = lectura::objeto(r);
    if (!o)
        co_return std::nullopt;
    co_return AjusteDocumento::fromJson(*o);
}

QCoro::Task<ResultadoServicio> ProductoService::registrarAjusteLote(QJsonObject body, QString claveIdempotencia)
{
    const RespuestaApi r = co_await ApiClient::post(QStringLiteral("/api/productos/ajuste/lote"), body, std::nullopt, claveIdempotencia);
    ResultadoServicio res = ResultadoServicio::desde(r, {.estadosExito = {200, 201},
                                                         .clavesTexto = {QStringLiteral("message"), QStringLiteral("error")},
                                                         .porDefecto = QStringLiteral("Error al registrar el ajuste"),
                                                         .clavesCarga = {QStringLiteral("aplicados"), QStringLiteral("codigos"),
                                                                         QStringLiteral("codigo"), QStringLiteral("id_ajuste")}});
    // A decoded answer carries the four keys, null when the body lacks them.
    if (res.contiene(QStringLiteral("data"))) {
        for (const QString &k : {QStringLiteral("aplicados"), QStringLiteral("codigos"), QStringLiteral("codigo"), QStringLiteral("id_ajuste")})
            if (!res.contiene(k))
                res.insertar(k, QJsonValue::Null);
    }
    co_return res;
}
