#pragma once
// Quantities, es-CO style: "." groups thousands, "," marks decimals, up to 5 decimals.
//
//   cantidad::formatearCantidad(1234.5)          -> "1.234,5"
//   cantidad::parseCantidad("1.234,56")          -> 1234.56   ("2.5" -> 25: the dot groups thousands)
//   cantidad::cantidadesPorUnidad({{"unidad", 3}, {"caja", 1}}) -> "1 caja · 3 unidades"
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <optional>

#include "utils/formato_entrada.h"
#include "utils/numero_es.h"

namespace cantidad {
// The number with 0 to 5 decimals; nothing counts 0.
QString formatearCantidad(std::optional<double> valor);
// The quantity, a space and the trimmed unit; the quantity alone when the unit is blank.
QString formatearCantidadConUnidad(std::optional<double> valor, const QString &unidad);
// Reads a typed number: keeps digits, ",", "." and "-"; dots group thousands, the comma is the decimal mark,
// a leading "-" makes it negative. Nothing when there is no digit or the rest is not a number.
std::optional<double> parseCantidad(const QString &texto);
// The same reading as plain decimal text ("-1234.56"), for exact conversions.
using numero_es::textoDecimal;
double parseCantidadOCero(const QString &texto);
// The stock of a product in its unit: the packaged stock plus the loose pieces as their share of a
// package, so 9 boxes and 75 loose pieces of a box of 100 are 9,75 boxes. A package of no pieces
// (0 or less) counts as one.
double stockEnUnidades(double empaquetado, double menudeo, double unidadesPorEmpaque);
// A JSON object unit -> number (missing or non-number values count 0); anything else gives an empty map.
QMap<QString, double> mapaPorUnidad(const QJsonValue &mapa);
// "1 caja · 3 unidades": units in ascending order, zero quantities skipped, plural unless |q| == 1,
// "+" before positive quantities when conSigno; "-" when nothing is listed.
QString cantidadesPorUnidad(const QMap<QString, double> &porUnidad, bool conSigno = false);
// Spanish plural of a unit name: unidad -> unidades, caja -> cajas, botón -> botones, mes -> mes.
QString pluralUnidad(const QString &unidad);
// "1 producto", "3 productos", "5.000 productos", "2 unidades de medida" (with the given plural).
QString conteo(qint64 n, const QString &palabra, const QString &plural = {});
// A whole count with "." grouping thousands: "5.000", "-1.250", "12".
QString entero(qint64 n);

// Input formatter for quantities: "." becomes ",", digits and one "," with at most 5 decimals, no minus.
// A sixth decimal, a second comma or a minus is not taken, and the edit says so.
struct CantidadInputFormatter {
    EdicionTexto operator()(const EdicionTexto &anterior, const EdicionTexto &nuevo) const;
};
// Whole counts (units per package, days): digits only, at most `maxDigitos` (0: no limit). Any other
// character refuses the edit; a decimal comma or point says that the value takes no decimals.
struct EnteroInputFormatter {
    int maxDigitos = 0;
    EdicionTexto operator()(const EdicionTexto &anterior, const EdicionTexto &nuevo) const;
};
// The same for rates (per cent, per thousand): es-CO decimal comma, a typed "." read as the comma (rates
// never need a thousands point), at most `maxDecimales` decimals. Read the text with parseCantidad.
struct TasaInputFormatter {
    int maxDecimales = 2;
    EdicionTexto operator()(const EdicionTexto &anterior, const EdicionTexto &nuevo) const;
};
}
