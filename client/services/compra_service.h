#pragma once
// Purchasing on the server ("/api/compras"): the registration of a purchase into inventory, the
// paged purchase history, the supplier payables with their part payments, and the retry of a
// purchase's support document. Stateless static coroutines that never throw: every failure, of
// the network or of the server, comes back as a value.
//
//   const ResultadoServicio r = co_await CompraService::registrarCompra(solicitud, clave);
//   if (r.exito()) toast(r.valor("mensaje")) else error(r.valor("error"))
#include "common/dinero.h"
#include "services/resultado_servicio.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <optional>

class CompraService {
public:
    static constexpr int kPorPaginaHistorial = 50;

    // POST "/api/compras/registro" with the purchase and `clave` as its idempotency key (the
    // screen's, from the purchase's data). Success only on 201: {success, mensaje (else "Compra registrada con éxito"),
    // codigo, compra}; a failure carries `error` (the body's, else "Error en el servidor";
    // "Error de conexión: " + why without a readable answer).
    static QCoro::Task<ResultadoServicio> registrarCompra(QJsonObject solicitud, QString clave);
    // GET "/api/compras/<id_negocio>?page=&per_page=50&search=&sort_by=&ascending=" (the search
    // always sent, empty included): the page on 200 (`stats` holds total_compras, total_iva and
    // total_pendiente); otherwise the failed page with `error`.
    static QCoro::Task<PaginaLista> fetchComprasPaginado(qint64 idNegocio, int page, QString search, QString sortBy, bool ascending);
    // GET "/api/compras/cxp/<id_negocio>": the open payables on 200 when the body is a list;
    // nothing otherwise (told apart from an empty list).
    static QCoro::Task<std::optional<QJsonArray>> fetchCuentasPorPagar(qint64 idNegocio);
    // The body of a payment: {id_cxp, monto, metodo_pago}.
    static QJsonObject cuerpoPago(qint64 idCxp, const QString &metodoPago, Dinero monto);
    // POST "/api/compras/pagar" with that body and `clave` as its idempotency key (the
    // dialog's, from the body). Success only on 200 with the body's `success` true: {success, mensaje (else "Pago
    // registrado con éxito"), nuevo_saldo}; a failure carries `error` (the body's, else "No se pudo
    // registrar el pago"; "Error de conexión: " + why without an answer).
    static QCoro::Task<ResultadoServicio> registrarPago(qint64 idCxp, QString metodoPago, Dinero monto, QString clave);
    // GET "/api/compras/cxp/pagos/<id_cxp>": the payments on 200 when the body is a list; nothing
    // on any other status or failure (the caller tells "none" from "unknown").
    static QCoro::Task<std::optional<QJsonArray>> fetchHistorialPagos(qint64 idCxp);
    // POST "/api/compras/<id_negocio>/emitir/<id_compra>" with an empty body, whatever the status:
    // {ok (the body's `ok` is true), compra (the body's), mensaje (`resultado`.`mensaje`, else the
    // body's `error`, else absent)}; "Error de conexión: " + why when no object came back.
    static QCoro::Task<ResultadoServicio> reintentarEmision(qint64 idNegocio, qint64 idCompra);
};
