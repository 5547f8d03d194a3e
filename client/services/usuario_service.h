#pragma once
// Login accounts of a business on the server ("/api/usuarios"): the paged list (with the roles
// the caller may assign), create, update, delete-or-deactivate with its check, and the password
// reset that answers a temporary password. Static coroutines in the vocabulary of
// services/recurso_api.h that never throw.
//
//   const PaginaLista p = co_await UsuarioService::listar(idNegocio, UsuarioService::consulta());
//   const QList<QJsonObject> roles = lectura::objetos(p.cuerpo.value("roles_asignables").toArray());
//   const ResultadoServicio c = co_await UsuarioService::crear(cuerpo, intento_.clave(cuerpo));   // 201
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QString>
#include <QCoroTask>

class UsuarioService {
public:
    // The list's query: 20 a page ("limit"), sorted by NOMBRE ascending ("order"), filter "estado"
    // (TODOS, ACTIVOS, INACTIVOS). Sort keys: CODIGO, USUARIO, NOMBRE, ESTADO.
    static ConsultaLista consulta(int porPagina = 20);
    static QString rutaLista(qint64 idNegocio, const ConsultaLista &consulta);
    // The rule the list reads its answer with: rows under `usuarios`, pages from `total` by the page
    // size when the answer lacks them.
    static ReglaPagina reglaLista(int porPagina = 20);
    // GET "/api/usuarios/<id>?<consulta>": rows under `usuarios`; `roles_asignables` in `cuerpo`.
    static QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista consulta);
    // POST "/api/usuarios/" with the dialog's key: success on 201; text `message`, else `error`,
    // else "Cuenta creada".
    static QCoro::Task<ResultadoServicio> crear(QJsonObject cuerpo, QString clave);
    // PUT "/api/usuarios/<id>": success on 200; text `message`, else `error`, else "Cuenta actualizada".
    static QCoro::Task<ResultadoServicio> actualizar(qint64 idUsuario, QJsonObject cuerpo);
    // DELETE "/api/usuarios/<id>" (the server deletes or deactivates); "Error al desactivar" on a
    // refusal without text.
    static QCoro::Task<ResultadoServicio> eliminar(qint64 idUsuario);
    // GET "/api/usuarios/<id>/eliminable".
    static QCoro::Task<ResultadoServicio> eliminable(qint64 idUsuario);
    // POST "/api/usuarios/<id>/resetear-password" with {}: success on 200, `password_temporal`,
    // text `mensaje`, else `error`, else "No se pudo restablecer la contraseña".
    static QCoro::Task<ResultadoServicio> resetearPassword(qint64 idUsuario);
};
