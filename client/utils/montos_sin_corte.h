#pragma once
// Amounts that never wrap in a label: "faltan $ 5.500 para cubrir…" in a label that wraps may end
// a line in "$" and start the next with "5.500". Held to its figures by a non-breaking space, each
// amount reads whole; the formats of utils/moneda.h keep their plain space (exports, receipts).
//
//   aviso->setText(moneda::montosSinCorte(texto));          // a word-wrapped label
//   return moneda::montosConEspacio(aviso->text());          // read back as the formats write it
#include <QString>

namespace moneda {
// `texto` with the space after each "$" that precedes a figure made non-breaking.
QString montosSinCorte(const QString &texto);
// The reverse: the plain spaces back.
QString montosConEspacio(const QString &texto);
}
