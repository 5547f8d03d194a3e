#pragma once
// A document's state before DIAN as the purchase screens show it: its badge, the DIAN's message
// under it, and the button that sends a pending or rejected document again.
#include "widgets/shared/app_card.h"

#include <QString>
#include <QCoroTask>

#include <functional>
#include <optional>

class AppButton;
class QLabel;

namespace estado_dian {
// The badge's texts of each state the document can be in.
struct Textos {
    QString emitida, rechazada, enCola;
};
// "emitida" (success), "rechazada" (danger) or "pendiente" (warning); nothing for any other state.
std::optional<Insignia> insignia(const QString &estado, const Textos &textos);
// The DIAN's message, wrapped, in the danger tint, named `nombre`.
QLabel *mensaje(const QString &texto, const QString &nombre);
// "Reintentar emisión" (small, secondary, with its icon) named `nombre`; `reintentar` runs on a click.
AppButton *botonReintentar(const QString &nombre, std::function<QCoro::Task<>()> reintentar);
}
