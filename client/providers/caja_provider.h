#pragma once
// The user's cash-register shift.
#include "providers/notificador.h"

#include <QJsonObject>

#include <optional>

struct CajaState {
    std::optional<QJsonObject> caja;               // the user's current shift, or nothing
    bool cargando = false;
    std::optional<QJsonObject> cierreMensualPendiente;
};

class CajaNotifier : public Notificador<CajaState> {
public:
    explicit CajaNotifier(AmbitoRaiz &ambito) : Notificador(ambito, Vida::Sesion) {}
};
