#pragma once
// What a credit note on a stored sale is worth before it is sent: the items of the sale that can
// still be returned (the lines of one product or one service merged, a packaged and a retail line
// alike, less what earlier notes credited), the value of a quantity of one of them, and the share
// of the sale's withholdings that a note carries (the customer withheld them when paying; they
// are not refunded). The server makes the note and its figures; these are what the dialog shows.
//
//   const QList<ItemAcreditable> items = nota_credito::itemsAcreditables(venta, notas);
//   Dinero valor;  for (...) valor += nota_credito::valorDe(item, elegida);
//   const Dinero devolver = valor - nota_credito::retencionesDeLaNota(venta, valor);
#include "common/dinero.h"
#include "models/documento_venta.h"
#include "models/nota_venta.h"

#include <QList>
#include <QString>

namespace nota_credito {
// Quantities at most this far apart are equal (what is left below it is nothing).
inline constexpr double kTolerancia = 0.000001;

// One product or service of a sale, as a credit note can return it.
struct ItemAcreditable {
    QString tipoItem;        // "producto" or "servicio"
    qint64 id = 0;           // `id_producto` or `id_servicio`, by the kind
    QString nombre;          // the name on its first line
    double vendido = 0;      // the quantities of its lines, summed
    Dinero valor;            // the amounts of its lines (taxes included), summed
    double disponible = 0;   // sold minus what earlier notes credited

    bool esServicio() const { return tipoItem == QStringLiteral("servicio"); }
    // The product id, or the service id negated (ids are positive, so the sign tells the kind).
    qint64 clave() const { return esServicio() ? -id : id; }
    bool operator==(const ItemAcreditable &) const = default;
};

// The items of the sale in the order of their first line, with what is still available of each;
// an item with nothing left (within the tolerance) and a line without the id of its kind are left
// out. A line is a service when its `tipo_item` says so, or, without one, when it has no product.
QList<ItemAcreditable> itemsAcreditables(const DocumentoVenta &venta, const NotasDeVenta &notas);
// The value of `cantidad` of the item: its value prorated by the quantity sold (0 when nothing
// was sold), rounded to cents.
Dinero valorDe(const ItemAcreditable &item, double cantidad);
// The withholdings a note worth `valorNota` carries: the sale's withholding at source, ReteIVA and
// ReteICA, times the note's share of the sum of the sale's line amounts (`subtotal`, at most the
// whole), rounded to cents; 0 without withholdings, without a value or without line amounts.
Dinero retencionesDeLaNota(const DocumentoVenta &venta, Dinero valorNota);
}
