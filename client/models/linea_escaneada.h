#pragma once
// What a barcode scan does to a cart: one more unit on the packaged line that already holds the
// product, or a new one-unit line at the end. Scans never open the line editor; the caller checks
// the stock first (the point of sale does, the quotation editor does not) and marks the record as
// a product.
//
//   const double enLinea = linea_escaneada::sumarUnidadEscaneada(carrito, producto.json);
//   OrvaneToast::success(this, nombre + " · " + cantidad::formatearCantidad(enLinea) + " en el carrito");
#include "models/linea_carrito.h"

#include <QJsonObject>
#include <QList>

namespace linea_escaneada {
// The position of the line a scan of the product adds to: the first product line of the same
// `id_producto` that is not retail; -1 when there is none (service and retail lines never count).
int indiceLineaEscaneable(const QList<LineaCarrito> &lineas, const QJsonObject &producto);
// Adds one unit of the product to the cart and returns the quantity its line holds now (1 for a
// new line).
double sumarUnidadEscaneada(QList<LineaCarrito> &lineas, const QJsonObject &producto);
// A copy of the line with one more unit, priced at the line's own unit price (a price set by hand
// prices the scanned unit too); the total rounded to whole pesos.
LineaCarrito lineaConUnaUnidadMas(const LineaCarrito &linea);
// A packaged line of one unit of the product at its catalogue price.
LineaCarrito lineaDeUnaUnidad(const QJsonObject &producto);
// The quantity of the product already in the cart on its packaged lines (retail lines apart).
double unidadesEmpaquetadasEnCarrito(const QList<LineaCarrito> &lineas, qint64 idProducto);
}
