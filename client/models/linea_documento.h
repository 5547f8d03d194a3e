#pragma once
// The lines of a stored document (quotation, contract, service order) brought back into an editor:
// the catalogue keyed by kind and id, and a stored line rebuilt as a cart line completed from its
// catalogue entry.
//
//   const QHash<QString, QJsonObject> indice = linea_documento::indexar(catalogo.items);
//   for (const QJsonValue &d : documento.value("detalles").toArray())
//       lineas.append(linea_documento::desdeDetalle(d.toObject(), indice));
#include "models/item_catalogo.h"
#include "models/linea_carrito.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace linea_documento {
// The catalogue keyed by tipo_item + ":" + its id (id_servicio of a service, id_producto otherwise).
QHash<QString, QJsonObject> indexar(const QList<ItemCatalogo> &items);
// A stored document's line rebuilt as a cart line, completed from its catalogue entry when the
// index holds it (unit, pack size, sale price, retail flag, stock); without it, from the line alone.
LineaCarrito desdeDetalle(const QJsonObject &detalle, const QHash<QString, QJsonObject> &indice);
}
