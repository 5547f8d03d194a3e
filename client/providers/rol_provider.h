#pragma once
// The section catalogue of the roles' permission matrix (GET "/api/roles/catalogo"). It is the
// same for every business, so the first answer is kept for the whole run; the roles themselves
// are a list of the roles screen (ListaRemota, tied to the session).
//
//   CatalogoRolesNotifier &cat = ambito.de<CatalogoRolesNotifier>();
//   co_await cat.cargar();   // asks only while it is empty
//   editor->setCatalogo(cat.state());
#include "providers/notificador.h"

#include <QJsonObject>
#include <QList>
#include <QCoroTask>

class CatalogoRolesNotifier : public Notificador<QList<QJsonObject>> {
public:
    explicit CatalogoRolesNotifier(AmbitoRaiz &ambito) : Notificador(ambito, Vida::Ejecucion) {}
    // Asks the catalogue while none is held; a failed read leaves it empty (asked again later).
    QCoro::Task<> cargar();
};
