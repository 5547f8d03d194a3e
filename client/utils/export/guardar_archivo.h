#pragma once
// Names of exported files: a base that callers make safe, and the moment of the export.
//
//   guardar_archivo::nombreArchivoUnico(QStringLiteral("informe"), QStringLiteral("pdf"))
//       -> "informe_20250303_140509.pdf"  (at 14:05:09 on 3 March 2025, local time)
//   guardar_archivo::baseMinusculas(QStringLiteral("Valorización de inventario"))
//       -> "valorizaci_n_de_inventario"      (reports; payslips on "comprobante_nomina_<name>_<year>_<month>")
//   QStringLiteral("cotizacion_") + guardar_archivo::baseAlfanumerica(QStringLiteral("COT-0001/B"))
//       -> "cotizacion_COT_0001_B"          (quotations)
//
// Two exports of one base within the same second get the same name here; the save
// (guardar_archivo_io) then gives the second a suffix.
#include <QDateTime>
#include <QString>

#include "utils/reloj.h"

namespace guardar_archivo {
// base + "_" + yyyyMMdd + "_" + HHmmss (local time, 24 h) + "." + extension. The base is used
// unchanged. `ahora` is the moment of the export (the current local time by default).
QString nombreArchivoUnico(const QString &base, const QString &extension, const QDateTime &ahora = reloj::ahora());

// Lower-cased, every run of characters other than a-z and 0-9 turned into one "_", then one "_"
// removed at each end. Accented letters and ñ become "_"; a text of other characters only gives "".
QString baseMinusculas(const QString &texto);

// Every run of characters other than A-Z, a-z and 0-9 turned into one "_" (case and ends kept).
QString baseAlfanumerica(const QString &texto);
}
