#pragma once
// The priced lines that quotations and contracts keep beside their header (tables
// cotizacion_detalles and contrato_detalles, the same columns): written from a sale's pricing,
// read back as records, and turned into the `productos` of a sale body at the prices they hold.
// `tabla` and `columna` are this code's own constants, never request text.
#include "core/base_datos.h"
#include "modulos/ventas.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QString>

class Contexto;

namespace lineas_documento {
// Replaces the lines of record `id` with the priced lines.
void guardar(Contexto &c, const QString &tabla, const QString &columna, qint64 id, const ventas::Liquidacion &liq);
// The lines of each record as the wire shows them, in their order.
QHash<qint64, QJsonArray> leer(BaseDatos &db, const QString &tabla, const QString &columna, const QList<qint64> &ids);
// The `productos` of a sale of record `id`'s lines: item, quantity, retail flag, unit price and
// line total as stored, so the sale charges what was agreed.
QJsonArray productos(BaseDatos &db, const QString &tabla, const QString &columna, qint64 id);
// Whether any priced line is a service that only a service order may sell.
bool requiereOrden(const ventas::Liquidacion &liq);
}
