#include "services/cotizacion_service.h"

#include "services/api_client.h"

#include <QUrl>

namespace {
const QString kBase = QStringLiteral("/api/cotizaciones/");

ReglaResultado reglaRegistro()
{
    return {.estadosExito = {200, 201},
            .clavesTexto = {QStringLiteral("mensaje"), QStringLiteral("error")},
            .porDefecto = QStringLiteral("Error en la transacción"),
            .claveTexto = QStringLiteral("mensaje"),
            .porDefectoSoloEnFallo = true,
            .conData = false,
            .exigeObjeto = true,
            .clavesCarga = {QStringLiteral("id_cotizacion"), QStringLiteral("codigo_comercial"), QStringLiteral("consolidado"),
                            QStringLiteral("cotizacion")},
            .conexion = TextoConexion::ErrorConServidor};
}

ReglaResultado reglaCambio()
{
    ReglaResultado r = reglaRegistro();
    r.estadosExito = {200};
    r.modo = ModoExito::EstadoYCuerpo;
    r.clavesCarga = {QStringLiteral("cotizacion")};
    return r;
}

QString enc(const QString &t) { return QString::fromLatin1(QUrl::toPercentEncoding(t)); }
}

QJsonObject SolicitudCotizacion::toJson() const
{
    const QString n = notas.trimmed();
    return QJsonObject{
        {QStringLiteral("id_negocio"), idNegocio},
        {QStringLiteral("id_cliente"), idCliente ? QJsonValue(*idCliente) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("concepto_retencion"), conceptoRetencion ? QJsonValue(*conceptoRetencion) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("dias_validez"), diasValidez},
        {QStringLiteral("fecha_vencimiento"), fechaVencimiento.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))},
        {QStringLiteral("notas"), n.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(n)},
        {QStringLiteral("productos"), calculo_carrito::productosParaPayload(lineas)},
    };
}

QString CotizacionService::consultaHistorial(int page, const QString &search, const QString &sortBy, bool ascending, const QString &estado)
{
    return QStringLiteral("page=%1&per_page=%2&search=%3&sort_by=%4&ascending=%5&estado=%6")
        .arg(page)
        .arg(kPorPagina)
        .arg(enc(search), sortBy, ascending ? QStringLiteral("true") : QStringLiteral("false"), enc(estado));
}

QCoro::Task<PaginaLista> CotizacionService::fetchHistorialPaginado(qint64 idNegocio, int page, QString search, QString sortBy,
                                                                   bool ascending, QString estado)
{
    const RespuestaApi r = co_await ApiClient::get(kBase + QStringLiteral("historial/") + QString::number(idNegocio) + QLatin1Char('?')
                                                   + consultaHistorial(page, search, sortBy, ascending, estado));
    co_return PaginaLista::desde(r, {.porPagina = kPorPagina, .fallo = PaginaLista::Fallo::ConRed});
}

QCoro::Task<std::optional<QJsonObject>> CotizacionService::fetchDetalle(qint64 idCotizacion)
{
    co_return lectura::objeto(co_await ApiClient::get(kBase + QStringLiteral("detalle/") + QString::number(idCotizacion)));
}

QCoro::Task<ResultadoServicio> CotizacionService::registrarCotizacion(QJsonObject solicitud, QString clave)
{
    const RespuestaApi r = co_await ApiClient::post(kBase + QStringLiteral("registrar"), solicitud, std::nullopt, clave);
    co_return ResultadoServicio::desde(r, reglaRegistro());
}

QCoro::Task<ResultadoServicio> CotizacionService::actualizarCotizacion(qint64 idCotizacion, QJsonObject solicitud)
{
    co_return ResultadoServicio::desde(co_await ApiClient::put(kBase + QString::number(idCotizacion), solicitud), reglaCambio());
}

QCoro::Task<ResultadoServicio> CotizacionService::cambiarEstado(qint64 idCotizacion, QString estado)
{
    const RespuestaApi r = co_await ApiClient::post(kBase + QString::number(idCotizacion) + QStringLiteral("/estado"),
                                                    {{QStringLiteral("estado"), estado}});
    co_return ResultadoServicio::desde(r, reglaCambio());
}

QCoro::Task<ResultadoServicio> CotizacionService::anularCotizacion(qint64 idCotizacion)
{
    co_return ResultadoServicio::desde(co_await ApiClient::post(kBase + QString::number(idCotizacion) + QStringLiteral("/anular"), {}),
                                       reglaCambio());
}

QCoro::Task<ResultadoCobro> CotizacionService::convertirEnVenta(qint64 idCotizacion, QJsonObject cuerpo, QString clave)
{
    const RespuestaApi r = co_await ApiClient::post(kBase + QString::number(idCotizacion) + QStringLiteral("/convertir"), cuerpo,
                                                    std::nullopt, clave);
    co_return ResultadoCobro::desde(r);
}

QString CotizacionService::rutaPrevisualizar(qint64 idCotizacion)
{
    return kBase + QString::number(idCotizacion) + QStringLiteral("/previsualizar");
}
