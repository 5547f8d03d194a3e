#pragma once
// Purchase returns on the server ("/api/devoluciones-compra"): the paged list, the reasons, what a
// purchase has returned so far, the registration of a return and the retry of its adjustment
// note. Stateless static coroutines that never throw.
#include "services/resultado_servicio.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QCoroTask>

class DevolucionCompraService {
public:
    static constexpr int kPorPagina = 50;

    // GET "/api/devoluciones-compra/<id_negocio>?page=&per_page=50&search=" (search always sent):
    // the page on 200; otherwise the failed page with `error`.
    static QCoro::Task<PaginaLista> fetchPaginado(qint64 idNegocio, int page, QString search);
    // GET "/api/devoluciones-compra/motivos": the body's `motivos` ({codigo, nombre}); nothing on any failure.
    static QCoro::Task<std::optional<QJsonArray>> fetchMotivos();
    // GET "/api/devoluciones-compra/compra/<id_compra>": {devoluciones, devuelto_por_producto};
    // nothing on any failure.
    static QCoro::Task<std::optional<QJsonObject>> fetchDeCompra(qint64 idCompra);
    // POST "/api/devoluciones-compra/crear" with `clave` as its idempotency key (the
    // dialog's, from the body): {success (200 or 201 and the body's `success` true), mensaje (the body's `mensaje`,
    // else `error`, else "No se pudo registrar la devolución" on a failure), devolucion, compra,
    // advertencias (texts; empty when missing)}; "Error de conexión: " + why without an answer.
    static QCoro::Task<ResultadoServicio> crear(QJsonObject solicitud, QString clave);
    // POST "/api/devoluciones-compra/<id_negocio>/emitir-ajuste/<id_devolucion>", whatever the
    // status: {ok, mensaje (`resultado`.`mensaje`, else `error`, else "Sin respuesta")}.
    static QCoro::Task<ResultadoServicio> reintentarAjuste(qint64 idNegocio, qint64 idDevolucion);
};
