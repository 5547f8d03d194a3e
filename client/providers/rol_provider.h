#pragma once
// The roles of the business and the section catalogue of the permission matrix. The catalogue
// is read once per run (the first answer) and reused for every business; the roles on every
// load. Kept for the whole run.
//
//   RolNotifier &r = ambito.de<RolNotifier>();
//   r.cargar(idNegocio, false);
#include "providers/notificador.h"

#include <QJsonObject>
#include <QList>
#include <QCoroTask>

struct RolState {
    QList<QJsonObject> roles;      // RolNegocio
    QList<QJsonObject> catalogo;   // SeccionPermisos, as received
    bool isLoading = false;
};

class RolNotifier : public Notificador<RolState> {
public:
    explicit RolNotifier(AmbitoRaiz &ambito) : Notificador(ambito, Vida::Ejecucion) {}

    // Asks the catalogue while it is empty, then the roles. Not silent: the loading flag first.
    QCoro::Task<> cargar(qint64 idNegocio, bool silent);
    // Deletes the role; on success reloads silently. The service's map.
    QCoro::Task<QJsonObject> eliminar(qint64 idRol, qint64 idNegocio);
};
