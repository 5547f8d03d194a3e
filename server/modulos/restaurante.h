#pragma once
// What the restaurant takes from the service catalogue: a dish's kitchen station and the price and
// names of the modifier options a waiter chose for it.
#include "common/dinero.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <optional>

class BaseDatos;
class Contexto;
class Enrutador;

namespace restaurante {
// The kitchen station a dish goes to (nothing: the board's "Sin estación").
std::optional<qint64> estacionDeServicio(BaseDatos &db, qint64 idServicio);

// The chosen options of a dish, checked against its modifier groups: the stored list
// [{id_modificador, nombre, delta_precio}] and the price change they add. Refuses with 422 when
// an option is not the dish's or inactive, a required group is missing or a group gets too many.
struct Eleccion {
    QJsonArray modificadores;
    Dinero delta;
};
Eleccion elegirModificadores(Contexto &c, qint64 idServicio, const QList<qint64> &ids, const QString &plato);

// The floor and kitchen administration routes (zones, tables, stations), registered with the accounts'.
void registrarSalon(Enrutador &r);
}
