#pragma once
// DesglosePagos: the payment breakdown inside every charge dialog (the point of sale's "Confirmar
// venta", the table-account and service-order charge, the quotation conversion). The cashier pays
// the whole total in one method, splits it into parts with a reference each, splits it into equal
// parts, or, on a credit sale, records an optional initial payment. It shows what is missing or
// exceeds the total and the validation message, and reports its parts after every change; the
// holder validates them again for its confirm button and builds the body with camposPagoParaBody.
//
//   auto *d = new DesglosePagos(total, esCredito, this);
//   connect(d, &DesglosePagos::cambiado, this, [this](const QList<FormaPago> &p) { pagos_ = p; ... });
//   d->actualizar(nuevoTotal, nuevoEsCredito);       // the holder's parameters changed
//
// It reports once after it is first shown (so the holder learns the initial parts), after every
// change by the user, and when actualizar() changes the parts.
#include "common/dinero.h"
#include "models/formas_pago.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AppCajaTono;
class AppDropdownField;
class AppTextField;
class OrvanePressable;
class QLabel;
class QVBoxLayout;

namespace desglose_pagos {
// The payment fields of a request body: {metodo_pago} ("Crédito" on credit; else "Efectivo" for no
// parts or the one part's method) when there are no parts or a single part covering the total to
// the cent; otherwise {metodo_pago: "Crédito" or metodoCabecera, pagos: every part's JSON}.
QJsonObject camposPagoParaBody(const QList<FormaPago> &pagos, bool esCredito, Dinero total);
}

class DesglosePagos : public QWidget {
    Q_OBJECT
public:
    DesglosePagos(Dinero total, bool esCredito, QWidget *parent = nullptr);

    // New parameters from the holder. A change of sale type while the parts are not split returns
    // them to the initial ones; otherwise a new total moves a single cash-sale part to it; split
    // parts keep their amounts and the summary shows the new shortfall or excess.
    void actualizar(Dinero total, bool esCredito);

    Dinero total() const { return total_; }
    bool esCredito() const { return esCredito_; }
    QList<FormaPago> pagos() const { return pagos_; }
    // A credit sale with at least one part, or a cash sale with two or more.
    bool estaDividido() const;
    std::optional<QString> error() const;

    // The user's actions (the links and the row controls call these).
    void agregarFila();
    void quitarFila(int i);
    void cambiarMonto(int i, const QString &texto);
    void cambiarMetodo(int i, const QString &metodo);
    void cambiarMetodoUnico(const QString &metodo);
    void cambiarReferencia(int i, const QString &texto);
    // Opens "Partes iguales" and applies the number given.
    QCoro::Task<> partesIguales();
    // n > 1: the parts become n equal cash parts of the total; anything else changes nothing.
    void repartir(int n);

    // The views, for tests and captures (nullptr when not shown in the current mode).
    AppDropdownField *metodoUnico() const;
    AppDropdownField *metodoFila(int i) const;
    AppTextField *montoFila(int i) const;
    AppTextField *referenciaFila(int i) const;   // also nullptr while the part is cash
    OrvanePressable *quitarBoton(int i) const;
    // The summary box (shown only while split): label and amount as shown, and its tone.
    QString etiquetaResumen() const;
    QString montoResumen() const;
    AppCajaTono *resumen() const;
    // The notice shown under split parts; empty when none.
    QString aviso() const;
    // The action links shown now, by label.
    QStringList enlaces() const;
    OrvanePressable *enlace(const QString &etiqueta) const;

signals:
    void cambiado(const QList<FormaPago> &pagos);

protected:
    void showEvent(QShowEvent *) override;

private:
    struct Fila {
        QPointer<QWidget> caja;
        QPointer<AppDropdownField> metodo;
        QPointer<AppTextField> monto;
        QPointer<QWidget> referencia;     // the reference field's holder
        QPointer<AppTextField> referenciaCampo;
        QPointer<OrvanePressable> quitar;
    };
    QList<FormaPago> inicial() const;
    // Builds the whole view again from the parts (the fields get the parts' texts).
    void reconstruir();
    // Brings the summary, the notice and the reference fields up to date without touching the
    // fields being typed in.
    void refrescar();
    void informar();
    QWidget *construirFila(int i);
    void agregarEnlace(QLayout *fila, const QString &icono, const QString &etiqueta, std::function<void()> accion);

    Dinero total_;
    bool esCredito_;
    QList<FormaPago> pagos_;
    bool informado_ = false;

    QVBoxLayout *raiz_;
    QWidget *cuerpo_ = nullptr;
    QPointer<AppDropdownField> metodoUnico_;
    QList<Fila> filas_;
    QPointer<AppCajaTono> resumen_;
    QPointer<QLabel> resumenEtiqueta_, resumenMonto_;
    QPointer<AppCajaTono> aviso_;
    QPointer<QLabel> avisoTexto_;
    QList<QPointer<OrvanePressable>> enlaces_;
};
