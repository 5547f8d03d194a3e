// The report viewer offscreen: width by columns, tappable and emphasised rows, the totals row,
// the empty table, summary cards, the cash count with its state, columns hidden only in exports,
// a failed export's toast, and the back control.
#include "apoyo_cliente.h"
#include "apoyo_pantallas.h"
#include "apoyo_reportes.h"
#include "screens/reporte_viewer_screen.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "utils/reloj.h"
#include "widgets/caja/caja_panel.h"
#include "widgets/navegador.h"
#include "widgets/shared/orvane_toast.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

using namespace muestras;

namespace {
// The kit table of that name in the viewer.
AppTableView *tablaDe(QWidget *viewer, const QString &nombre)
{
    // findChild searches recursively by object name and gives nullptr when the viewer has no such
    // table. filasDe, chevrones and detalles tolerate that null; textosPie and cabecera
    // dereference it directly.
    return viewer->findChild<AppTableView *>(nombre);
}

// The rows of a table the model calls `pulsable` (true) or not, detail blocks aside.
QList<FilaTabla> filasDe(AppTableView *t, bool pulsables)
{
    // Rows with a nonzero special height are detail blocks and are skipped in both modes, so they
    // count neither as tappable nor as fixed. A null table yields an empty list because the loop
    // condition tests t before reading the model.
    QList<FilaTabla> out;
    for (int f = 0; t && f < t->model()->rowCount(); ++f)
        if (t->modelo()->altoEspecial(f) == 0 && t->modelo()->pulsable(f) == pulsables)
            out.append({t, f});
    return out;
}

// Counts every cell, in every row and column, whose cell name is "chevron"; a null table gives 0.
// The tests compare this with the tappable row count to show that each tappable row carries one
// chevron and that a table without a row action carries none.
int chevrones(AppTableView *t)
{
    int n = 0;
    for (int f = 0; t && f < t->model()->rowCount(); ++f)
        for (int c = 0; c < t->model()->columnCount(); ++c)
            n += t->modelo()->celda(f, c).nombre == QStringLiteral("chevron") ? 1 : 0;
    return n;
}

// Counts the rows with a positive special height, which are exactly the rows filasDe leaves out; a
// null table gives 0.
int detalles(AppTableView *t)
{
    int n = 0;
    for (int f = 0; t && f < t->model()->rowCount(); ++f)
        n += t->modelo()->altoEspecial(f) > 0 ? 1 : 0;
    return n;
}

// Footer cell texts in their order, so first() is the label cell of the totals row and the amounts
// follow in later cells.
QStringList textosPie(AppTableView *t)
{
    QStringList r;
    for (const AppCelda &c : t->pie())
        r << c.texto;
    return r;
}

// Horizontal header text of each model column as the screen shows it, used to compare the
// on-screen columns with the columns kept for export.
QStringList cabecera(AppTableView *t)
{
    QStringList r;
    for (int c = 0; c < t->model()->columnCount(); ++c)
        r << t->model()->headerData(c, Qt::Horizontal).toString();
    return r;
}

// Looks up the menu by object name anywhere under the viewer, then the action whose text matches
// exactly. It returns nullptr when either one is missing, so QVERIFY(opcion(...)) also works as a
// presence check for a menu entry.
QAction *opcion(QWidget *viewer, const QString &menu, const QString &texto)
{
    auto *m = viewer->findChild<QMenu *>(menu);
    if (!m)
        return nullptr;
    for (QAction *a : m->actions())
        if (a->text() == texto)
            return a;
    return nullptr;
}
}

// Once initTestCase registers it as the file-scheme handler, this object receives the URLs passed
// to QDesktopServices::openUrl. Exported files are then recorded here instead of being opened by a
// desktop application.
class Abridor : public QObject {
    Q_OBJECT
public slots:
    // Must stay a slot, because setUrlHandler invokes it by name through the meta-object system
    // with the URL as its only argument.
    void abrir(const QUrl &url) { abiertos << url; }

public:
    // Keeps growing across test cases. Each test that counts opened files clears it first, so
    // earlier exports do not leak into its count.
    QList<QUrl> abiertos;
};

// QtTest runs each private slot as a test case in declaration order. Each _data slot supplies the
// rows for the slot of the same name without the suffix.
class TstReporteViewer : public QObject {
    Q_OBJECT
    Abridor abridor_;
    // A temporary download folder whose path goes into the settings; QTemporaryDir removes it and
    // its files when the test object is destroyed.
    QTemporaryDir descargas_;

private slots:
    void initTestCase()
    {
        prepararEntornoCliente(QStringLiteral("reporte_viewer"));
        QVERIFY(cargarFuentes());
        aplicarTema(*qApp, false, false);
        // From here on, every openUrl call with a file URL reaches abridor_.abrir. The slot is
        // found by its name string at call time, so the string must match the slot's name exactly.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &abridor_, "abrir");
        // Every export in this suite writes into this folder. exportacionFallida points the
        // preference elsewhere for one test and then writes this path back.
        QSettings().setValue(QStringLiteral("pref_carpeta_descargas"), descargas_.path());
    }
    // Unregisters the handler so that no openUrl call after the tests can reach abridor_, which is
    // destroyed with the test object.
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    // The rows trace the width steps: 0 and 2 columns both give 560, 3 gives 570, 4 gives 760 and
    // 5 gives 950. From 6 columns on the result stays at 1100, and 8 also gives 1100.
    void anchoMaximo_data()
    {
        QTest::addColumn<int>("columnas");
        QTest::addColumn<int>("ancho");
        QTest::newRow("0") << 0 << 560;
        QTest::newRow("2") << 2 << 560;
        QTest::newRow("3") << 3 << 570;
        QTest::newRow("4") << 4 << 760;
        QTest::newRow("5") << 5 << 950;
        QTest::newRow("6") << 6 << 1100;
        QTest::newRow("8") << 8 << 1100;
    }
    void anchoMaximo()
    {
        QFETCH(int, columnas);
        QFETCH(int, ancho);
        QCOMPARE(ReporteViewerScreen::anchoMaximo(columnas), ancho);
    }

    void filasPulsablesYTotales()
    {
        VentanaPrueba v;
        QList<QJsonObject> tocadas;
        // The row callback appends every row object it receives, so the test can show that tapping
        // the fixed row reaches nothing and that tapping a tappable row delivers that row's JSON.
        auto *viewer = new ReporteViewerScreen(ventas(6), s("Orvane VEL"), std::nullopt, [&tocadas](const QJsonObject &f) { tocadas << f; });
        v.navegador->push(viewer);
        captura(viewer, s("reporte_viewer_ventas.png"));
        QCOMPARE(viewer->findChild<QLabel *>(s("tituloReporte"))->text(), s("Ventas por producto"));
        QCOMPARE(viewer->findChild<QLabel *>(s("periodoReporte"))->text(), s("Del 01/01/2025 al 31/01/2025"));
        QVERIFY(viewer->findChild<QWidget *>(s("bannerSubtitulo")));
        // 950 is the value the anchoMaximo rows above give for five columns; the content widget's
        // maximum width is capped at that value.
        QCOMPARE(viewer->findChild<QWidget *>(s("contenidoReporte"))->maximumWidth(), 950);

        AppTableView *tabla = tablaDe(viewer, s("tablaPrincipal"));
        QVERIFY(tabla);
        const QList<FilaTabla> pulsables = filasDe(tabla, true);
        // six rows, the fifth emphasised: five tappable rows, each with its chevron; the
        // informative third row is tappable too.
        QCOMPARE(pulsables.size(), 5);
        QCOMPARE(chevrones(tabla), 5);
        // Exactly one data row is not tappable, and it is the emphasised one; fijas.first().fila
        // is its model row.
        const QList<FilaTabla> fijas = filasDe(tabla, false);
        QCOMPARE(fijas.size(), 1);
        QVERIFY(tabla->modelo()->destacada(fijas.first().fila));
        // A tap on the emphasised row must not invoke the callback.
        fijas.first().pulsar();
        QVERIFY(tocadas.isEmpty());
        // With model rows 0 to 5 and row 4 fixed, the tappable list holds rows 0, 1, 2, 3 and 5,
        // so pulsables.at(2) is model row 2: the third product, which the callback receives.
        pulsables.at(2).pulsar();
        QCOMPARE(tocadas.size(), 1);
        QCOMPARE(tocadas.first().value(s("producto")).toString(), s("Producto de prueba número 3"));
        // That informative row's product cell is italic and uses the text3 colour role, yet the
        // row is still tappable.
        QVERIFY(pulsables.at(2).celda(s("producto"))->cursiva);
        QCOMPARE(pulsables.at(2).celda(s("producto"))->color, RolColor(&OrvaneColors::text3));
        // The last column holds the chevron. Its accessible text is what assistive technology
        // reports for the row action.
        QCOMPARE(tabla->model()->index(pulsables.at(2).fila, tabla->model()->columnCount() - 1).data(Qt::AccessibleTextRole).toString(),
                 s("Ver detalle de la fila"));

        // The totals strip is a child of the table itself, and it must be visible, not only
        // created.
        QVERIFY(tabla->findChild<QWidget *>(s("totales"))->isVisible());
        // The footer opens with the TOTAL label cell. The formatted amount, with a dot as
        // thousands separator, sits in one of the later cells.
        QCOMPARE(textosPie(tabla).first(), s("TOTAL"));
        QVERIFY(textosPie(tabla).contains(s("$ 975.000")));
        // Percentages use a comma as the decimal separator.
        QVERIFY(pulsables.first().textos().contains(s("12,5%")));
    }

    // A long report costs the widgets of its page, not one per row: 10,000 rows open with a
    // handful of children and scroll to the end.
    void diezMilFilas()
    {
        VentanaPrueba v;
        auto *viewer = new ReporteViewerScreen(ventas(10000), s("Orvane VEL"), std::nullopt, [](const QJsonObject &) {});
        v.navegador->push(viewer);
        AppTableView *tabla = tablaDe(viewer, s("tablaPrincipal"));
        QCOMPARE(tabla->model()->rowCount(), 10000);
        // This bound covers every descendant widget of the viewer, not only the table. On failure
        // the message prints the actual count.
        QVERIFY2(viewer->findChildren<QWidget *>().size() < 150, qPrintable(QString::number(viewer->findChildren<QWidget *>().size())));
        // The table sits inside this scroll area, so this vertical scroll bar, not the table's
        // own, is what moves through the rows.
        auto *scroll = viewer->findChild<QScrollArea *>(s("cuerpoReporte"));
        // QTRY_ because the layout settles through events. A range above 10000 × 30 = 300000
        // pixels means the area spans the whole height of all rows.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 10000 * 30);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // Lets the scroll and any repaint or relayout happen before the hit test below.
        QCoreApplication::processEvents();
        // A point 40 pixels in and halfway down the visible area, translated from scroll viewport
        // coordinates into the table's viewport coordinates.
        const QPoint abajo = tabla->viewport()->mapFrom(scroll->viewport(), QPoint(40, scroll->viewport()->height() / 2));
        // rowAt at that point must fall within the last 20 rows, which shows that the end of the
        // table is reachable. The failure message prints the row found.
        QVERIFY2(tabla->rowAt(abajo.y()) >= 9980, qPrintable(QString::number(tabla->rowAt(abajo.y()))));
    }

    void sinAccionSinHueco()
    {
        ReporteData r = ventas(3);
        r.totales.insert(s("producto"), s("Tres productos"));
        // Built with only the data argument and no row callback, so no row may be tappable.
        ReporteViewerScreen viewer(r);
        AppTableView *tabla = tablaDe(&viewer, s("tablaPrincipal"));
        QVERIFY(filasDe(tabla, true).isEmpty());
        QCOMPARE(chevrones(tabla), 0);
        // No room kept for a chevron.
        QCOMPARE(tabla->model()->columnCount(), r.columnas.size());
        // A text in the totals under the product key replaces the default TOTAL label in the first
        // footer cell.
        QCOMPARE(textosPie(tabla).first(), s("Tres productos"));

        // With the totals emptied, the table has no footer cells at all.
        r.totales = {};
        ReporteViewerScreen sinTotales(r);
        QVERIFY(tablaDe(&sinTotales, s("tablaPrincipal"))->pie().isEmpty());
    }

    void vacioResumenYArqueo()
    {
        ReporteData r = caja();
        // With no rows, the name tablaPrincipal belongs to a QLabel instead of a table. That is
        // why the lookup uses QWidget and then qobject_cast.
        r.filas.clear();
        // A difference of -15000 is shown as a shortfall of 15.000, with a dot as thousands
        // separator and no minus sign.
        r.meta.insert(s("diferencia"), -15000);
        ReporteViewerScreen viewer(r);
        auto *vacio = qobject_cast<QLabel *>(viewer.findChild<QWidget *>(s("tablaPrincipal")));
        QVERIFY(vacio);
        QCOMPARE(vacio->text(), s("Sin datos para el período seleccionado"));
        // The cash-count table is still built when the movement rows are empty.
        QVERIFY(viewer.findChild<QWidget *>(s("tablaArqueo")));
        QCOMPARE(viewer.findChild<QWidget *>(s("encabezadoArqueo"))->findChild<QLabel *>(s("textoEstado"))->text(), s("Faltante de $ 15.000"));
        // For this report neither the subtitle banner nor the period label is created.
        QVERIFY(!viewer.findChild<QWidget *>(s("bannerSubtitulo")));
        QVERIFY(!viewer.findChild<QLabel *>(s("periodoReporte")));

        ReporteViewerScreen cartera_(cartera());
        // Shown at a fixed size so the capture has a stable layout.
        cartera_.resize(1200, 800);
        cartera_.show();
        captura(&cartera_, s("reporte_viewer_cartera.png"));
        auto *card = cartera_.findChild<QWidget *>(s("tarjetaResumen"));
        QVERIFY(card);
        // The summary card with a status is drawn with a 1.5 border; the net-only card at the end
        // of this test gets 1.0.
        QCOMPARE(card->property("grosorBorde").toDouble(), 1.5);
        QCOMPARE(card->findChild<QLabel *>(s("textoEstado"))->text(), s("Descuadre de $ 2.500"));
        QVERIFY(cartera_.findChild<QWidget *>(s("tablaExtra")));
        QCOMPARE(detalles(tablaDe(&cartera_, s("tablaPrincipal"))), 4);   // three with rows, one with a note

        // A report whose only content is a net value in meta still gets a summary card, but with
        // the thinner border and no status text.
        ReporteData neto;
        neto.meta = {{s("neto"), 4}};
        ReporteViewerScreen n(neto);
        auto *cn = n.findChild<QWidget *>(s("tarjetaResumen"));
        QCOMPARE(cn->property("grosorBorde").toDouble(), 1.0);
        QVERIFY(!cn->findChild<QLabel *>(s("textoEstado")));
    }

    void columnasOcultasSoloEnExportacion()
    {
        ReporteData r = caja();
        // Four columns: concept, amount, counted and difference. The last two are the keys passed
        // below as hidden only in exports.
        r.columnas = {col("concepto", "Concepto"), col("monto", "Monto", "moneda", "der"), col("contado", "Contado", "moneda", "der"),
                      col("diferencia", "Diferencia", "moneda", "der")};
        // Gives the first row a counted amount so the counted column has a value to show on
        // screen.
        r.filas[0].insert(s("contado"), 45000);
        VentanaPrueba v;
        // The fifth argument lists the column keys that are left out of exports only; the screen
        // keeps all four.
        auto *viewer = new ReporteViewerScreen(r, s("Orvane VEL"), std::nullopt, {}, {s("contado"), s("diferencia")});
        v.navegador->push(viewer);
        captura(viewer, s("reporte_viewer_caja.png"));
        // All four headers stay on screen, while the export data keeps 2 of the 4 columns.
        QCOMPARE(cabecera(tablaDe(viewer, s("tablaPrincipal"))), (QStringList{s("Concepto"), s("Monto"), s("Contado"), s("Diferencia")}));
        QCOMPARE(viewer->_dataExportacion().columnas.size(), 2);

        // Cleared so the wait below counts only this export's file.
        abridor_.abiertos.clear();
        QAction *html = opcion(viewer, s("menuExportarOpciones"), s("HTML"));
        QVERIFY(html);
        html->trigger();
        // The export completes asynchronously; this waits until the written file's URL reaches the
        // handler.
        QTRY_COMPARE(abridor_.abiertos.size(), 1);
        QFile f(abridor_.abiertos.first().toLocalFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString pagina = QString::fromUtf8(f.readAll());
        // The file is read back from disk: the amount header is in the HTML and the counted header
        // is not, so the hidden list reaches the writer.
        QVERIFY(pagina.contains(s("Monto")));
        QVERIFY(!pagina.contains(s("Contado")));
        // A successful export raises no toast.
        QVERIFY(OrvaneToast::visibles().isEmpty());

        // Only the presence of each print and export entry is checked here; none of them is
        // triggered.
        QVERIFY(opcion(viewer, s("menuImprimirOpciones"), s("Hoja A4")));
        QVERIFY(opcion(viewer, s("menuImprimirOpciones"), s("Rollo Epson (80mm)")));
        QVERIFY(opcion(viewer, s("menuExportarOpciones"), s("PDF")));
        QVERIFY(opcion(viewer, s("menuExportarOpciones"), s("Excel")));
    }

    void exportacionFallida()
    {
        // A download folder that refuses new files: the save cannot complete.
        QSettings().setValue(QStringLiteral("pref_carpeta_descargas"), s("/proc"));
        // The window is built after the preference change, so the viewer exports into the refused
        // folder.
        VentanaPrueba v;
        auto *viewer = new ReporteViewerScreen(ventas(2));
        v.navegador->push(viewer);
        opcion(viewer, s("menuExportarOpciones"), s("Excel"))->trigger();
        // The toast appears only once the failed save has run through.
        QTRY_VERIFY(!OrvaneToast::visibles().isEmpty());
        QCOMPARE(OrvaneToast::visibles().first().mensaje, s("No se pudo exportar Excel"));
        QCOMPARE(OrvaneToast::visibles().first().variante, OrvaneToast::Variante::error);
        QVERIFY(v.tope() == viewer);   // the page stays
        // Writes the temporary folder back so later tests export there again.
        QSettings().setValue(QStringLiteral("pref_carpeta_descargas"), descargas_.path());
    }

    // Two exports of one report within the same second: two files, neither replaced.
    void dosExportacionesEnElMismoSegundo()
    {
        // Fixes the clock to one instant, so both exports take their timestamp from the same
        // second.
        reloj::fijar(QDateTime(QDate(2025, 3, 3), QTime(14, 5, 9)));
        abridor_.abiertos.clear();
        VentanaPrueba v;
        auto *viewer = new ReporteViewerScreen(ventas(2));
        v.navegador->push(viewer);
        opcion(viewer, s("menuExportarOpciones"), s("HTML"))->trigger();
        QTRY_COMPARE(abridor_.abiertos.size(), 1);
        opcion(viewer, s("menuExportarOpciones"), s("HTML"))->trigger();
        QTRY_COMPARE(abridor_.abiertos.size(), 2);
        // The clock is released before the comparisons, so a failing QCOMPARE, which returns
        // early, cannot leave it fixed for later tests.
        reloj::fijar(std::nullopt);
        // The name is the report title in lower case with underscores, followed by the date and
        // time stamp. The second export in the same second gets a _2 suffix instead of overwriting
        // the first file.
        QCOMPARE(QFileInfo(abridor_.abiertos.at(0).toLocalFile()).fileName(), s("ventas_por_producto_20250303_140509.html"));
        QCOMPARE(QFileInfo(abridor_.abiertos.at(1).toLocalFile()).fileName(), s("ventas_por_producto_20250303_140509_2.html"));
        // The first file keeps its content after the second one is written.
        QVERIFY(QFileInfo(abridor_.abiertos.at(0).toLocalFile()).size() > 0);
        QVERIFY(OrvaneToast::visibles().isEmpty());
    }

    // A paged report: one page at a time on screen under the totals of every row, "Anterior" and
    // "Siguiente" below the table; exports read every page in turn and write the whole report; a
    // page that cannot be read leaves the page shown, and an export stops with the page it missed.
    void paginasEnPantallaYExportacion()
    {
        const ReporteData todo = ventas(7);
        QList<std::pair<int, int>> pedidas;
        QSet<int> fallan;
        // Page reader: it records each (page, per page) request, returns nullopt for pages listed
        // in fallan, and otherwise slices the full rows. For 7 rows at 3 per page, page 2 is
        // mid(3, 3), rows 4 to 6, and page 3 is mid(6, 3), row 7 only. The page count is (7 + 3 -
        // 1) / 3 = 3.
        const auto cargar = [&](int pagina, int porPagina) -> QCoro::Task<std::optional<ReporteData>> {
            pedidas.append({pagina, porPagina});
            if (fallan.contains(pagina))
                co_return std::nullopt;
            ReporteData r = todo;
            r.filas = todo.filas.mid((pagina - 1) * porPagina, porPagina);
            r.pagina = PaginaReporte{pagina, porPagina, todo.filas.size(), int((todo.filas.size() + porPagina - 1) / porPagina)};
            co_return r;
        };
        // First-column texts of the data rows, with detail blocks skipped, to show which slice is
        // on screen.
        const auto productos = [](AppTableView *t) {
            QStringList r;
            for (int f = 0; t && f < t->model()->rowCount(); ++f)
                if (t->modelo()->altoEspecial(f) == 0)
                    r << t->modelo()->celda(f, 0).texto;
            return r;
        };
        // The first page is passed in directly as rows 1 to 3, page 1 of 3, with 7 rows in total.
        ReporteData primera = todo;
        primera.filas = todo.filas.mid(0, 3);
        primera.pagina = PaginaReporte{1, 3, 7, 3};
        VentanaPrueba v;
        auto *viewer = new ReporteViewerScreen(primera);
        viewer->setPaginas(cargar);
        v.navegador->push(viewer);
        auto *texto = viewer->findChild<QLabel *>(s("textoPagina"));
        auto *anterior = viewer->findChild<QPushButton *>(s("paginaAnterior"));
        auto *siguiente = viewer->findChild<QPushButton *>(s("paginaSiguiente"));
        QVERIFY(texto && anterior && siguiente);
        // The label combines the current page and the page count from PaginaReporte with the total
        // row count, not with the rows shown.
        QCOMPARE(texto->text(), s("Página 1 de 3 · 7 filas"));
        // On the first page only "Siguiente" is enabled.
        QVERIFY(!anterior->isEnabled() && siguiente->isEnabled());
        QCOMPARE(productos(tablaDe(viewer, s("tablaPrincipal"))), (QStringList{s("Producto de prueba número 1"), s("Producto de prueba número 2"),
                                                                              s("Producto de prueba número 3")}));

        siguiente->click();
        // QTRY_ because the next page arrives through the coroutine.
        QTRY_COMPARE(texto->text(), s("Página 2 de 3 · 7 filas"));
        QCOMPARE(productos(tablaDe(viewer, s("tablaPrincipal"))).first(), s("Producto de prueba número 4"));
        QVERIFY(anterior->isEnabled() && siguiente->isEnabled());
        // Page 2 was requested with the on-screen page size of 3.
        QCOMPARE(pedidas.last(), std::make_pair(2, 3));

        // The last page cannot be read: the second stays, and says so.
        fallan = {3};
        // This page read fails: the toast names page 3, and both the label and the rows stay those
        // of page 2.
        siguiente->click();
        QTRY_VERIFY(!OrvaneToast::visibles().isEmpty());
        QCOMPARE(OrvaneToast::visibles().first().mensaje, s("No se pudo cargar la página 3 del reporte"));
        QCOMPARE(texto->text(), s("Página 2 de 3 · 7 filas"));
        QCOMPARE(productos(tablaDe(viewer, s("tablaPrincipal"))).first(), s("Producto de prueba número 4"));

        // An export while that page is missing stops with it; once it reads, the file has every row.
        abridor_.abiertos.clear();
        // Page 1 now fails, and the export reads it first, so the export stops right there.
        fallan = {1};
        opcion(viewer, s("menuExportarOpciones"), s("HTML"))->trigger();
        // Searches every visible toast, not just the first, because the page-load failure toast
        // above may still be showing ahead of the export's toast.
        const auto dicho = [](const QString &mensaje) {
            for (const auto &t : OrvaneToast::visibles())
                if (t.mensaje == mensaje)
                    return true;
            return false;
        };
        QTRY_VERIFY(dicho(s("No se pudo exportar HTML")));
        // A failed export hands no file to the URL handler.
        QVERIFY(abridor_.abiertos.isEmpty());
        // Failures and the request log are cleared so that the next check sees only the reads of
        // the second export.
        fallan.clear();
        pedidas.clear();
        opcion(viewer, s("menuExportarOpciones"), s("HTML"))->trigger();
        QTRY_COMPARE(abridor_.abiertos.size(), 1);
        const int porPeticion = ReporteViewerScreen::kFilasPorPeticion;
        // The export reads with kFilasPorPeticion per request instead of the screen's 3. One
        // request for page 1 brings all 7 rows.
        QCOMPARE(pedidas, (QList<std::pair<int, int>>{{1, porPeticion}}));
        QFile f(abridor_.abiertos.first().toLocalFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        // Each of the 7 product names appears once in the file, although only 3 rows were ever on
        // screen at a time.
        QCOMPARE(html.count(s("Producto de prueba n")), 7);
    }

    // A long report whose second read fails (its first 5,000 rows already written): the export
    // says so as any failed export does and leaves no file behind.
    void exportacionQueFallaEnUnaPagina_data()
    {
        // The same failure is checked for each export format; only the format named in the message
        // differs.
        QTest::addColumn<QString>("formato");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("PDF") << s("PDF") << s("No se pudo exportar PDF");
        QTest::newRow("Excel") << s("Excel") << s("No se pudo exportar Excel");
        QTest::newRow("HTML") << s("HTML") << s("No se pudo exportar HTML");
    }
    void exportacionQueFallaEnUnaPagina()
    {
        QFETCH(QString, formato);
        QFETCH(QString, mensaje);
        // kFilasPorPeticion + 20 rows make the export need two reads, and the second read, which
        // holds the last 20 rows, is the one that fails.
        const ReporteData todo = ventas(ReporteViewerScreen::kFilasPorPeticion + 20);
        // Snapshot of the download folder, hidden files included, to show afterwards that no
        // partial or temporary file remains.
        const QStringList antes = QDir(descargas_.path()).entryList(QDir::Files | QDir::Hidden);
        abridor_.abiertos.clear();
        VentanaPrueba v;
        // The screen starts from the first kFilasPorPagina rows. The reader is given page 2 as a
        // page to fail, which matches the detail text checked below.
        auto *viewer = new ReporteViewerScreen(primeraPagina(todo, ReporteViewerScreen::kFilasPorPagina));
        viewer->setPaginas(lectorDePaginas(todo, {2}));
        v.navegador->push(viewer);
        opcion(viewer, s("menuExportarOpciones"), formato)->trigger();
        // Up to 20 seconds, because the first read and its rows are written before the failure
        // arrives.
        QTRY_VERIFY_WITH_TIMEOUT(!OrvaneToast::visibles().isEmpty(), 20000);
        QCOMPARE(OrvaneToast::visibles().first().mensaje, mensaje);
        // The message names the format, and the detail names the page that could not be read.
        QCOMPARE(OrvaneToast::visibles().first().detalle, s("No se pudo leer la página 2 del reporte"));
        QCOMPARE(OrvaneToast::visibles().first().variante, OrvaneToast::Variante::error);
        QVERIFY(abridor_.abiertos.isEmpty());
        // The folder listing must be identical to the one taken before the export.
        QCOMPARE(QDir(descargas_.path()).entryList(QDir::Files | QDir::Hidden), antes);
        QVERIFY(v.tope() == viewer);
    }

    // A report that fits in one page looks as any other: no page controls.
    void unaPaginaSinControles()
    {
        ReporteData r = ventas(3);
        // A single page of 500 that holds all 3 rows, so the report looks like an unpaged one.
        r.pagina = PaginaReporte{1, 500, 3, 1};
        VentanaPrueba v;
        auto *viewer = new ReporteViewerScreen(r);
        // This reader fails on any call, so the rows checked below must come from the data passed
        // in.
        viewer->setPaginas([](int, int) -> QCoro::Task<std::optional<ReporteData>> { co_return std::nullopt; });
        v.navegador->push(viewer);
        // There is no pager. The three rows count as fixed because no row callback was given.
        QVERIFY(!viewer->findChild<QWidget *>(s("paginador")));
        QCOMPARE(filasDe(tablaDe(viewer, s("tablaPrincipal")), false).size(), 3);
    }

    void detalleDeTurnoAbreElVisor()
    {
        VentanaPrueba v;
        auto *pagina = new QWidget;
        v.navegador->push(pagina);
        // The panel's report opener must be set; QVERIFY checks that the callable is not empty
        // before calling it.
        QVERIFY(CajaPanel::mostrarReporte());
        // Called with the current page, and it pushes a viewer onto that page's navigator, found
        // below as the top screen.
        CajaPanel::mostrarReporte()(pagina, caja());
        auto *viewer = v.tope<ReporteViewerScreen>();
        QVERIFY(viewer);
        QCOMPARE(viewer->data().titulo, s("Movimientos de caja"));
        QVERIFY(viewer->findChild<QWidget *>(s("tablaArqueo")));
        QVERIFY(filasDe(tablaDe(viewer, s("tablaPrincipal")), true).isEmpty());   // no row action
        QCOMPARE(viewer->_dataExportacion().columnas.size(), 2);                  // no hidden columns
    }

    void volverCierra()
    {
        VentanaPrueba v;
        // A page underneath gives the back control somewhere to return to: depth 2 once the viewer
        // is pushed.
        v.navegador->push(new QWidget);
        auto *viewer = new ReporteViewerScreen(ventas(1));
        v.navegador->push(viewer);
        QCOMPARE(v.navegador->profundidad(), 2);
        auto *atras = viewer->findChild<QToolButton *>(s("volver"));
        QCOMPARE(atras->toolTip(), s("Volver"));
        // The click pops the viewer and leaves depth 1. QTRY_ allows for the pop finishing after
        // click() returns.
        atras->click();
        QTRY_COMPARE(v.navegador->profundidad(), 1);
    }
};

// Creates the application object and runs every private slot of TstReporteViewer. The moc include
// below is needed because both classes are declared in this .cpp with Q_OBJECT.
QTEST_MAIN(TstReporteViewer)
#include "tst_reporte_viewer.moc"
