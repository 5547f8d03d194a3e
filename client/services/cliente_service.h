#pragma once
// Customers on the server ("/api/clientes/"): the paged list, the one save (create, update,
// reactivate), delete-or-deactivate and its check. Stateless static coroutines; none throws:
// failures come back as values (nothing, or a map with `success` false and a text).
//
//   const auto r = co_await ClienteService::fetchClientes(idNegocio, "ACTIVOS", 20, 1, texto);
//   if (r) pintar(r->value("clientes").toArray());
//
//   const ResultadoServicio g = co_await ClienteService::saveCliente(cuerpo);   // id_cliente: update
//   if (!g.exito()) OrvaneToast::error(this, g.texto().isEmpty() ? "No se pudo guardar el cliente" : g.texto());
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <optional>

// Optional keys of a list query; each is sent only when given.
struct OpcionesClientes {
    std::optional<QString> sortBy;        // "IDENTIFICACION", "NOMBRE", "ESTADO", "SALDO"
    std::optional<bool> ascending;        // order=asc / order=desc
    std::optional<QString> filtroSaldo;   // "TODOS" or "CON SALDO"
};

class ClienteService {
public:
    // GET "/api/clientes/<id>?page=&limit=&search=&sort_by=&order=&estado=&saldo=" (form encoding,
    // a blank as "+"; `search` only when not empty and sent untrimmed). The decoded body on 200;
    // nothing on any other status, a transport failure or a body that is not JSON.
    static QCoro::Task<std::optional<QJsonValue>> fetchClientes(qint64 idNegocio, QString estado, int limit, int page,
                                                                QString search, OpcionesClientes opciones = {});
    // The path that request uses.
    static QString rutaLista(qint64 idNegocio, const QString &estado, int limit, int page, const QString &search,
                             const OpcionesClientes &opciones);
    // POST "/api/clientes/" with a fresh idempotency key; the server creates without `id_cliente`
    // and updates the customer it names otherwise. {success: status 200 or 201, data: the body,
    // message: `message`, else `error`, else "Operación exitosa" on success and none on a refusal};
    // without an answer or with a body that is not an object: "Error de conexión: " + the reason.
    static QCoro::Task<ResultadoServicio> saveCliente(QJsonObject body);
    // DELETE "/api/clientes/<id>": the server deletes, or deactivates a customer with documents.
    // {success: status 200, message: `message`, else `error`, else "Error al eliminar" on a refusal}.
    static QCoro::Task<QJsonObject> deleteCliente(qint64 idCliente);
    // GET "/api/clientes/<id>/eliminable": {success: status 200} then every key of the body.
    static QCoro::Task<QJsonObject> checkEliminable(qint64 idCliente);
};
