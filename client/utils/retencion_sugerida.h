#pragma once
// The withholding concept preselected for a cart (point of sale, service orders, quotations),
// recomputed as the cart changes while the user has not chosen one by hand.
//
//   if (!elegidaAMano) concepto = conceptoSugeridoDelCarrito(lineas).value_or(QString());
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The `concepto_retencion_default` of the first line whose `tipo_item` is exactly "servicio" and
// whose default concept, as text, is present and not empty (returned untrimmed); nothing when
// no line has one. Product lines are skipped.
std::optional<QString> conceptoSugeridoDelCarrito(const QList<QJsonObject> &lineas);
