#pragma once
// The generic report document as a workbook with the one sheet "Reporte": title, subtitle and
// period on top, then the main table (with each row's breakdown one column to the right), the
// extra table, the cash count and the summary sections. Amounts, quantities and percentages are
// numeric cells; everything else is text. Bold, italic and horizontal alignment are the only styles.
//
//   const QString ruta = co_await ReporteExcel::exportar(reporte);   // "<slug>_<fecha>_<hora>.xlsx", opened
//   const QByteArray xlsx = ReporteExcel::construir(reporte);
#include "models/reporte_data.h"
#include "utils/export/reporte_fuente.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QCoroTask>

class ReporteExcel {
public:
    // Saves the workbook in the download folder and opens it; completes with the saved path.
    // Throws ErrorExportacion when it cannot be written.
    static QCoro::Task<QString> exportar(ReporteData reporte);
    // The same book written as the source's pages are read, each page's rows dropped once written;
    // a failed read leaves no file and reaches the caller.
    static QCoro::Task<QString> exportar(FuenteReporte fuente);
    // The workbook as XLSX bytes (empty when the encoder gives nothing).
    static QByteArray construir(const ReporteData &reporte);

    // A cell's value: a double for "moneda", "numero" and "porcentaje" values that are numbers
    // (or texts that parse as one), the "fecha" text dd/MM/yyyy, else the value's text ("" for null).
    static QVariant _valor(const QJsonValue &valor, const QString &tipo);
};
