#pragma once
// The accounts list of the administration screen and of the employees screen: the rows of the
// current page, the roles the signed-in user may assign, the page figures and the loading flag.
// Kept for the whole run (nothing resets it at sign-out); a screen's first, non-silent load
// clears the rows before it asks.
//
//   UsuarioNotifier &u = ambito.de<UsuarioNotifier>();
//   u.cargarUsuarios(idNegocio, false, {.filtroEstado = "TODOS", .sortBy = "NOMBRE", .ascending = true});
#include "providers/notificador.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

struct UsuarioState {
    static constexpr int kPorPagina = 20;

    QList<QJsonObject> usuarios;          // CuentaUsuario rows of the page
    QList<QJsonObject> rolesAsignables;   // RolAsignable {id_rol, nombre}
    bool isLoading = false;
    int currentPage = 1;
    int totalPages = 1;
    qint64 totalItems = 0;
};

// Filters of a load; each one is sent only when given.
struct FiltrosUsuarios {
    std::optional<QString> search;
    std::optional<QString> filtroEstado;   // "TODOS", "ACTIVOS", "INACTIVOS"
    std::optional<QString> sortBy;
    std::optional<bool> ascending;
};

class UsuarioNotifier : public Notificador<UsuarioState> {
public:
    explicit UsuarioNotifier(AmbitoRaiz &ambito) : Notificador(ambito, Vida::Ejecucion) {}

    // Page 1 with the filters. Not silent: the rows are cleared and the loading flag set first.
    QCoro::Task<> cargarUsuarios(qint64 idNegocio, bool silent, FiltrosUsuarios filtros = {});
    // Another page: the loading flag is set, the rows stay until the answer.
    QCoro::Task<> irAPagina(qint64 idNegocio, int page, FiltrosUsuarios filtros = {});
    // Deletes or deactivates the account; on success reloads page 1 silently. The service's map.
    QCoro::Task<QJsonObject> eliminarUsuario(qint64 idUsuario, qint64 idNegocio);

    // The state after an answer for `page` (nothing, or parts of the wrong type: only the
    // loading flag drops).
    static UsuarioState conRespuesta(const UsuarioState &previo, const std::optional<QJsonObject> &respuesta, int page);

private:
    QCoro::Task<> fetch(qint64 idNegocio, int page, FiltrosUsuarios filtros);
};
