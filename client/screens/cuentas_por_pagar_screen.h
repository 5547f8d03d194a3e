#pragma once
// The payables screen (section CUENTAS_POR_PAGAR): what the business owes its suppliers for
// purchases and support documents bought on credit, as the server lists them (all at once, soonest
// due first), with three cards summing the debt by due date (everything, overdue or due today, due
// in the next 7 days). Per row, "Historial" shows the payments already made and "Pagar" registers a
// new one (the instalment dialog of widgets/ventas/abono_dialog.h with the payables' texts and
// calls); after a payment the list is read again before the toast. The accounts' screen of
// screens/pantalla_cartera.h.
#include "screens/pantalla_cartera.h"

class CuentasPorPagarScreen : public PantallaCartera {
    Q_OBJECT
public:
    explicit CuentasPorPagarScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    static const QList<AppTableColumn> &columnas();
    // The row's id in the table: "cxp_<id_cxp>".
    static QString idFila(const QJsonObject &cuenta);
    // The payment dialog's texts and calls for a payable.
    static DestinoAbono destino();

signals:
    // A payment was registered and the list read again (before its toast).
    void pagoRegistrado(Dinero monto);
};
