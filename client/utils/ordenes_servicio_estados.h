#pragma once
// What the views of service orders read of an order's state (the rules themselves are shared with
// the server, common/ordenes_servicio.h): the record's state code and the line that tells when the
// work started and ended.
#include "common/ordenes_servicio.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ordenes_servicio {
// The order's `estado`, "borrador" when the record has none.
QString estadoDe(const QJsonObject &orden);
// "Inicio: 14/03/2026 09:05 · Fin: 14/03/2026 11:30", or only the part that exists; nothing when
// neither `fecha_inicio` nor `fecha_fin` holds a date-time.
std::optional<QString> textoEjecucionOrden(const QJsonObject &orden);
}
