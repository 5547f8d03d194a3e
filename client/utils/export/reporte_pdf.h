#pragma once
// The generic report document as a PDF: a flowing A4 sheet with real tables, or one 80 mm roll
// page as tall as its content where every table becomes stacked blocks of lines. Every value is
// written through ReporteData::formatear / valorDetalle, so the viewer and the files agree.
//
//   const QString ruta = co_await ReportePdf::exportar(reporte, logo, QStringLiteral("Orvane VEL"));
//   co_await ReportePdf::imprimir(reporte, logo, etiqueta, /*rollo*/ true, this);
//
// The writer hides no column: callers pass the document already stripped (ReporteData::sinColumnas).
// Saving and printing failures (ErrorExportacion) reach the caller.
#include "models/reporte_data.h"
#include "pdf/documento_pdf.h"
#include "utils/export/reporte_fuente.h"
#include "utils/reloj.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QCoroTask>

#include <optional>

class QIODevice;
class QWidget;

class ReportePdf {
public:
    // The document in the chosen layout, through the shared print dialog (job name: the title).
    static QCoro::Task<void> imprimir(ReporteData reporte, std::optional<QByteArray> logo, QString etiquetaNegocio, bool rollo,
                                      QWidget *padre = nullptr);
    // The A4 bytes saved as "<slug>_<yyyyMMdd>_<HHmmss>.pdf" in the download folder and opened;
    // completes with the saved path.
    static QCoro::Task<QString> exportar(ReporteData reporte, std::optional<QByteArray> logo, QString etiquetaNegocio);
    // The same, the report read from a source page by page: the rows are measured and put aside
    // in a temporary file as they are read, then laid out a batch at a time and each PDF page
    // written as soon as it is full. A failed read leaves no file and reaches the caller.
    static QCoro::Task<void> imprimir(FuenteReporte fuente, std::optional<QByteArray> logo, QString etiquetaNegocio, bool rollo,
                                      QWidget *padre = nullptr);
    static QCoro::Task<QString> exportar(FuenteReporte fuente, std::optional<QByteArray> logo, QString etiquetaNegocio);
    // The A4 document of a source written into `destino` page by page: for a report of one page,
    // the bytes construir gives (but for the PDF's creation time).
    static QCoro::Task<void> escribir(const FuenteReporte &fuente, std::optional<QByteArray> logo, QString etiquetaNegocio, QIODevice &destino,
                                      QDateTime ahora = reloj::ahora());
    // The A4 document as PDF bytes.
    static QByteArray construir(const ReporteData &reporte, const std::optional<QByteArray> &logo, const QString &etiquetaNegocio);
    // The document before serialising: one roll page, or the flowing A4 page set. `ahora` is the
    // moment printed on the "Generado:" line.
    static pdf::Documento documento(const ReporteData &reporte, const std::optional<QByteArray> &logo, const QString &etiquetaNegocio,
                                    bool rollo, const QDateTime &ahora = reloj::ahora());

    // File-name base of every report export: "Valorización de inventario" -> "valorizaci_n_de_inventario".
    static QString _slug(const QString &texto);
    // Width weight of a column over some rows: widest formatted text (× 1.3 for percentages,
    // × 1.1 for other figures; the label counts as is) clamped to [4, 34], plus 2.6.
    static double _pesoColumna(const ReporteColumna &columna, const QList<QJsonObject> &filas);

    // The A4 page: A4 portrait with the report's own margins (32 pt left and right, 28 pt top and bottom).
    static pdf::FormatoPagina paginaA4();
};
