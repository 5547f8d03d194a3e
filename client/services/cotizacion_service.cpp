/*
 * Quotation calls built on the shared documento_api helpers, every path from kBase.
 * SolicitudCotizacion::toJson builds the request body, consultaHistorial builds the query string
 * that fetchHistorialPaginado hands to documento_api::historial, and each write names the body
 * keys to copy into its result. The conversion into a sale goes through documento_api::cobrar, and
 * the preview path is built there as well.
 */
#include "services/cotizacion_service.h"

#include "services/documento_api.h"

namespace {
const QString kBase = QStringLiteral("/api/cotizaciones/");
}

QJsonObject SolicitudCotizacion::toJson() const
{
    // Trimmed before the blank check, so "  " is sent as null and " hola " as "hola".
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
    // The page size is always kPorPagina (50), whatever the caller wants.
    return documento_api::consultaHistorial(page, kPorPagina, search, sortBy, ascending, estado);
}

QCoro::Task<PaginaLista> CotizacionService::fetchHistorialPaginado(qint64 idNegocio, int page, QString search, QString sortBy,
                                                                   bool ascending, QString estado)
{
    return documento_api::historial(kBase, idNegocio, consultaHistorial(page, search, sortBy, ascending, estado), kPorPagina);
}

QCoro::Task<std::optional<QJsonObject>> CotizacionService::fetchDetalle(qint64 idCotizacion)
{
    return documento_api::detalle(kBase, idCotizacion);
}

QCoro::Task<ResultadoServicio> CotizacionService::registrarCotizacion(QJsonObject solicitud, QString clave)
{
    // These four keys of the answer are copied into the result.
    return documento_api::registrar(kBase, solicitud, clave,
                                    {QStringLiteral("id_cotizacion"), QStringLiteral("codigo_comercial"), QStringLiteral("consolidado"),
                                     QStringLiteral("cotizacion")});
}

QCoro::Task<ResultadoServicio> CotizacionService::actualizarCotizacion(qint64 idCotizacion, QJsonObject solicitud)
{
    // Update, state change and void copy only `cotizacion` from the answer.
    return documento_api::actualizar(kBase, idCotizacion, solicitud, {QStringLiteral("cotizacion")});
}

QCoro::Task<ResultadoServicio> CotizacionService::cambiarEstado(qint64 idCotizacion, QString estado)
{
    return documento_api::accion(kBase, idCotizacion, QStringLiteral("estado"), {{QStringLiteral("estado"), estado}},
                                 {QStringLiteral("cotizacion")});
}

QCoro::Task<ResultadoServicio> CotizacionService::anularCotizacion(qint64 idCotizacion)
{
    // The void sends an empty body.
    return documento_api::accion(kBase, idCotizacion, QStringLiteral("anular"), {}, {QStringLiteral("cotizacion")});
}

QCoro::Task<ResultadoCobro> CotizacionService::convertirEnVenta(qint64 idCotizacion, QJsonObject cuerpo, QString clave)
{
    // The `convertir` action with the idempotency key; the answer is read as a ResultadoCobro.
    return documento_api::cobrar(kBase, idCotizacion, QStringLiteral("convertir"), cuerpo, clave);
}

QString CotizacionService::rutaPrevisualizar(qint64 idCotizacion)
{
    return documento_api::rutaPrevisualizar(kBase, idCotizacion);
}
