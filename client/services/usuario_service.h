#pragma once
// Login accounts of a business on the server ("/api/usuarios"): the paged list (with the roles
// the caller may assign), create, update, delete-or-deactivate with its check, and the password
// reset that answers a temporary password. Static coroutines that never throw: a read gives the
// decoded answer or nothing, a write gives a ResultadoServicio.
//
//   const auto r = co_await UsuarioService::fetchUsuarios(idNegocio, "TODOS", 20, {.page = 2, .search = "ana"});
//   const ResultadoServicio c = co_await UsuarioService::crearUsuario(cuerpo);   // success on 201
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <optional>

// The optional part of a list query; each value is sent only when given.
struct ConsultaUsuarios {
    int page = 1;
    std::optional<QString> search;       // left out when empty
    std::optional<QString> sortBy;       // "CODIGO", "USUARIO", "NOMBRE" or "ESTADO"
    std::optional<bool> ascending;       // order=asc / order=desc
};

class UsuarioService {
public:
    // The path of a list query: page, limit, search, estado, sort_by, order (in that order).
    static QString rutaLista(qint64 idNegocio, const std::optional<QString> &estado, int limit, const ConsultaUsuarios &c);
    // GET "/api/usuarios/<id>?...": the decoded answer on 200; nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> fetchUsuarios(qint64 idNegocio, std::optional<QString> estado, int limit,
                                                                 ConsultaUsuarios consulta = {});
    // POST "/api/usuarios/": success on 201; text `message`, else `error`, else "Cuenta creada".
    static QCoro::Task<ResultadoServicio> crearUsuario(QJsonObject body);
    // PUT "/api/usuarios/<id>": success on 200; text `message`, else `error`, else "Cuenta actualizada".
    static QCoro::Task<ResultadoServicio> actualizarUsuario(qint64 idUsuario, QJsonObject body);
    // DELETE "/api/usuarios/<id>" (the server deletes or deactivates): success on 200; text
    // `message`, else `error`, else "Error al desactivar" on a failure only.
    static QCoro::Task<ResultadoServicio> eliminarUsuario(qint64 idUsuario);
    // GET "/api/usuarios/<id>/eliminable": {success: status is 200, ...every key of the body}.
    static QCoro::Task<QJsonObject> checkEliminable(qint64 idUsuario);
    // POST "/api/usuarios/<id>/resetear-password" with {}: success on 200, `password_temporal`,
    // text `mensaje`, else `error`, else "No se pudo restablecer la contraseña".
    static QCoro::Task<ResultadoServicio> resetearPassword(qint64 idUsuario);
};
