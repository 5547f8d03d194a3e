#pragma once
// PantallaCartera: the receivables and the payables screens are one screen over two kinds of
// account. The server sends the open accounts all at once (the holder's one page); three cards sum
// them by due date; per row, "Historial" shows the payments already made and the payment button
// registers a new one through the instalment dialog (widgets/ventas/abono_dialog.h), muted for a
// role without the right to create in the section. After a payment the list is read again, then
// `registrado` is emitted and the toast shown.
//
// What differs comes in the Cartera: the page's texts and columns, the first two cells (who owes
// or is owed, and the document), the balance's colour, the payment button, the dialog's texts and
// calls and the toast's opening words. The columns are: party, reference, due date, state,
// balance, actions.
#include "screens/cartera_vista.h"
#include "screens/pantalla_lista.h"
#include "models/cartera.h"
#include "widgets/ventas/abono_dialog.h"

#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <functional>

class PantallaCartera : public PantallaLista<QJsonObject> {
    Q_OBJECT
public:
    // The summary of the rows shown (the cards), by the clock of now.
    const cartera::Resumen &resumen() const { return resumen_; }

    // What the row buttons do: the payment (dialog, list read again, `registrado`, toast) and
    // the history of payments.
    QCoro::Task<> registrar(QJsonObject cuenta);
    QCoro::Task<> verHistorial(QJsonObject cuenta);

signals:
    // A payment was registered and the list read again (before its toast).
    void registrado(Dinero monto);

protected:
    // The six columns, the first two headed `parte` and `referencia`.
    static QList<AppTableColumn> columnasCon(const QString &parte, const QString &referencia);
    // "cxc_12" for {"id_cxc": 12} with `claveId` "id_cxc".
    static QString idCuenta(const QJsonObject &cuenta, const QString &claveId);

    struct Cartera {
        Config lista;
        QString seccion;                                         // its "crear" right enables the payment
        QString etiquetaTotal;                                   // the first card
        QString nombreTabla;                                     // the table's object name
        std::function<QString(const QJsonObject &)> idFila;
        std::function<AppCelda(const QJsonObject &)> parte;      // column 0
        std::function<AppCelda(const QJsonObject &)> referencia; // column 1
        RolColor colorSaldo = &OrvaneColors::text1;
        AccionFila pago;                                         // name, colour, tooltip of the button
        DestinoAbono destino;
        QString avisoPago;                                       // "Abono de " + amount + " registrado con éxito"
    };
    PantallaCartera(AmbitoRaiz &ambito, Cartera cartera, QWidget *parent = nullptr);

private:
    AppCelda celda(const QJsonObject &o, int columna) const;
    AccionesFila acciones(const QJsonObject &o);

    Cartera cartera_;
    cartera::Resumen resumen_;
    cartera_vista::Tarjetas tarjetas_;
};
