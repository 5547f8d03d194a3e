#pragma once
// The instalments of a receivable: "Registrar abono" (an amount, prefilled with the whole balance,
// that may not exceed it; the method, with a detail for another means; the estimated new
// balance) and "Historial de abonos" (the payments already received, in local time).
//
//   if (const std::optional<Dinero> pagado = co_await AbonoDialog::show(this, fila)) ... reload, toast ...
//   co_await HistorialAbonos::show(this, fila);
//
// The dialog registers the instalment itself and stays open until the server has taken it: a
// refusal or a lost answer shows its text and leaves everything as typed, and pressing
// "Confirmar abono" again sends the same Idempotency-Key while nothing was changed, so a retry
// after a time-out never pays twice. It closes with the amount paid.
#include "common/dinero.h"
#include "widgets/shared/app_button.h"
#include "services/intento_escritura.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <memory>
#include <optional>

class AppOpcion;
class AppTextField;
class QLabel;

class AbonoDialog : public QWidget {
    Q_OBJECT
public:
    // Opens the dialog for one receivable row over the window of `contexto`; the amount
    // registered, or nothing when it was closed without one.
    static QCoro::Task<std::optional<Dinero>> show(QWidget *contexto, QJsonObject cuenta);

    explicit AbonoDialog(QJsonObject cuenta, QWidget *parent = nullptr);

    Dinero saldo() const { return saldo_; }
    // The amount typed (0 when empty).
    Dinero monto() const;
    // "Efectivo", "Transferencia" or "Otro".
    QString metodo() const { return metodo_; }
    // The method as it is sent ("OTRO: " + the detail for another means).
    QString textoMetodo() const;
    bool enviando() const { return enviando_; }
    // The amount field's text for the whole balance ("150.000").
    QString textoSaldo() const;

    void elegirMetodo(const QString &metodo);
    // Puts the whole balance back in the amount field.
    void cobrarTodo();

    // The views, for tests and captures.
    AppTextField *campoMonto() const { return monto_; }
    AppTextField *campoDetalle() const { return detalle_; }
    AppOpcion *botonMetodo(const QString &metodo) const;
    AppButton *botonConfirmar() const { return confirmar_; }
    // "El monto supera el saldo de la cuenta" while shown; empty otherwise.
    QString avisoSupera() const;
    QString nuevoSaldo() const;

signals:
    void actualizado();

private:
    static QCoro::Task<> confirmar(QPointer<AbonoDialog> d);
    void actualizar();

    QJsonObject cuenta_;
    Dinero saldo_;
    QString metodo_;
    bool enviando_ = false;
    IntentoEscritura intento_;
    std::shared_ptr<std::optional<Dinero>> resultado_;

    AppTextField *monto_ = nullptr;
    QLabel *supera_ = nullptr;
    QList<AppOpcion *> metodos_;
    AppTextField *detalle_ = nullptr;
    QLabel *nuevoSaldo_ = nullptr;
    QPointer<AppButton> confirmar_;
};

namespace HistorialAbonos {
// The instalments of one receivable row: a loader while they come, then the list (or "No hay
// abonos registrados" when there is none or they could not be read).
QCoro::Task<> show(QWidget *contexto, QJsonObject cuenta);
}
