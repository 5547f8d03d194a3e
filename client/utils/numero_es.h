#pragma once
// Numbers as text, es-CO style ("." groups thousands, "," marks decimals), in both directions. The
// money (utils/moneda) and quantity (utils/cantidad) formats are both built on these.
#include <QString>

#include <optional>

namespace numero_es {
// The digits of a whole number with "." every three digits: "1234567" -> "1.234.567".
QString agrupar(const QString &digitos);
// Grouped es-CO text of `valor` rounded (half away from zero, on its decimal digits) to
// `minDecimales`..`maxDecimales` decimals.
QString formatearNumero(double valor, int minDecimales, int maxDecimales);
// A typed number as plain decimal text ("-1234.56"): keeps digits, ",", "." and "-"; dots group
// thousands, the comma is the decimal mark, a leading "-" makes it negative. Nothing when there is
// no digit or there are two decimal marks.
std::optional<QString> textoDecimal(const QString &texto);

// Why an input formatter refused or trimmed an edit with a second decimal comma.
inline const QString kAvisoUnaComa = QStringLiteral("Solo una coma decimal");
}
