#pragma once
// Quotations on the server ("/api/cotizaciones"): the paged history with its figures, one
// quotation with its lines, registration, update, state change, void and the conversion into a
// sale (its charge preview goes through VentaService::previsualizarRuta with rutaPrevisualizar()).
// Stateless static coroutines that never throw: every failure comes back as a value.
//
//   const PaginaLista p = co_await CotizacionService::fetchHistorialPaginado(idNegocio, 1, "", "fecha", false, "");
//   const ResultadoServicio r = co_await CotizacionService::registrarCotizacion(cuerpo, intento.clave(cuerpo));
//   if (r.exito()) ... r.valor("codigo_comercial") ... r.valor("cotizacion").toObject() ...
//   const ResultadoCobro c = co_await CotizacionService::convertirEnVenta(id, cuerpo, intento.clave(cuerpo));
#include "models/linea_carrito.h"
#include "services/resultado_servicio.h"
#include "services/venta_service.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

// The body of a registration and of an update, with its keys in this order.
struct SolicitudCotizacion {
    qint64 idNegocio = 0;
    std::optional<qint64> idCliente;            // nothing: "CONSUMIDOR FINAL"
    std::optional<QString> conceptoRetencion;   // nothing: no withholding at source
    int diasValidez = 0;
    QDateTime fechaVencimiento;                 // sent as local time with milliseconds, no zone
    QString notas;                              // trimmed; blank is sent as null
    QList<LineaCarrito> lineas;

    QJsonObject toJson() const;
};

class CotizacionService {
public:
    static constexpr int kPorPagina = 50;

    // GET "/api/cotizaciones/historial/<id>?page=&per_page=50&search=&sort_by=&ascending=&estado=":
    // the six keys always, search and state percent-encoded and sent empty when empty. The page on
    // 200 (`stats` holds `resumen`); otherwise the failed page (`error`; `error_red` true without an
    // answer or with a body that is no object, false with the `status` of an error answer).
    static QCoro::Task<PaginaLista> fetchHistorialPaginado(qint64 idNegocio, int page, QString search, QString sortBy, bool ascending,
                                                           QString estado);
    static QString consultaHistorial(int page, const QString &search, const QString &sortBy, bool ascending, const QString &estado);
    // GET "/api/cotizaciones/detalle/<id>": the quotation with `detalles` on 200 when the body is an
    // object; nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> fetchDetalle(qint64 idCotizacion);
    // POST "/api/cotizaciones/registrar" with `clave` as its idempotency key. {success: status 200 or 201,
    // mensaje (the body's `mensaje`, else `error`; on a failure without either "Error en la
    // transacción"), id_cotizacion, codigo_comercial, consolidado, cotizacion}.
    static QCoro::Task<ResultadoServicio> registrarCotizacion(QJsonObject solicitud, QString clave);
    // PUT "/api/cotizaciones/<id>", POST ".../estado" {estado} and POST ".../anular" {}: success only
    // on 200 with the body's `success` true; {success, mensaje, cotizacion}.
    static QCoro::Task<ResultadoServicio> actualizarCotizacion(qint64 idCotizacion, QJsonObject solicitud);
    static QCoro::Task<ResultadoServicio> cambiarEstado(qint64 idCotizacion, QString estado);
    static QCoro::Task<ResultadoServicio> anularCotizacion(qint64 idCotizacion);
    // POST "/api/cotizaciones/<id>/convertir" with `clave` as its idempotency key (the dialog's, from
    // its body, so a retry after a lost answer is replayed and not converted twice).
    static QCoro::Task<ResultadoCobro> convertirEnVenta(qint64 idCotizacion, QJsonObject cuerpo, QString clave);
    // The path of the conversion's charge preview.
    static QString rutaPrevisualizar(qint64 idCotizacion);
    // Every write's transport failure reads "Error de conexión con el servidor: " + why.
};
