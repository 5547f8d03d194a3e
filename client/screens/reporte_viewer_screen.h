#pragma once
// The full page that shows one report document: a bar with the title, the period and the
// "Exportar" (PDF, Excel, HTML) and "Imprimir" (A4 sheet, 80 mm roll) menus; the subtitle banner;
// the summary cards; the main table with its totals, tappable rows and per-row details; the extra
// table; and the cash count. It holds nothing but what its opener gives. The tables are kit tables
// on model/view (AppTableView): a report of 10,000 rows formats and paints only the rows in sight.
//
//   Navegador::de(this)->push(new ReporteViewerScreen(reporte, etiqueta, logo,
//                                                     [this](const QJsonObject &fila) { abrirDetalle(fila); }));
//
// Exports and prints receive the document without the columns of columnasOcultasExport (the screen
// still shows them). A failed export shows "No se pudo <verbo>" while the page is still open.
#include "models/reporte_data.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSet>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

class ReporteViewerScreen : public QWidget {
    Q_OBJECT
public:
    ReporteViewerScreen(ReporteData data, QString etiquetaNegocio = QStringLiteral("Orvane VEL"), std::optional<QByteArray> logo = std::nullopt,
                        std::function<void(const QJsonObject &fila)> onRowTap = {}, QSet<QString> columnasOcultasExport = {},
                        QWidget *parent = nullptr);

    // The menu options, in order: PDF, Excel, HTML, Hoja A4, Rollo Epson (80mm).
    enum class Opcion { pdf, excel, html, hojaA4, rollo };

    const ReporteData &data() const { return data_; }
    // The document handed to the writers.
    ReporteData _dataExportacion() const;
    // Runs one menu option; its failure becomes a toast while the page is shown.
    QCoro::Task<> _hacer(Opcion opcion);
    // The body's maximum width for a number of main-table columns: 190 per column within [560, 1100].
    static int anchoMaximo(int columnas);

private:
    QWidget *barra();
    QWidget *cuerpo();
    QWidget *tabla(const QList<ReporteColumna> &cols, const QList<QJsonObject> &filas, const QJsonObject &totales, bool conAccion,
                   const std::optional<DetallePorFila> &detalle, const QString &nombre);
    void volver();

    ReporteData data_;
    QString etiqueta_;
    std::optional<QByteArray> logo_;
    std::function<void(const QJsonObject &)> onRowTap_;
    QSet<QString> ocultas_;
};
