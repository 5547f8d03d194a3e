#pragma once
// The branches of the signed-in user's business, for the whole session.
#include "providers/auth_provider.h"
#include "providers/notificador.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

struct SedeState {
    QList<QJsonObject> sedes;     // every branch, in the server's order, active or not
    bool multisede = false;
    bool cargado = false;         // a load has succeeded since creation or the last reset

    // The branches whose `activo` is exactly true, in list order.
    QList<QJsonObject> activas() const;
    // The first branch whose `id_sede` equals `id` by value (a number never equals its text).
    std::optional<QJsonObject> sedePorId(const QJsonValue &id) const;
    // Its `nombre`; "Sede Principal" when there is no such branch or it has no name.
    QString nombreSede(const QJsonValue &id) const;
};

// Derived values.
// The business works with several branches.
bool esMultisede(const SedeState &s);
// The session's `id_sede`: an integer as it is, a decimal text parsed; nothing when missing,
// empty, not a number, or without a session.
std::optional<qint64> sedeUsuario(const SesionActual &s);
// Who may work in any active branch: an administrator (flag or role), a super administrator, or
// a user whose `es_supernumerario` is exactly true. Everyone else is bound to sedeUsuario.
bool puedeElegirSede(const SesionActual &s);

class SedeNotifier : public Notificador<SedeState> {
public:
    explicit SedeNotifier(AmbitoRaiz &ambito) : Notificador(ambito, Vida::Sesion) {}
    // Loads the list; a failed load leaves the state as it was.
    QCoro::Task<void> cargar(qint64 idNegocio);
};
