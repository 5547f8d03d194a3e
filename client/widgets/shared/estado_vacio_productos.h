#pragma once
// The placeholder of the selling screens' catalogue panels when their product list is empty:
// why it is empty and a button that registers a product there and then.
//
//   panel->addWidget(new EstadoVacioProductos(busqueda->text(), pos.state().soloFraccionables,
//                                             [this] { ProductoModal::show(this, ..., ambito); }));
#include "widgets/shared/app_table.h"

#include <functional>

class EstadoVacioProductos : public AppEmptyState {
    Q_OBJECT
public:
    EstadoVacioProductos(const QString &busqueda, bool soloFraccionables, std::function<void()> onRegistrar,
                         QWidget *parent = nullptr);

    // "Sin resultados para \"<text>\"" with a search (trimmed); else "Ningún producto fraccionable en el
    // catálogo" with the retail-only flag; else "Todavía no hay productos".
    static QString tituloPara(const QString &busqueda, bool soloFraccionables);
    static QString detallePara(const QString &busqueda, bool soloFraccionables);
};
