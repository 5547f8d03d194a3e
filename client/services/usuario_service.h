#pragma once
// Login accounts of a business on the server ("/api/usuarios"): the paged list (with the roles
// the caller may assign), create, update, delete-or-deactivate with its check, and the password
// reset that answers a temporary password. Static coroutines in the vocabulary of
// services/recurso_api.h that never throw.
//
//   const PaginaLista p = co_await UsuarioService::listar(idNegocio, UsuarioService::consulta());
//   const QList<QJsonObject> roles = lectura::objetos(p.cuerpo.value("roles_asignables").toArray());
//   const ResultadoServicio c = co_await UsuarioService::crear(cuerpo, intento_.clave(cuerpo));   // 201
#include "services/recurso_api.h"
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QString>
#include <QCoroTask>

// The list, delete and its check come from recurso_api::RegistroPorNombre: sort keys CODIGO,
// USUARIO, NOMBRE, ESTADO; `roles_asignables` in the page's `cuerpo`; "Error al desactivar" on a
// refused delete without text.
class UsuarioService : public recurso_api::RegistroPorNombre<UsuarioService> {
public:
    static constexpr const char *kRuta = "/api/usuarios/";
    static constexpr const char *kFilas = "usuarios";
    static constexpr const char *kFalloEliminar = "Error al desactivar";

    // POST "/api/usuarios/" with the dialog's key: success on 201; text `message`, else `error`,
    // else "Cuenta creada".
    static QCoro::Task<ResultadoServicio> crear(QJsonObject cuerpo, QString clave);
    // PUT "/api/usuarios/<id>": success on 200; text `message`, else `error`, else "Cuenta actualizada".
    static QCoro::Task<ResultadoServicio> actualizar(qint64 idUsuario, QJsonObject cuerpo);
    // POST "/api/usuarios/<id>/resetear-password" with {}: success on 200, `password_temporal`,
    // text `mensaje`, else `error`, else "No se pudo restablecer la contraseña".
    static QCoro::Task<ResultadoServicio> resetearPassword(qint64 idUsuario);
};
