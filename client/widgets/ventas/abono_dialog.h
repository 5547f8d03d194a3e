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

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AppOpcion;
class AppTextField;
class QLabel;
class ResultadoServicio;

// What the dialog pays and how: the receivables' instalment (the default) or a supplier payable's
// payment ("Registrar abono" of the payables), each with its texts and its server calls.
struct DestinoAbono {
    QString etiquetaMonto = QStringLiteral("MONTO A COBRAR");
    QString confirmar = QStringLiteral("Confirmar abono");
    QString todo = QStringLiteral("Cobrar todo");
    QString supera = QStringLiteral("El monto supera el saldo de la cuenta");
    QString fallo = QStringLiteral("No se pudo registrar el abono");
    QString sinAbonos = QStringLiteral("No hay abonos registrados");
    // The subtitle's reference ("Venta: VEN-000012").
    std::function<QString(const QJsonObject &cuenta)> referencia;
    // The body sent, which also keys the attempt's idempotency.
    std::function<QJsonObject(qint64 idCuenta, const QString &metodo, Dinero monto)> cuerpo;
    std::function<QCoro::Task<ResultadoServicio>(qint64 idCuenta, QString metodo, Dinero monto, QString clave)> enviar;
    // The payments already received; nothing when they could not be read.
    std::function<QCoro::Task<std::optional<QJsonArray>>(qint64 idCuenta)> historial;
    QString claveId = QStringLiteral("id_cxc");

    static DestinoAbono cobro();
};

class AbonoDialog : public QWidget {
    Q_OBJECT
public:
    // Opens the dialog for one receivable row over the window of `contexto`; the amount
    // registered, or nothing when it was closed without one.
    static QCoro::Task<std::optional<Dinero>> show(QWidget *contexto, QJsonObject cuenta, DestinoAbono destino = DestinoAbono::cobro());

    explicit AbonoDialog(QJsonObject cuenta, DestinoAbono destino = DestinoAbono::cobro(), QWidget *parent = nullptr);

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
    DestinoAbono destino_;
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
// abonos registrados" when there is none); a failed read shows its failure and "Reintentar".
QCoro::Task<> show(QWidget *contexto, QJsonObject cuenta, DestinoAbono destino = DestinoAbono::cobro());
}
