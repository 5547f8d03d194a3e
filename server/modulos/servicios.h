#pragma once
// The service catalogue (in restaurant mode, the menu): the service record, its supply recipe and
// the modifier groups of a dish, as the API sends them, for the modules that sell, order or cook
// services (restaurant accounts, service orders).
#include "core/base_datos.h"

#include <QJsonArray>
#include <QJsonObject>
#include <optional>

namespace servicios {
// The record of one service (money in pesos, flags as booleans, `nombre_categoria` beside
// `id_categoria`); nothing when it does not exist.
std::optional<QJsonObject> ficha(BaseDatos &db, qint64 idServicio);

// The recipe of a service in its order: {id_producto, nombre_producto, unidad_medida, cantidad,
// opcional, descontar_al_vender, costo_neto_vigente (the product's current net unit cost)}.
QJsonArray insumos(BaseDatos &db, qint64 idServicio);

// The modifier groups of a service in their order, each with its `opciones` and each option with
// its `insumos`; without `incluirInactivos` only the active groups and, in them, the active options.
QJsonArray grupos(BaseDatos &db, qint64 idServicio, bool incluirInactivos);
}
