#pragma once
// Workbooks through libxlsxwriter, which writes to a file: the book is written into a temporary
// folder by `escribir` and read back as bytes.
//
//   const QByteArray xlsx = libro_xlsx::construir([&](lxw_workbook *libro) {
//       lxw_worksheet *hoja = workbook_add_worksheet(libro, "Reporte");
//       ...
//   });
#include <QByteArray>
#include <QCoroTask>

#include <functional>

#include <xlsxwriter.h>

class QIODevice;

namespace libro_xlsx {
// Throws ErrorExportacion when the workbook cannot be created or written. Empty bytes when the
// written file cannot be read back.
QByteArray construir(const std::function<void(lxw_workbook *)> &escribir);
// The workbook written by a coroutine (a report read page by page) and copied into `destino`.
// With `memoriaConstante` each row leaves memory as soon as a later row is written: rows must
// then come in order, and texts are stored in their cells rather than in the shared table.
// Throws ErrorExportacion as construir; whatever `escribir` throws reaches the caller.
QCoro::Task<void> escribirEn(QIODevice &destino, bool memoriaConstante, std::function<QCoro::Task<void>(lxw_workbook *)> escribir);
}
