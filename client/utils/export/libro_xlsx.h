#pragma once
// Workbooks through libxlsxwriter, which writes to a file: the book is written into a temporary
// folder by `escribir` and read back as bytes.
//
//   const QByteArray xlsx = libro_xlsx::construir([&](lxw_workbook *libro) {
//       lxw_worksheet *hoja = workbook_add_worksheet(libro, "Reporte");
//       ...
//   });
#include <QByteArray>

#include <functional>

#include <xlsxwriter.h>

namespace libro_xlsx {
// Throws ErrorExportacion when the workbook cannot be created or written. Empty bytes when the
// written file cannot be read back.
QByteArray construir(const std::function<void(lxw_workbook *)> &escribir);
}
