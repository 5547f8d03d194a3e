#pragma once
// The staff register on the server ("/api/empleados"): the paged list with its figures, one save
// for create and update, delete-or-deactivate and its check. Static coroutines that never throw:
// the list gives the decoded answer or nothing, a write gives a ResultadoServicio.
//
//   const auto r = co_await EmpleadoService::fetchEmpleados(idNegocio, "ACTIVOS", 200, {.sortBy = "NOMBRE"});
//   const ResultadoServicio s = co_await EmpleadoService::saveEmpleado(cuerpo);   // 200 or 201
//
// FichaEmpleado (one employee) stays JSON; the accessors below apply its defaults.
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <optional>

// The optional part of a list query; each value is sent only when given.
struct ConsultaEmpleados {
    int page = 1;
    std::optional<QString> search;       // left out when empty; sent as typed
    std::optional<QString> sortBy;       // "CODIGO", "DOCUMENTO", "NOMBRE", "CARGO", "SALARIO", "ESTADO"
    std::optional<bool> ascending;       // order=asc / order=desc
};

namespace ficha_empleado {
// `nombre_completo`, else `nombres` + " " + `apellidos`.
QString nombre(const QJsonObject &e);
bool activo(const QJsonObject &e);          // true when missing
bool tieneAcceso(const QJsonObject &e);     // false when missing
}

class EmpleadoService {
public:
    // The path of a list query: page, limit, search, sort_by, order, estado (in that order),
    // form-encoded (a space as "+").
    static QString rutaLista(qint64 idNegocio, const std::optional<QString> &estado, int limit, const ConsultaEmpleados &c);
    // GET "/api/empleados/<id>?...": the decoded answer on 200; nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> fetchEmpleados(qint64 idNegocio, std::optional<QString> estado, int limit,
                                                                  ConsultaEmpleados consulta = {});
    // POST "/api/empleados/" (an update carries `id_empleado`): success on 200 or 201; text
    // `message`, else `error`, else "Operación exitosa" on success only.
    static QCoro::Task<ResultadoServicio> saveEmpleado(QJsonObject body);
    // DELETE "/api/empleados/<id>" (the server deletes or deactivates): success on 200; text
    // `message`, else `error`, else "Error al eliminar" on a failure only.
    static QCoro::Task<ResultadoServicio> deleteEmpleado(qint64 idEmpleado);
    // GET "/api/empleados/<id>/eliminable": {success: status is 200, ...every key of the body}.
    static QCoro::Task<QJsonObject> checkEliminable(qint64 idEmpleado);
};
