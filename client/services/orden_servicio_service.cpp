#include "services/orden_servicio_service.h"

#include "services/api_client.h"

#include <QUrl>

namespace {
const QString kBase = QStringLiteral("/api/ordenes-servicio/");

QString componente(const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s, "!'()*")); }

ReglaResultado regla(QList<int> estados, ModoExito modo, QStringList carga)
{
    return {.estadosExito = std::move(estados),
            .porDefecto = QStringLiteral("Error en la transacción"),
            .claveTexto = QStringLiteral("mensaje"),
            .porDefectoSoloEnFallo = true,
            .conData = false,
            .exigeObjeto = true,
            .clavesCarga = std::move(carga),
            .modo = modo,
            .conexion = TextoConexion::ErrorConServidor};
}
}

QString OrdenServicioService::consultaHistorial(int page, const QString &sortBy, bool ascending, const OpcionesHistorial &op)
{
    QString q = QStringLiteral("page=%1&per_page=%2&search=%3&sort_by=%4&ascending=%5&estado=%6")
                    .arg(page)
                    .arg(op.perPage)
                    .arg(componente(op.search), sortBy, ascending ? QStringLiteral("true") : QStringLiteral("false"), componente(op.estado));
    if (op.programadaDesde)
        q += QStringLiteral("&programada_desde=") + op.programadaDesde->toString(QStringLiteral("yyyy-MM-dd"));
    if (op.programadaHasta)
        q += QStringLiteral("&programada_hasta=") + op.programadaHasta->toString(QStringLiteral("yyyy-MM-dd"));
    return q;
}

QCoro::Task<PaginaLista> OrdenServicioService::fetchHistorialPaginado(qint64 idNegocio, int page, QString sortBy, bool ascending,
                                                                      OpcionesHistorial op)
{
    const RespuestaApi r = co_await ApiClient::get(kBase + QStringLiteral("historial/") + QString::number(idNegocio) + QLatin1Char('?')
                                                   + consultaHistorial(page, sortBy, ascending, op));
    co_return PaginaLista::desde(r, {.porPagina = op.perPage, .fallo = PaginaLista::Fallo::ConRed});
}

QCoro::Task<std::optional<QJsonObject>> OrdenServicioService::fetchDetalle(qint64 idOrden)
{
    co_return lectura::objeto(co_await ApiClient::get(kBase + QStringLiteral("detalle/") + QString::number(idOrden)));
}

QCoro::Task<ResultadoServicio> OrdenServicioService::registrarOrden(QJsonObject orden, QString clave)
{
    const RespuestaApi r = co_await ApiClient::post(kBase + QStringLiteral("registrar"), orden, std::nullopt, clave);
    co_return ResultadoServicio::desde(r, regla({200, 201}, ModoExito::Estado,
                                                {QStringLiteral("id_orden"), QStringLiteral("codigo_comercial"), QStringLiteral("orden")}));
}

QCoro::Task<ResultadoServicio> OrdenServicioService::actualizarOrden(qint64 idOrden, QJsonObject orden)
{
    const RespuestaApi r = co_await ApiClient::put(kBase + QString::number(idOrden), orden);
    co_return ResultadoServicio::desde(r, regla({200}, ModoExito::EstadoYCuerpo, {QStringLiteral("orden")}));
}

QCoro::Task<ResultadoServicio> OrdenServicioService::cambiarEstado(qint64 idOrden, QString estado)
{
    const RespuestaApi r = co_await ApiClient::post(kBase + QString::number(idOrden) + QStringLiteral("/estado"), {{QStringLiteral("estado"), estado}});
    co_return ResultadoServicio::desde(r, regla({200}, ModoExito::EstadoYCuerpo,
                                                {QStringLiteral("orden"), QStringLiteral("estado_actual"), QStringLiteral("estado_solicitado")}));
}

QCoro::Task<ResultadoServicio> OrdenServicioService::anularOrden(qint64 idOrden)
{
    const RespuestaApi r = co_await ApiClient::post(kBase + QString::number(idOrden) + QStringLiteral("/anular"), QJsonObject{});
    co_return ResultadoServicio::desde(r, regla({200}, ModoExito::EstadoYCuerpo, {QStringLiteral("orden"), QStringLiteral("id_venta_generada")}));
}

QCoro::Task<ResultadoCobro> OrdenServicioService::facturarOrden(qint64 idOrden, QJsonObject datosCobro, QString clave)
{
    const RespuestaApi r = co_await ApiClient::post(kBase + QString::number(idOrden) + QStringLiteral("/facturar"), datosCobro, std::nullopt, clave);
    co_return ResultadoCobro::desde(r);
}

QString OrdenServicioService::rutaPrevisualizar(qint64 idOrden)
{
    return kBase + QString::number(idOrden) + QStringLiteral("/previsualizar");
}
