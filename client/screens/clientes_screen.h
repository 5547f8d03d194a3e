#pragma once
// The customers screen (section CLIENTES): the business's customers, 20 a page, with two cards
// (total customers, new this month), a search box (300 ms after the last keystroke), one filter
// drop-down for state and balance, sortable columns, the paginator and, per row, edit,
// delete-or-deactivate and reactivate. Customers are created and edited in the customer dialog.
//
// A directory screen on the shared pattern (screens/pantalla_directorio.h). The screen's own settings
// (filters, sort, search) start afresh each time it opens. Like the other sales screens it offers
// its actions to every user who may open the section: the server refuses what the user's role
// does not allow, and the screen shows that refusal.
#include "screens/pantalla_directorio.h"

class ClientesScreen : public PantallaDirectorio {
    Q_OBJECT
public:
    explicit ClientesScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // The customers list of the scope (the screen's holder).
    static ListaRemota<QJsonObject> &listaEn(AmbitoRaiz &ambito);
    // The table's columns: header, sort key, share of the row, alignment.
    static const QList<AppTableColumn> &columnas();

private:
    void mostrarModal(std::optional<QJsonObject> cliente, AlGuardar alGuardar) override;
    AppCelda celda(const QJsonObject &o, int columna) const override;
    AccionesFila acciones(const QJsonObject &o) override;
};
