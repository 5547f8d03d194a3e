#pragma once
// Customers on the server ("/api/clientes/"): the paged list, the one POST that creates, updates
// and reactivates, delete-or-deactivate and its check. Stateless static coroutines in the
// vocabulary of services/recurso_api.h; none throws: failures come back as values.
//
//   ConsultaLista c = ClienteService::consulta();   c.setFiltro("estado", "ACTIVOS");
//   const PaginaLista p = co_await ClienteService::listar(idNegocio, c);       // rows under `clientes`
//
//   const ResultadoServicio g = co_await ClienteService::crear(cuerpo, intento_.clave(cuerpo));
//   if (!g.exito()) OrvaneToast::error(this, g.texto().isEmpty() ? "No se pudo guardar el cliente" : g.texto());
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QString>
#include <QCoroTask>

class ClienteService {
public:
    // The list's query: 20 a page ("limit"), sorted by NOMBRE ascending ("order"), filters
    // "estado" (TODOS, ACTIVOS, INACTIVOS) and "saldo" (TODOS, CON SALDO). Sort keys:
    // IDENTIFICACION, NOMBRE, ESTADO, SALDO.
    static ConsultaLista consulta(int porPagina = 20);
    // GET "/api/clientes/<id>?<consulta>": the page (rows under `clientes`; pages computed from
    // `total` when the answer lacks them), else the failed page with its text.
    static QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista consulta);
    static QString rutaLista(qint64 idNegocio, const ConsultaLista &consulta);
    // The rule the list reads its answer with.
    static ReglaPagina reglaLista(int porPagina = 20);
    // POST "/api/clientes/" with the dialog's idempotency key; the server creates the customer
    // (no `id_cliente` in the body) or updates the one the body names. {success: status 200 or
    // 201, data: the body, message: `message`, else `error`, else "Operación exitosa" on success
    // and none on a refusal}; without an answer or with a body that is not an object: "Error de
    // conexión: " + the reason.
    static QCoro::Task<ResultadoServicio> crear(QJsonObject cuerpo, QString clave);
    static QCoro::Task<ResultadoServicio> actualizar(qint64 idCliente, QJsonObject cuerpo, QString clave);
    // actualizar with {id_negocio, activo: true} alone (a key of its own: each click is one attempt).
    static QCoro::Task<ResultadoServicio> reactivar(qint64 idNegocio, qint64 idCliente);
    // DELETE "/api/clientes/<id>": the server deletes, or deactivates a customer with documents.
    static QCoro::Task<ResultadoServicio> eliminar(qint64 idCliente);
    // GET "/api/clientes/<id>/eliminable".
    static QCoro::Task<ResultadoServicio> eliminable(qint64 idCliente);
};
