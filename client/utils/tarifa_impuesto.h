#pragma once
// The sale-tax vocabulary of the client: the four tax-rate keys of a sale price (three IVA rates
// and the consumption tax INC), their rates, tribute ids and labels, and the rules that turn the
// tax fields of a catalogue item (`tribute_id`, `iva_rate`, `iva_compra_rate`) or of a stored sale
// (`detalles[].tributo`) back into a key or a rate. The server computes every amount; these rules
// only choose what is preselected and which keys and rates are sent.
//
//   editor: opciones = tarifa_impuesto::opcionesTarifa(modo == "restaurante" || tarifaDe(p) == kInc8);
//           seleccion = tarifa_impuesto::tarifaDe(producto);
//   save:   {"iva_rate", tasaDeTarifa(seleccion)}, {"tribute_id", tributeIdDeTarifa(seleccion)}
//
// Items are JSON records (ItemCatalogo, FichaProducto, FichaServicio); "nothing" is std::nullopt.
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace tarifa_impuesto {
inline const QString kIva19 = QStringLiteral("iva_19");
inline const QString kIva5 = QStringLiteral("iva_5");
inline const QString kIva0 = QStringLiteral("iva_0");
inline const QString kInc8 = QStringLiteral("inc_8");

inline constexpr int kTributoIva = 1;
inline constexpr int kTributoInc = 4;

// An ordered list key -> label (the order of the table).
using OpcionesTarifa = QList<QPair<QString, QString>>;

// Rate (fraction) of a key; 0.19 for any other text.
double tasaDeTarifa(const QString &clave);
// 4 for "inc_8", 1 for any other text.
int tributeIdDeTarifa(const QString &clave);
// "19% — General", ...; the key itself for any other text.
QString etiquetaTarifa(const QString &clave);
// "iva_19", "iva_5", "iva_0" and, only when INC is offered, "inc_8" last.
OpcionesTarifa opcionesTarifa(bool conInc);
// The three IVA keys with their labels (the purchase side never carries INC).
OpcionesTarifa opcionesTarifaCompra();

// Sale key of an item: "iva_19" without an item; "inc_8" when `tribute_id` is 4; else the IVA key
// whose rate is within 0.001 of `iva_rate` (0.19 when missing); "iva_19" when none is.
QString tarifaDe(const std::optional<QJsonObject> &item);
// Purchase key of an item: the IVA key within 0.001 of `iva_compra_rate` (0.19 when missing or
// unreadable, and without an item); "iva_19" when none is. Never "inc_8".
QString tarifaCompraDe(const std::optional<QJsonObject> &item);
// `tribute_id` is 4.
bool vendeConInc(const QJsonObject &item);
// `iva_rate` as a number or a decimal text; 0.19 when it gives nothing.
double tasaVentaDe(const QJsonObject &item);
// For an item sold with INC, `iva_compra_rate` (0.19 when it gives nothing); else tasaVentaDe.
double tasaCompraDe(const QJsonObject &item);

// A charge on a stored sale: "inc_8" when the sale has lines and every one has `tributo` "INC"
// (exact text); else "iva_19".
QString tarifaSugeridaParaCargo(const QJsonObject &venta);
// Some line of the sale has `tributo` "INC".
bool ventaConInc(const QJsonObject &venta);

// A rate given as a JSON number or as a text that parses as a decimal number; nothing otherwise.
std::optional<double> leerTasa(const QJsonValue &valor);
// The entries of `detalles` that are objects, in order; empty when missing.
QList<QJsonObject> lineasDe(const QJsonObject &venta);
}
