#pragma once
// The figures of a table account as the server keeps them: each line's amount is its unit price
// times its quantity rounded once to the cent, the consumption is the sum of the lines not voided,
// and a delivery order adds its delivery charge. Where the account carries the server's own
// `total_parcial`, that figure is the total shown.
//
//   const Dinero total = totales_cuenta_mesa::totalParcial(cuenta);   // "TOTAL PARCIAL"
#include "common/dinero.h"

#include <QJsonObject>

namespace totales_cuenta_mesa {
// One line: `precio_unitario` × `cantidad` (numbers or their text), rounded once.
Dinero importeLinea(const QJsonObject &linea);
// The lines not voided, summed.
Dinero consumo(const QJsonObject &cuenta);
// The delivery charge of a delivery order; 0 for any other.
Dinero cargoEnvio(const QJsonObject &cuenta);
// The server's `total_parcial` when the account carries it; else consumption plus delivery charge.
Dinero totalParcial(const QJsonObject &cuenta);
}
