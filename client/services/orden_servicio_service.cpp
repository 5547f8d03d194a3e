/*
 * Service orders pass every request to documento_api with the base "/api/ordenes-servicio/". The
 * only things set here are the answer keys each action carries and the history query. That query
 * adds scheduled-date filters to the shared one.
 */
#include "services/orden_servicio_service.h"

#include "services/documento_api.h"

namespace {
const QString kBase = QStringLiteral("/api/ordenes-servicio/");
}

QString OrdenServicioService::consultaHistorial(int page, const QString &sortBy, bool ascending, const OpcionesHistorial &op)
{
    // The shared query is built first. Each date filter is appended only when it is set, formatted
    // as yyyy-MM-dd, so it needs no escaping. The character set "!'()*" is passed through as
    // given.
    QString q = documento_api::consultaHistorial(page, op.perPage, op.search, sortBy, ascending, op.estado, "!'()*");
    if (op.programadaDesde)
        q += QStringLiteral("&programada_desde=") + op.programadaDesde->toString(QStringLiteral("yyyy-MM-dd"));
    if (op.programadaHasta)
        q += QStringLiteral("&programada_hasta=") + op.programadaHasta->toString(QStringLiteral("yyyy-MM-dd"));
    return q;
}

QCoro::Task<PaginaLista> OrdenServicioService::fetchHistorialPaginado(qint64 idNegocio, int page, QString sortBy, bool ascending,
                                                                      OpcionesHistorial op)
{
    // op.perPage goes both into the query string and to historial as the page size.
    return documento_api::historial(kBase, idNegocio, consultaHistorial(page, sortBy, ascending, op), op.perPage);
}

QCoro::Task<std::optional<QJsonObject>> OrdenServicioService::fetchDetalle(qint64 idOrden)
{
    return documento_api::detalle(kBase, idOrden);
}

QCoro::Task<ResultadoServicio> OrdenServicioService::registrarOrden(QJsonObject orden, QString clave)
{
    // Registration passes the caller's idempotency key and carries id_orden, codigo_comercial and
    // orden from the answer.
    return documento_api::registrar(kBase, orden, clave, {QStringLiteral("id_orden"), QStringLiteral("codigo_comercial"), QStringLiteral("orden")});
}

QCoro::Task<ResultadoServicio> OrdenServicioService::actualizarOrden(qint64 idOrden, QJsonObject orden)
{
    return documento_api::actualizar(kBase, idOrden, orden, {QStringLiteral("orden")});
}

QCoro::Task<ResultadoServicio> OrdenServicioService::cambiarEstado(qint64 idOrden, QString estado)
{
    // A status change carries back the order together with both estado_actual and
    // estado_solicitado.
    return documento_api::accion(kBase, idOrden, QStringLiteral("estado"), {{QStringLiteral("estado"), estado}},
                                 {QStringLiteral("orden"), QStringLiteral("estado_actual"), QStringLiteral("estado_solicitado")});
}

QCoro::Task<ResultadoServicio> OrdenServicioService::anularOrden(qint64 idOrden)
{
    // Annulling sends no body fields and carries id_venta_generada alongside the order.
    return documento_api::accion(kBase, idOrden, QStringLiteral("anular"), {}, {QStringLiteral("orden"), QStringLiteral("id_venta_generada")});
}

QCoro::Task<ResultadoCobro> OrdenServicioService::facturarOrden(qint64 idOrden, QJsonObject datosCobro, QString clave)
{
    // Invoicing runs the facturar action with the payment data and key, and yields a
    // ResultadoCobro rather than a ResultadoServicio.
    return documento_api::cobrar(kBase, idOrden, QStringLiteral("facturar"), datosCobro, clave);
}

QString OrdenServicioService::rutaPrevisualizar(qint64 idOrden)
{
    return documento_api::rutaPrevisualizar(kBase, idOrden);
}
