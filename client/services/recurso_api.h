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

#include <QLatin1String>
#include <QString>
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

// The list and the delete of a register the server orders by NOMBRE (employees, login accounts),
// written once for the service that derives from it and names its resource:
//
//   class EmpleadoService : public recurso_api::RegistroPorNombre<EmpleadoService> {
//   public:
//       static constexpr const char *kRuta = "/api/empleados/";     // the records are <kRuta><id>
//       static constexpr const char *kFilas = "empleados";          // the key of the list's rows
//       static constexpr const char *kFalloEliminar = "Error al desactivar";   // optional
//       ...its own create and update...
//   };
//
// The service then answers EmpleadoService::listar(idNegocio, EmpleadoService::consulta()) and the rest.
template <class Servicio>
class RegistroPorNombre {
public:
    // The text of a refused delete without one; a service may name its own.
    static constexpr const char *kFalloEliminar = "Error al eliminar";

    // "<kRuta><id>": a record, or the list of a business.
    static QString ruta(qint64 id) { return QLatin1String(Servicio::kRuta) + QString::number(id); }
    // The list's query: 20 a page ("limit"), sorted by NOMBRE ascending ("order"), filter "estado"
    // (TODOS, ACTIVOS, INACTIVOS).
    static ConsultaLista consulta(int porPagina = 20) { return consultaPorNombre(porPagina); }
    static QString rutaLista(qint64 idNegocio, const ConsultaLista &c) { return recurso_api::rutaLista(ruta(idNegocio), c); }
    // The rule the list reads its answer with: rows under kFilas, pages from `total` by the page
    // size when the answer lacks them.
    static ReglaPagina reglaLista(int porPagina = 20)
    {
        return {.porPagina = porPagina, .clavesItems = {QLatin1String(Servicio::kFilas)}, .calcularPaginasCon = porPagina};
    }
    // GET "<kRuta><id_negocio>?<consulta>".
    static QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista c)
    {
        return recurso_api::listar(ruta(idNegocio), c, reglaLista(c.porPagina));
    }
    // DELETE "<kRuta><id>" (the server deletes or deactivates); kFalloEliminar on a refusal without text.
    static QCoro::Task<ResultadoServicio> eliminar(qint64 id)
    {
        return recurso_api::eliminar(ruta(id), QString::fromUtf8(Servicio::kFalloEliminar));
    }
    // GET "<kRuta><id>/eliminable".
    static QCoro::Task<ResultadoServicio> eliminable(qint64 id) { return recurso_api::eliminable(ruta(id)); }
};
}
