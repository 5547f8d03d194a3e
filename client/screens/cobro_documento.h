#pragma once
// What the screens that turn a document into a sale (a quotation, a service order, a contract's
// period) share: the charge dialog after the server's preview, and what follows a refused charge:
// the customer's dialog for the customer's missing data, the open-register question for a closed
// register, the notice of a document that had become a sale before.
#include "common/dinero.h"
#include "widgets/ventas/modal_cobro.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

class AmbitoRaiz;

namespace cobro_documento {
// Whether a charge may offer electronic invoicing: the business's settings, read once per screen
// after its first frame. A charge asked for before the answer came waits for it, since the switch
// would otherwise start off; a failed read counts as read ("sin leer": the server decides).
class DisponibilidadFe : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QCoro::Task<> leer(qint64 idNegocio);
    // Completes once the settings are read (at once when they were, or when no read was started).
    QCoro::Task<> lista();
    bool disponible() const { return disponible_; }
    bool sinLeer() const { return sinLeer_; }

signals:
    void leida();

private:
    bool leyendo_ = false, leida_ = false, disponible_ = false, sinLeer_ = false;
};

struct Cobro {
    QString ruta;                      // the document's preview route
    QList<FilaResumenCobro> filas;     // the document's own rows (its withholdings follow them)
    Dinero respaldo;                   // what to charge when the preview fails
    bool feSinLeer = false;
    bool feDisponible = false;
    QString titulo, subtitulo;
    QString sinCredito;                // why this document cannot go on credit; empty when it can
    QString textoConfirmar = QStringLiteral("Confirmar y cobrar");
    AmbitoRaiz *ambito = nullptr;      // with it, the register is checked before the dialog opens
    QString textoCajaCerrada = QStringLiteral("Debes abrir tu caja antes de cobrar. Ábrela para continuar.");
};
// The register check (with `ambito`), the preview, then the charge dialog over `pantalla`; nothing
// when the register stayed closed, the dialog was cancelled or the screen has gone.
QCoro::Task<std::optional<DatosCobro>> pedir(QWidget *pantalla, Cobro cobro);

// The warning toast with `mensaje`, then, when `identificacion` names one customer, that customer's
// dialog; `reintentar` runs once it is saved.
QCoro::Task<> corregirCliente(QWidget *pantalla, AmbitoRaiz &ambito, QString mensaje, QString identificacion, std::function<void()> reintentar);

// "Caja cerrada" after the register state is read again: `texto`, "Ahora no" or "Abrir caja", which
// opens the shared open-register dialog. True when the user now holds an open shift, so the caller
// sends the charge again.
QCoro::Task<bool> abrirCajaParaReintentar(QWidget *pantalla, AmbitoRaiz &ambito, QString texto);
// Before a charge is filled in: the register state read again; while it is closed, the same "Caja
// cerrada" question. True when the user holds an open shift.
QCoro::Task<bool> cajaAbiertaAntesDeCobrar(QWidget *pantalla, AmbitoRaiz &ambito, QString texto);

// The notice of a charge that found its document sold before: `titulo`, "Venta <codigo>" under it,
// and `hecho` ("Esta orden ya se había facturado antes") followed by where that sale is. Completes
// when it closes.
QCoro::Task<> avisarYaVendido(QWidget *pantalla, QString titulo, QString hecho, QString codigo);

// The Idempotency-Key of the charge of document `idDocumento` with `cuerpo`, kept by `pantalla`:
// charging the same document with the same data again (after an answer that never came, after
// opening the register, after completing the customer) carries the same key, so the server answers
// with the sale it made the first time instead of making a second one. concluirCobro() once the
// charge succeeded.
QString claveCobro(QWidget *pantalla, qint64 idDocumento, const QJsonObject &cuerpo);
void concluirCobro(QWidget *pantalla);
}
