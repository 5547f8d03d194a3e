#pragma once
// Roles of a business on the server ("/api/roles"): the section catalogue of the permission
// matrix, the roles list, create, update and delete. Static coroutines in the vocabulary of
// services/recurso_api.h that never throw.
//
//   const auto cat = co_await RolService::fetchCatalogo();       // {secciones: [...], acciones: [...]}
//   const ResultadoServicio r = co_await RolService::crear(cuerpo, intento_.clave(cuerpo));   // success on 201
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QCoroTask>

#include <optional>

class RolService {
public:
    // GET "/api/roles/catalogo": the decoded answer on 200; nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> fetchCatalogo();
    // GET "/api/roles/<id_negocio>": every role in one page (rows under `roles`); the query is
    // not sent (the server lists them all).
    static QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista consulta = {});
    // POST "/api/roles/" with the dialog's key: success on 201; text `message`, else `error`, else "Rol creado".
    static QCoro::Task<ResultadoServicio> crear(QJsonObject cuerpo, QString clave);
    // PUT "/api/roles/<id>": success on 200; text `message`, else `error`, else "Rol actualizado".
    static QCoro::Task<ResultadoServicio> actualizar(qint64 idRol, QJsonObject cuerpo);
    // DELETE "/api/roles/<id>": the server refuses a role in use with its text.
    static QCoro::Task<ResultadoServicio> eliminar(qint64 idRol);
};
