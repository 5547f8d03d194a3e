#pragma once
// Service orders on the server ("/api/ordenes-servicio"): the paged history (also the agenda's
// window), one order's detail, registration and update, the working-state step, voiding and the
// invoicing into a sale. Stateless static coroutines that never throw: a failed read gives nothing
// or a failed page, a failed write a result with `success` false and a `mensaje`.
//
//   const PaginaLista p = co_await OrdenServicioService::fetchHistorialPaginado(idNegocio, 1, "fecha", false);
//   const ResultadoServicio r = co_await OrdenServicioService::cambiarEstado(idOrden, "programada");
//   if (!r.exito()) OrvaneToast::error(this, r.texto().isEmpty() ? "No se pudo actualizar el estado" : r.texto());
//
// Write results hold `success`, `mensaje` (the body's `mensaje`, else `error`; "Error en la
// transacción" on a failure without text; nothing on a success without text; "Error de conexión
// con el servidor: " + why when no readable answer came) and the payload keys of each operation.
// Registration and invoicing carry a fresh idempotency key per call.
#include "services/resultado_servicio.h"
#include "services/venta_service.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <optional>

// The options of a history request: search text and state (both always sent), page size, and the
// scheduled-date window of the agenda.
struct OpcionesHistorialOrdenes {
    QString search;
    QString estado;
    int perPage = 50;
    std::optional<QDate> programadaDesde;
    std::optional<QDate> programadaHasta;
};

class OrdenServicioService {
public:
    static constexpr int kPorPagina = 50;

    using OpcionesHistorial = OpcionesHistorialOrdenes;
    // "page=&per_page=&search=&sort_by=&ascending=&estado=" (search and state always present,
    // percent-encoded; the sort key as given), then "&programada_desde=YYYY-MM-DD" and
    // "&programada_hasta=YYYY-MM-DD" when given.
    static QString consultaHistorial(int page, const QString &sortBy, bool ascending, const OpcionesHistorial &op);
    // GET "/api/ordenes-servicio/historial/<id_negocio>?" + that query: the page on 200 (its
    // `stats` holds the answer's `resumen`); otherwise a failed page (`errorRed` true without an
    // answer or with a body that is not an object, false with the `status` of a server refusal).
    static QCoro::Task<PaginaLista> fetchHistorialPaginado(qint64 idNegocio, int page, QString sortBy, bool ascending,
                                                           OpcionesHistorial op = {});
    // GET "/api/ordenes-servicio/detalle/<id_orden>": the order on 200; nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> fetchDetalle(qint64 idOrden);
    // POST "/api/ordenes-servicio/registrar" with `clave` as its idempotency key: success on 200 or 201; {success, mensaje, id_orden,
    // codigo_comercial, orden}.
    static QCoro::Task<ResultadoServicio> registrarOrden(QJsonObject orden, QString clave);
    // PUT "/api/ordenes-servicio/<id_orden>": success on 200 with the body's success; {success, mensaje, orden}.
    static QCoro::Task<ResultadoServicio> actualizarOrden(qint64 idOrden, QJsonObject orden);
    // POST ".../<id_orden>/estado" {estado}: {success, mensaje, orden, estado_actual, estado_solicitado}.
    static QCoro::Task<ResultadoServicio> cambiarEstado(qint64 idOrden, QString estado);
    // POST ".../<id_orden>/anular" {}: {success, mensaje, orden, id_venta_generada}.
    static QCoro::Task<ResultadoServicio> anularOrden(qint64 idOrden);
    // POST ".../<id_orden>/facturar" with the charge data and `clave` as its idempotency key: success on 200 or 201.
    static QCoro::Task<ResultadoCobro> facturarOrden(qint64 idOrden, QJsonObject datosCobro, QString clave);
    // The preview path of an order's charge (posted with VentaService::previsualizarRuta).
    static QString rutaPrevisualizar(qint64 idOrden);
};
