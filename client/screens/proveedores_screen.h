#pragma once
// The suppliers directory (section PROVEEDORES): the business's suppliers, 20 a page, with two
// cards (total suppliers, new in the last 30 days), a search box (300 ms after the last
// keystroke), a state filter, sortable columns (code, name, NIT, state), the paginator and, per
// row, edit, delete-or-deactivate and reactivate. Suppliers are created and edited in the
// supplier dialog (widgets/dialogos/proveedor_modal.h).
//
// A directory screen on the shared pattern (screens/pantalla_directorio.h); its holder, listaEn(), is the
// directory's page in the root scope. The screen's own settings start afresh each time it opens.
// Whoever may open the section sees every action: the server refuses what the role does not
// allow, and the screen shows that refusal.
#include "screens/pantalla_directorio.h"

class ProveedoresScreen : public PantallaDirectorio {
    Q_OBJECT
public:
    explicit ProveedoresScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // The directory's list of the scope (the screen's holder).
    static ListaRemota<QJsonObject> &listaEn(AmbitoRaiz &ambito);
    static const QList<AppTableColumn> &columnas();

private:
    void mostrarModal(std::optional<QJsonObject> proveedor, AlGuardar alGuardar) override;
    AppCelda celda(const QJsonObject &o, int columna) const override;
    AccionesFila acciones(const QJsonObject &o) override;
};
