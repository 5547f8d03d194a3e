#pragma once
// The staff register on the server ("/api/empleados"): the paged list with its figures, one POST
// for create and update, delete-or-deactivate and its check. Static coroutines in the vocabulary
// of services/recurso_api.h that never throw.
//
//   const PaginaLista p = co_await EmpleadoService::listar(idNegocio, EmpleadoService::consulta());
//   const ResultadoServicio s = co_await EmpleadoService::crear(cuerpo, intento_.clave(cuerpo));
//
// FichaEmpleado (one employee) stays JSON; the accessors below apply its defaults.
#include "services/recurso_api.h"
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

// The list, delete and its check come from recurso_api::RegistroPorNombre: sort keys CODIGO,
// DOCUMENTO, NOMBRE, CARGO, SALARIO, ESTADO; figures under `stats`.
class EmpleadoService : public recurso_api::RegistroPorNombre<EmpleadoService> {
public:
    static constexpr const char *kRuta = "/api/empleados/";
    static constexpr const char *kFilas = "empleados";

    // POST "/api/empleados/" with the dialog's key (an update carries `id_empleado`): success on
    // 200 or 201; text `message`, else `error`, else "Operación exitosa" on success only.
    static QCoro::Task<ResultadoServicio> crear(QJsonObject cuerpo, QString clave);
    static QCoro::Task<ResultadoServicio> actualizar(qint64 idEmpleado, QJsonObject cuerpo, QString clave);
};
