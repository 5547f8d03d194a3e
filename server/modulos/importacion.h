#pragma once
// Data migration from the spreadsheet template: POST /api/importacion/<id_negocio>/excel with the
// workbook as the multipart part "archivo". `confirmar=0` validates every row and stores nothing;
// `confirmar=1` validates again and imports everything in one transaction, or nothing when any row
// is wrong. Records that already exist are skipped and reported, so the same file can be sent
// again without duplicating anything.
//
// The rules a cell's text is read by are exposed for their tests.
#include <QString>

#include <optional>

namespace importacion {
// The largest workbook accepted (the client shows this figure).
constexpr qint64 kMaxArchivo = 10ll * 1024 * 1024;

// A number written as text the Colombian way: "." groups thousands and "," marks decimals
// ("1.234.567,89", "$ 3.500"). A single "." that cannot be a thousands group is a decimal point
// ("3.5", "0.19"). Nothing when it is not a number.
std::optional<double> numeroEsCo(const QString &texto);
// A number as a text cell would show it: integers without decimals ("1020304050").
QString textoDeNumero(double v);
// SI/NO answers ("SI", "Sí", "s", "NO", "n", "VERDADERO", "FALSO", "1", "0", "X"). Nothing when it
// is none of them.
std::optional<bool> siNo(const QString &texto);
}
