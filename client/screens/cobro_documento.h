#pragma once
// What the screens that turn a document into a sale (a quotation, a service order) share: the
// charge dialog after the server's preview, and the customer's dialog when the charge was refused
// for the customer's missing data.
#include "common/dinero.h"
#include "widgets/shared/modal_cobro.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

class AmbitoRaiz;

namespace cobro_documento {
struct Cobro {
    QString ruta;                      // the document's preview route
    QList<FilaResumenCobro> filas;     // the document's own rows (its withholdings follow them)
    Dinero respaldo;                   // what to charge when the preview fails
    bool feSinLeer = false;
    bool feDisponible = false;
    QString titulo, subtitulo;
};
// The preview, then the charge dialog over `pantalla`; nothing when it was cancelled or the screen
// has gone.
QCoro::Task<std::optional<DatosCobro>> pedir(QWidget *pantalla, Cobro cobro);

// The warning toast with `mensaje`, then, when `identificacion` names one customer, that customer's
// dialog; `reintentar` runs once it is saved.
QCoro::Task<> corregirCliente(QWidget *pantalla, AmbitoRaiz &ambito, QString mensaje, QString identificacion, std::function<void()> reintentar);
}
