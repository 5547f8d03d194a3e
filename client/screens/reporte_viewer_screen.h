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
//
// A paged document (one page of a long report) comes with what reads its other pages
// (setPaginas): the screen shows one page at a time under the totals of every row, with
// "Anterior" and "Siguiente" below the table, and exports and prints read every page in turn
// (kFilasPorPeticion rows each), writing each page's rows before the next is read: the whole
// report is never in memory. A document of one page is shown as any other.
#include "models/reporte_data.h"
#include "utils/export/reporte_fuente.h"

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

    // Reads one page of the report: `pagina` from 1 with `porPagina` rows.
    using CargaPagina = FuenteReporte::CargaPagina;
    // The rows of a page on screen and of each read of an export.
    static constexpr int kFilasPorPagina = 500;
    static constexpr int kFilasPorPeticion = FuenteReporte::kFilasPorPeticion;
    void setPaginas(CargaPagina cargar);

    // The menu options, in order: PDF, Excel, HTML, Hoja A4, Rollo Epson (80mm).
    enum class Opcion { pdf, excel, html, hojaA4, rollo };

    const ReporteData &data() const { return data_; }
    // The document handed to the writers.
    ReporteData _dataExportacion() const;
    // Runs one menu option; its failure becomes a toast while the page is shown.
    QCoro::Task<> _hacer(Opcion opcion);
    // Shows page `pagina` of a paged document (a failed read leaves the page shown and says so).
    QCoro::Task<> _irAPagina(int pagina);
    // What the writers read: every page in turn when paged, without the hidden columns.
    FuenteReporte _fuenteExportacion() const;
    // The body's maximum width for a number of main-table columns: 190 per column within [560, 1100].
    static int anchoMaximo(int columnas);

private:
    QWidget *barra();
    QWidget *cuerpo();
    QWidget *tabla(const QList<ReporteColumna> &cols, const QList<QJsonObject> &filas, const QJsonObject &totales, bool conAccion,
                   const std::optional<DetallePorFila> &detalle, const QString &nombre);
    void volver();
    void mostrarPagina();

    ReporteData data_;
    QString etiqueta_;
    std::optional<QByteArray> logo_;
    std::function<void(const QJsonObject &)> onRowTap_;
    QSet<QString> ocultas_;
    CargaPagina paginas_;
    class QVBoxLayout *cuerpo_ = nullptr;
    QWidget *tablaPrincipal_ = nullptr;
    QWidget *paginador_ = nullptr;
    class QLabel *textoPagina_ = nullptr;
    class QPushButton *anterior_ = nullptr;
    class QPushButton *siguiente_ = nullptr;
    bool leyendoPagina_ = false;
};
