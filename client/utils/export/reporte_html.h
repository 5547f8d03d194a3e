#pragma once
// The generic report document as one self-contained UTF-8 web page: the stylesheet inside it and
// the business logo embedded as a data URI (PNG or JPEG only).
//
//   const QString html = ReporteHtml::construir(reporte, logo, QStringLiteral("Orvane VEL"));
//   const QString ruta = co_await ReporteHtml::exportar(reporte, logo, etiqueta);   // saved and opened
#include "models/reporte_data.h"
#include "utils/export/reporte_fuente.h"

#include <QByteArray>
#include <QString>
#include <QCoroTask>

#include <optional>

class ReporteHtml {
public:
    static QString construir(const ReporteData &reporte, const std::optional<QByteArray> &logo, const QString &etiquetaNegocio);
    // Saves "<slug>_<yyyyMMdd>_<HHmmss>.html" (UTF-8) in the download folder and opens it;
    // completes with the saved path. Throws ErrorExportacion when it cannot be written.
    static QCoro::Task<QString> exportar(ReporteData reporte, std::optional<QByteArray> logo, QString etiquetaNegocio);
    // The same page written as the source's pages are read: each page's rows are written and
    // dropped before the next is read. A failed read leaves no file and reaches the caller.
    static QCoro::Task<QString> exportar(FuenteReporte fuente, std::optional<QByteArray> logo, QString etiquetaNegocio);

    // "&", "<", ">" and the double quote as entities, in that order; nothing else.
    static QString _esc(const QString &texto);
    static QString _css();
};
