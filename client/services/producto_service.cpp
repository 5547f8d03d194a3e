#include "services/producto_service.h"

#include "services/api_client.h"

#include <QJsonArray>
#include <QUrl>

namespace {
QString rutaProducto(qint64 id)
{
    return QStringLiteral("/api/productos/") + QString::number(id);
}

ResultadoServicio falloDeConexion(const RespuestaApi &r)
{
    const QString motivo = r.conectada() ? QStringLiteral("la respuesta del servidor no es válida (HTTP %1)").arg(r.status) : r.error;
    return ResultadoServicio::fallo(ResultadoServicio::textoConexion(TextoConexion::ErrorDeConexion, motivo));
}
}

QString ProductoService::rutaInventario(qint64 idNegocio, int page, const QString &search, const OpcionesInventario &op)
{
    ConsultaLista c;
    c.pagina = page;
    c.porPagina = op.perPage;
    c.busqueda = search;
    c.ordenarPor = op.sortBy;
    c.ascendente = op.ascending;
    c.filtros = {{QStringLiteral("estado"), op.filtroEstado}};
    return QStringLiteral("/api/productos/inventario/") + QString::number(idNegocio) + QLatin1Char('?') + c.manual();
}

QCoro::Task<PaginaLista> ProductoService::fetchInventarioPaginado(qint64 idNegocio, int page, QString search,
                                                                  OpcionesInventario opciones)
{
    const RespuestaApi r = co_await ApiClient::get(rutaInventario(idNegocio, page, search, opciones));
    co_return PaginaLista::desde(r, {.porPagina = opciones.perPage, .fallo = PaginaLista::Fallo::ConRed});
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

QCoro::Task<QList<MovimientoKardex>> ProductoService::fetchHistorialProducto(qint64 idProducto)
{
    const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/productos/historial/") + QString::number(idProducto));
    QList<MovimientoKardex> out;
    if (const auto lista = lectura::lista(r)) {
        for (const QJsonObject &o : lectura::objetos(*lista))
            out.append(MovimientoKardex::fromJson(o));
    }
    co_return out;
}

QCoro::Task<ResultadoServicio> ProductoService::saveProducto(QJsonObject body, std::optional<qint64> idProducto)
{
    RespuestaApi r;
    if (idProducto)
        r = co_await ApiClient::put(rutaProducto(*idProducto), body);
    else
        r = co_await ApiClient::post(QStringLiteral("/api/productos/"), body, std::nullopt, ApiClient::nuevaClaveIdempotencia());
    // A refusal never reads "Operación finalizada": without a text of its own the caller says
    // what failed.
    co_return ResultadoServicio::desde(r, {.estadosExito = {200, 201},
                                           .porDefecto = QStringLiteral("Operación finalizada"),
                                           .porDefectoSoloEnExito = true});
}

QCoro::Task<ResultadoServicio> ProductoService::deleteProducto(qint64 idProducto)
{
    const RespuestaApi r = co_await ApiClient::del(rutaProducto(idProducto));
    const std::optional<QJsonValue> cuerpo = r.json();
    if (!r.conectada() || !cuerpo)
        co_return falloDeConexion(r);
    const bool exito = r.status == 200;
    QJsonObject mapa{{QStringLiteral("success"), exito}, {QStringLiteral("data"), *cuerpo}};
    const auto texto = lectura::primerTexto(cuerpo->toObject(), {QStringLiteral("message"), QStringLiteral("mensaje"),
                                                                 QStringLiteral("error")});
    if (texto)
        mapa.insert(QStringLiteral("message"), *texto);
    else if (!exito)
        mapa.insert(QStringLiteral("message"), QStringLiteral("Error al eliminar"));
    co_return ResultadoServicio(mapa);
}

QCoro::Task<QJsonObject> ProductoService::checkEliminable(qint64 idProducto)
{
    const RespuestaApi r = co_await ApiClient::get(rutaProducto(idProducto) + QStringLiteral("/eliminable"));
    const std::optional<QJsonObject> cuerpo = r.objeto();
    if (!r.conectada() || !cuerpo)
        co_return QJsonObject(falloDeConexion(r).mapa());
    QJsonObject mapa{{QStringLiteral("success"), r.status == 200}};
    for (auto it = cuerpo->begin(); it != cuerpo->end(); ++it)
        mapa.insert(it.key(), it.value());
    co_return mapa;
}

// ---------------------------------------------------------------- adjustments

QString ProductoService::rutaAjustes(qint64 idNegocio, std::optional<qint64> idSede, int page, const QString &search)
{
    ConsultaLista c;
    c.pagina = page;
    c.porPagina = 50;
    c.busqueda = search;
    c.ordenarPor = QStringLiteral("fecha");
    c.ascendente = false;
    if (idSede)
        c.filtros = {{QStringLiteral("id_sede"), QString::number(*idSede)}};
    return QStringLiteral("/api/productos/ajustes/") + QString::number(idNegocio) + QLatin1Char('?') + c.manual();
}

QCoro::Task<PaginaAjustes> ProductoService::fetchAjustes(qint64 idNegocio, std::optional<qint64> idSede, int page, QString search)
{
    const RespuestaApi r = co_await ApiClient::get(rutaAjustes(idNegocio, idSede, page, search));
    PaginaAjustes fallida;
    fallida.totalPages = 0;
    const std::optional<QJsonObject> o = lectura::objeto(r);
    if (!o)
        co_return fallida;
    PaginaAjustes p;
    const QJsonValue items = o->value(QStringLiteral("items"));
    if (!items.isUndefined() && !items.isNull() && !items.isArray())
        co_return fallida;
    for (const QJsonValue &v : items.toArray()) {
        if (!v.isObject())
            co_return fallida;
        const std::optional<AjusteDocumento> d = AjusteDocumento::fromJson(v.toObject());
        if (!d)
            co_return fallida;
        p.items.append(*d);
    }
    p.total = lectura::entero(o->value(QStringLiteral("total"))).value_or(0);
    p.page = int(lectura::entero(o->value(QStringLiteral("page"))).value_or(page));
    p.perPage = int(lectura::entero(o->value(QStringLiteral("per_page"))).value_or(50));
    p.totalPages = int(lectura::entero(o->value(QStringLiteral("total_pages"))).value_or(1));
    p.stats = o->value(QStringLiteral("stats")).toObject();
    co_return p;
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
