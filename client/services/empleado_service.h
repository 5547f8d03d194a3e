#pragma once
// The staff register on the server ("/api/empleados"): the paged list with its figures, one POST
// for create and update, delete-or-deactivate and its check. Static coroutines in the vocabulary
// of services/recurso_api.h that never throw.
//
//   const PaginaLista p = co_await EmpleadoService::listar(idNegocio, EmpleadoService::consulta());
//   const ResultadoServicio s = co_await EmpleadoService::crear(cuerpo, intento_.clave(cuerpo));
//
// FichaEmpleado (one employee) stays JSON; the accessors below apply its defaults.
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <optional>

namespace ficha_empleado {
// `nombre_completo`, else `nombres` + " " + `apellidos`.
QString nombre(const QJsonObject &e);
bool activo(const QJsonObject &e);          // true when missing
bool tieneAcceso(const QJsonObject &e);     // false when missing
}

class EmpleadoService {
public:
    // The list's query: 20 a page ("limit"), sorted by NOMBRE ascending ("order"), filter "estado"
    // (TODOS, ACTIVOS, INACTIVOS). Sort keys: CODIGO, DOCUMENTO, NOMBRE, CARGO, SALARIO, ESTADO.
    static ConsultaLista consulta(int porPagina = 20);
    static QString rutaLista(qint64 idNegocio, const ConsultaLista &consulta);
    // The rule the list reads its answer with: rows under `empleados`, pages from `total` by the page
    // size when the answer lacks them.
    static ReglaPagina reglaLista(int porPagina = 20);
    // GET "/api/empleados/<id>?<consulta>": rows under `empleados`, figures under `stats`.
    static QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista consulta);
    // POST "/api/empleados/" with the dialog's key (an update carries `id_empleado`): success on
    // 200 or 201; text `message`, else `error`, else "Operación exitosa" on success only.
    static QCoro::Task<ResultadoServicio> crear(QJsonObject cuerpo, QString clave);
    static QCoro::Task<ResultadoServicio> actualizar(qint64 idEmpleado, QJsonObject cuerpo, QString clave);
    // DELETE "/api/empleados/<id>" (the server deletes or deactivates).
    static QCoro::Task<ResultadoServicio> eliminar(qint64 idEmpleado);
    // GET "/api/empleados/<id>/eliminable".
    static QCoro::Task<ResultadoServicio> eliminable(qint64 idEmpleado);
};
