#pragma once
// The lines of a document editor (quotation, contract, service order): the catalogue keyed by kind
// and id, a stored line rebuilt as a cart line completed from its catalogue entry, and the
// withholding concept the lines suggest.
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

#include <optional>

namespace linea_documento {
// The catalogue keyed by ItemCatalogo::clave().
QHash<QString, QJsonObject> indexar(const QList<ItemCatalogo> &items);
// A stored document's line rebuilt as a cart line, completed from its catalogue entry when the
// index holds it (unit, pack size, sale price, retail flag, stock); without it, from the line alone.
// `banderasServicio`: a service line also carries its entry's requiere_orden, requiere_agenda,
// ejecutable_en_sitio and concepto_retencion_default (what a service order reads of its lines).
LineaCarrito desdeDetalle(const QJsonObject &detalle, const QHash<QString, QJsonObject> &indice, bool banderasServicio = false);
// The concept the lines suggest (conceptoSugeridoDelCarrito over their records).
std::optional<QString> conceptoSugerido(const QList<LineaCarrito> &lineas);
}
