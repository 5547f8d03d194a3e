#pragma once
// What the screens that turn a document into a sale (a quotation, a service order, a contract's
// period) share: the charge dialog after the server's preview, and what follows a refused charge:
// the customer's dialog for the customer's missing data, the open-register question for a closed
// register, the notice of a document that had become a sale before.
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
    QString sinCredito;                // why this document cannot go on credit; empty when it can
    QString textoConfirmar = QStringLiteral("Confirmar y cobrar");
};
// The preview, then the charge dialog over `pantalla`; nothing when it was cancelled or the screen
// has gone.
QCoro::Task<std::optional<DatosCobro>> pedir(QWidget *pantalla, Cobro cobro);

// The warning toast with `mensaje`, then, when `identificacion` names one customer, that customer's
// dialog; `reintentar` runs once it is saved.
QCoro::Task<> corregirCliente(QWidget *pantalla, AmbitoRaiz &ambito, QString mensaje, QString identificacion, std::function<void()> reintentar);

// "Caja cerrada" after the register state is read again: `texto`, "Ahora no" or "Abrir caja", which
// opens the shared open-register dialog. True when the user now holds an open shift, so the caller
// sends the charge again.
QCoro::Task<bool> abrirCajaParaReintentar(QWidget *pantalla, AmbitoRaiz &ambito, QString texto);

// The notice of a charge that found its document sold before: `titulo`, "Venta <codigo>" under it,
// and `hecho` ("Esta orden ya se había facturado antes") followed by where that sale is. Completes
// when it closes.
QCoro::Task<> avisarYaVendido(QWidget *pantalla, QString titulo, QString hecho, QString codigo);
}
