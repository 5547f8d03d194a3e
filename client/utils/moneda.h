#pragma once
// Colombian pesos on screen: "$ 1.234.567", "-$ 2.500", "$ 1.234,50".
// Qt's own es-CO currency format is not used (it puts the sign in the wrong place).
//
// Rounding is the shared money type's (common/dinero.h, common/decimal.h): the server's rounding.
//
//   moneda::formatoMoneda(total)            -> "$ 12.500"   (a Dinero, rounded to whole pesos)
//   moneda::formatoMonedaDecimal(costo)     -> "$ 1.234,50"
//   moneda::parseMoneda("$ 1.234,565")      -> 1234,57 as Dinero (half away from zero)
//   moneda::parseMonedaOCero("$ 12.500")    -> 12500
//   campo->setInputFormatters({moneda::MonedaInputFormatter{}});   (AppTextField)
#include <QString>

#include "common/dinero.h"
#include "utils/formato_entrada.h"
#include "utils/numero_es.h"

namespace moneda {
// "¤ #,##0": "$", a space, whole pesos grouped with ".". A negative amount starts with "-".
QString formatoMoneda(Dinero valor);
QString formatoMoneda(double valor);
// "¤ #,##0.00": exactly two decimals after ",".
QString formatoMonedaDecimal(Dinero valor);
QString formatoMonedaDecimal(double valor);
// Plain number with 0 to 3 decimals: 1234.5 -> "1.234,5".
QString formatoMiles(double valor);
// Plain number with exactly two decimals: 1234.5 -> "1.234,50".
QString formatoMilesDecimal(double valor);
// A typed amount, es-CO ("." groups, "," decimals), rounded to cents; nothing when it is not a number.
std::optional<Dinero> parseMoneda(const QString &texto);
// parseMoneda in pesos, or 0.
double parseMonedaOCero(const QString &texto);
// The text a money field starts with for a stored amount: whole pesos grouped ("35.000"), or with its
// two decimals when it has cents ("12.999,60"), so that the field shows exactly what it will send.
QString textoCampo(Dinero valor);
QString textoCampo(double valor);

// Grouped es-CO text of `valor` rounded to `minDecimales`..`maxDecimales` decimals.
using numero_es::formatearNumero;

// Why an input formatter refused or trimmed an edit (shown under the field).
inline const QString kAvisoPesosEnteros = QStringLiteral("Este valor va en pesos enteros, sin decimales");
using numero_es::kAvisoUnaComa;
inline const QString kAvisoMuyGrande = QStringLiteral("El número es demasiado grande");

// Whole pesos as the user types: digits only, grouped; the caret stays after the same digit. A typed
// decimal comma is refused with kAvisoPesosEnteros (dropping it would read 12.999,60 as 1.299.960); a
// text that already holds decimals (a stored amount with cents) is kept as MonedaDecimalInputFormatter does.
struct MonedaInputFormatter {
    EdicionTexto operator()(const EdicionTexto &anterior, const EdicionTexto &nuevo) const;
};
// Pesos with up to two decimals after ",": the whole part grouped, the caret at the end. A third decimal or
// a second comma is not taken, and the edit says so.
struct MonedaDecimalInputFormatter {
    EdicionTexto operator()(const EdicionTexto &anterior, const EdicionTexto &nuevo) const;
};
}
