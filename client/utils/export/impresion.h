#pragma once
// The shared print operation: a document goes to the system print dialog, opened without
// blocking the window (QPrintDialog::open), and is painted onto the printer when the user
// accepts. Cancelling is no failure. A failure throws ErrorExportacion and changes nothing else,
// so callers report it (a sale stays registered) and the user can print again.
//
//   try {
//       co_await impresion::imprimirDocumento(doc, QStringLiteral("Recibo ") + codigo, this);
//   } catch (const ErrorExportacion &e) {
//       OrvaneToast::warning(this, QStringLiteral("No se pudo abrir la impresión: ") + e.texto());
//   }
//
// The dialog starts on the document's first page format (formatoImprimible): a ticket on the roll
// (receipt, kitchen ticket, 80 mm report) on a page of its own size, the roll's width by the
// height of its content. Whatever paper the user then picks, the pages printed are the document's
// own, laid out once: each is drawn at its real size from the sheet's top-left corner, scaled down
// only when wider than the sheet, and a page taller than the sheet (a long roll on A4) continues
// on further sheets.
#include "pdf/documento_pdf.h"

#include <QString>
#include <optional>
#include <QCoroTask>

#include <functional>

class QPageLayout;
class QPainter;
class QSizeF;
class QPrinter;
class QWidget;

namespace impresion {
// The first page's format when it has a finite size; a continuous roll's width with the height its
// content was laid out at; without pages, A4 portrait, 595.2756 × 841.8898 points, with 2 cm margins.
pdf::FormatoPagina formatoImprimible(const pdf::Documento &documento);
// The first page is a continuous roll.
bool esRollo(const pdf::Documento &documento);
// formatoImprimible as a page layout: a roll's page has exactly its own size, named "Rollo 80 mm".
QPageLayout disposicionImprimible(const pdf::Documento &documento);
// The same for a page format: a roll's format carries the height its content was laid out at.
QPageLayout disposicionImprimible(const pdf::FormatoPagina &formato, bool rollo);

// Lays the document out, opens the print dialog over `padre` (the active window when null) with
// the job name and formatoImprimible, and prints when accepted. Completes when the dialog is
// done (or its window is closed).
QCoro::Task<void> imprimirDocumento(pdf::Documento documento, QString nombreTrabajo, QWidget *padre = nullptr);

// The same print for a document laid out page by page as it is read (a long report): the dialog
// opens with `disposicion`, and once accepted `producir` hands every page in order to the
// printer, each painted as imprimirEn paints a document's page and then dropped.
using Pintura = std::function<void(QPainter &)>;
using PaginaImpresa = std::function<void(const QSizeF &tamano, const Pintura &pintar)>;
QCoro::Task<void> imprimirPorPaginas(QPageLayout disposicion, QString nombreTrabajo, QWidget *padre,
                                     std::function<void(const PaginaImpresa &)> producir);

// "Guardar PDF": a file dialog over `padre` on the download folder with `nombreSugerido`, then the
// same layout written there as PDF. The path written, or nothing when the user cancelled; throws
// ErrorExportacion when the file cannot be written.
QCoro::Task<std::optional<QString>> guardarPdfComo(pdf::Documento documento, QString nombreSugerido, QWidget *padre = nullptr);

// Paints every page onto an already set-up printer (what imprimirDocumento does once the
// dialog is accepted). Throws ErrorExportacion when the printer cannot start or take a page.
void imprimirEn(QPrinter &impresora, const pdf::Documento &documento);
}
