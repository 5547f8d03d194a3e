#pragma once
// Roles of a business on the server ("/api/roles"): the section catalogue of the permission
// matrix, the roles list, create, update and delete. Static coroutines that never throw.
//
//   const auto cat = co_await RolService::fetchCatalogo();       // {secciones: [...], acciones: [...]}
//   const ResultadoServicio r = co_await RolService::crearRol(cuerpo);   // success on 201
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QCoroTask>

#include <optional>

class RolService {
public:
    // GET "/api/roles/catalogo": the decoded answer on 200; nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> fetchCatalogo();
    // GET "/api/roles/<id_negocio>": the decoded answer on 200; nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> fetchRoles(qint64 idNegocio);
    // POST "/api/roles/": success on 201; text `message`, else `error`, else "Rol creado".
    static QCoro::Task<ResultadoServicio> crearRol(QJsonObject body);
    // PUT "/api/roles/<id>": success on 200; text `message`, else `error`, else "Rol actualizado".
    static QCoro::Task<ResultadoServicio> actualizarRol(qint64 idRol, QJsonObject body);
    // DELETE "/api/roles/<id>": success on 200; text `message`, else `error`, else "Error al eliminar".
    static QCoro::Task<ResultadoServicio> eliminarRol(qint64 idRol);
};
