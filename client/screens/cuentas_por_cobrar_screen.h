#pragma once
// The receivables screen (section CUENTAS_POR_COBRAR): the business's open receivables (credit
// sales not yet paid in full) as the server lists them, all at once and in its order, with three
// cards summing the portfolio by due date (everything, overdue or due today, due in the next 7
// days). Per row, "Historial" shows the instalments already paid and "Cobrar" registers a new one
// (widgets/ventas/abono_dialog.h); after an instalment the list is read again before the toast.
//
// The accounts' screen of screens/pantalla_cartera.h without search or pages: the holder's one
// page is the whole list. "Cobrar" is muted for a role without the right to create in the
// section; the history needs only to see it.
#include "screens/pantalla_cartera.h"

class CuentasPorCobrarScreen : public PantallaCartera {
    Q_OBJECT
public:
    explicit CuentasPorCobrarScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    static const QList<AppTableColumn> &columnas();
    // The row's id in the table: "cxc_<id_cxc>".
    static QString idFila(const QJsonObject &cuenta);

signals:
    // An instalment was registered and the list read again (before its toast).
    void abonoRegistrado(Dinero monto);
};
