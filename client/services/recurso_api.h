#pragma once
// The operations every master-data resource of the server shares, written once. Each service
// (products, customers, employees, accounts, roles, ...) speaks the same vocabulary on top of them:
//
//   listar(idNegocio, ConsultaLista)          -> PaginaLista        GET  <recurso>/<id_negocio>?<consulta>
//   crear(cuerpo, clave)                      -> ResultadoServicio  POST <recurso>/ with the dialog's key
//   actualizar(id, cuerpo)                    -> ResultadoServicio
//   eliminar(id)                              -> ResultadoServicio  DELETE <recurso>/<id> (delete or deactivate)
//   eliminable(id)                            -> ResultadoServicio  GET  <recurso>/<id>/eliminable
//   reactivar(...)                            -> ResultadoServicio  where the resource can be reactivated
//
//   QCoro::Task<ResultadoServicio> ClienteService::eliminar(qint64 id)
//   { return recurso_api::eliminar(QStringLiteral("/api/clientes/") + QString::number(id)); }
//
// None throws: failures are values (a failed page, a result with success false and a text).
#include "services/resultado_servicio.h"

#include <QCoroTask>

namespace recurso_api {
// "<ruta>?<consulta>": the address of a list request.
QString rutaLista(const QString &ruta, const ConsultaLista &consulta);
// The query of the lists the server orders by NOMBRE with "limit" and "order" (customers,
// employees, accounts): every state, page 1.
ConsultaLista consultaPorNombre(int porPagina);
// GET "<ruta>?<consulta>": the page by the rule (its failure shape and the key of its rows).
QCoro::Task<PaginaLista> listar(QString ruta, ConsultaLista consulta, ReglaPagina regla);
// DELETE <ruta>: success on 200; the text is the body's `message`, else `mensaje`, else `error`;
// without one, `textoFallo` on a refusal and no text on success. `data` holds the body.
QCoro::Task<ResultadoServicio> eliminar(QString ruta, QString textoFallo = QStringLiteral("Error al eliminar"));
// GET "<ruta>/eliminable": {success: status is 200, ...every key of the body}; the answer
// eliminar_dialog explains (nombre, bloqueado, puede_eliminar, motivo).
QCoro::Task<ResultadoServicio> eliminable(QString ruta);
// POST <ruta> with the caller's idempotency key (none when empty), read by the rule.
QCoro::Task<ResultadoServicio> enviar(QString ruta, QJsonObject cuerpo, QString clave, ReglaResultado regla);
// The result of an answer that did not arrive or did not decode: "Error de conexión: " + why.
ResultadoServicio falloDeConexion(const RespuestaApi &r);
}
