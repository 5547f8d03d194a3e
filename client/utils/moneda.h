#pragma once
// Colombian pesos on screen: "$ 1.234.567", "-$ 2.500", "$ 1.234,50".
// Qt's own es-CO currency format is not used (it puts the sign in the wrong place).
//
//   moneda::formatoMoneda(total)            -> "$ 12.500"   (rounded to whole pesos)
//   moneda::formatoMonedaDecimal(costo)     -> "$ 1.234,50"
//   moneda::parseMonedaOCero("$ 12.500")    -> 12500
//   campo->setInputFormatters({moneda::MonedaInputFormatter{}});   (AppTextField)
#include <QString>

#include "utils/formato_entrada.h"

namespace moneda {
// "¤ #,##0": "$", a space, whole pesos grouped with ".". A negative amount starts with "-".
QString formatoMoneda(double valor);
// "¤ #,##0.00": exactly two decimals after ",".
QString formatoMonedaDecimal(double valor);
// Plain number with 0 to 3 decimals: 1234.5 -> "1.234,5".
QString formatoMiles(double valor);
// Plain number with exactly two decimals: 1234.5 -> "1.234,50".
QString formatoMilesDecimal(double valor);
// cantidad::parseCantidad(texto), or 0.
double parseMonedaOCero(const QString &texto);

// Grouped es-CO text of `valor` rounded (half away from zero) to `minDecimales`..`maxDecimales` decimals.
QString formatearNumero(double valor, int minDecimales, int maxDecimales);

// Whole pesos as the user types: digits only, grouped; the caret stays after the same digit.
struct MonedaInputFormatter {
    EdicionTexto operator()(const EdicionTexto &anterior, const EdicionTexto &nuevo) const;
};
// Pesos with up to two decimals after ",": the whole part grouped, the caret at the end.
struct MonedaDecimalInputFormatter {
    EdicionTexto operator()(const EdicionTexto &anterior, const EdicionTexto &nuevo) const;
};
}
