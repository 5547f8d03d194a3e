// The report viewer offscreen: width by columns, tappable and emphasised rows, the totals row,
// the empty table, summary cards, the cash count with its state, columns hidden only in exports,
// a failed export's toast, and the back control.
#include "apoyo_cliente.h"
#include "apoyo_pantallas.h"
#include "apoyo_reportes.h"
#include "screens/reporte_viewer_screen.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/caja/caja_panel.h"
#include "widgets/navegador.h"
#include "widgets/shared/orvane_toast.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace muestras;

namespace {
QStringList textosDe(QWidget *w)
{
    QStringList r;
    for (QObject *o : w->findChildren<QWidget *>(QStringLiteral("celda"))) {
        if (auto *l = qobject_cast<QLabel *>(o))
            r << l->text();
        else
            r << static_cast<QWidget *>(o)->accessibleName();
    }
    return r;
}

QList<QWidget *> filasDirectas(QWidget *tabla, const QString &nombre)
{
    return tabla->findChildren<QWidget *>(nombre);
}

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

class Abridor : public QObject {
    Q_OBJECT
public slots:
    void abrir(const QUrl &url) { abiertos << url; }

public:
    QList<QUrl> abiertos;
};

class TstReporteViewer : public QObject {
    Q_OBJECT
    Abridor abridor_;
    QTemporaryDir descargas_;

private slots:
    void initTestCase()
    {
        prepararEntornoCliente(QStringLiteral("reporte_viewer"));
        QVERIFY(cargarFuentes());
        aplicarTema(*qApp, false, false);
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &abridor_, "abrir");
        QSettings().setValue(QStringLiteral("pref_carpeta_descargas"), descargas_.path());
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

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
        auto *viewer = new ReporteViewerScreen(ventas(6), s("Orvane VEL"), std::nullopt, [&tocadas](const QJsonObject &f) { tocadas << f; });
        v.navegador->push(viewer);
        captura(viewer, s("reporte_viewer_ventas.png"));
        QCOMPARE(viewer->findChild<QLabel *>(s("tituloReporte"))->text(), s("Ventas por producto"));
        QCOMPARE(viewer->findChild<QLabel *>(s("periodoReporte"))->text(), s("Del 01/01/2025 al 31/01/2025"));
        QVERIFY(viewer->findChild<QWidget *>(s("bannerSubtitulo")));
        QCOMPARE(viewer->findChild<QWidget *>(s("contenidoReporte"))->maximumWidth(), 950);

        QWidget *tabla = viewer->findChild<QWidget *>(s("tablaPrincipal"));
        const QList<QWidget *> pulsables = filasDirectas(tabla, s("filaPulsable"));
        // six rows, the fifth emphasised: five tappable rows, each with its chevron; the
        // informative third row is tappable too.
        QCOMPARE(pulsables.size(), 5);
        QCOMPARE(tabla->findChildren<QWidget *>(s("chevron")).size(), 5);
        QList<QWidget *> fijas = filasDirectas(tabla, s("fila"));
        QCOMPARE(fijas.size(), 1);
        QVERIFY(fijas.first()->property("destacado").toBool());
        QTest::mouseClick(fijas.first(), Qt::LeftButton);
        QVERIFY(tocadas.isEmpty());
        QTest::mouseClick(pulsables.at(2), Qt::LeftButton);
        QCOMPARE(tocadas.size(), 1);
        QCOMPARE(tocadas.first().value(s("producto")).toString(), s("Producto de prueba número 3"));
        QVERIFY(pulsables.at(2)->property("informativo").toBool());
        QCOMPARE(pulsables.at(2)->accessibleName(), s("Ver detalle de la fila"));

        QWidget *tot = tabla->findChild<QWidget *>(s("totales"));
        QVERIFY(tot);
        QCOMPARE(textosDe(tot).first(), s("TOTAL"));
        QVERIFY(textosDe(tot).contains(s("$ 975.000")));
        QVERIFY(textosDe(pulsables.first()).contains(s("12,5%")));
    }

    void sinAccionSinHueco()
    {
        ReporteData r = ventas(3);
        r.totales.insert(s("producto"), s("Tres productos"));
        ReporteViewerScreen viewer(r);
        QWidget *tabla = viewer.findChild<QWidget *>(s("tablaPrincipal"));
        QVERIFY(filasDirectas(tabla, s("filaPulsable")).isEmpty());
        QVERIFY(tabla->findChildren<QWidget *>(s("chevron")).isEmpty());
        QVERIFY(tabla->findChildren<QWidget *>(s("hueco")).isEmpty());
        QCOMPARE(textosDe(tabla->findChild<QWidget *>(s("totales"))).first(), s("Tres productos"));

        r.totales = {};
        ReporteViewerScreen sinTotales(r);
        QVERIFY(!sinTotales.findChild<QWidget *>(s("totales")));
    }

    void vacioResumenYArqueo()
    {
        ReporteData r = caja();
        r.filas.clear();
        r.meta.insert(s("diferencia"), -15000);
        ReporteViewerScreen viewer(r);
        auto *vacio = qobject_cast<QLabel *>(viewer.findChild<QWidget *>(s("tablaPrincipal")));
        QVERIFY(vacio);
        QCOMPARE(vacio->text(), s("Sin datos para el período seleccionado"));
        QVERIFY(viewer.findChild<QWidget *>(s("tablaArqueo")));
        QCOMPARE(viewer.findChild<QWidget *>(s("encabezadoArqueo"))->findChild<QLabel *>(s("textoEstado"))->text(), s("Faltante de $ 15.000"));
        QVERIFY(!viewer.findChild<QWidget *>(s("bannerSubtitulo")));
        QVERIFY(!viewer.findChild<QLabel *>(s("periodoReporte")));

        ReporteViewerScreen cartera_(cartera());
        auto *card = cartera_.findChild<QWidget *>(s("tarjetaResumen"));
        QVERIFY(card);
        QCOMPARE(card->property("grosorBorde").toDouble(), 1.5);
        QCOMPARE(card->findChild<QLabel *>(s("textoEstado"))->text(), s("Descuadre de $ 2.500"));
        QVERIFY(cartera_.findChild<QWidget *>(s("tablaExtra")));
        QVERIFY(!cartera_.findChildren<QWidget *>(s("detalleFila")).isEmpty());
        QCOMPARE(cartera_.findChildren<QWidget *>(s("detalleFila")).size(), 4);   // three with rows, one with a note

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
        r.columnas = {col("concepto", "Concepto"), col("monto", "Monto", "moneda", "der"), col("contado", "Contado", "moneda", "der"),
                      col("diferencia", "Diferencia", "moneda", "der")};
        r.filas[0].insert(s("contado"), 45000);
        VentanaPrueba v;
        auto *viewer = new ReporteViewerScreen(r, s("Orvane VEL"), std::nullopt, {}, {s("contado"), s("diferencia")});
        v.navegador->push(viewer);
        captura(viewer, s("reporte_viewer_caja.png"));
        const QStringList cabecera = textosDe(viewer->findChild<QWidget *>(s("tablaPrincipal"))->findChild<QWidget *>(s("encabezado")));
        QCOMPARE(cabecera, (QStringList{s("Concepto"), s("Monto"), s("Contado"), s("Diferencia")}));
        QCOMPARE(viewer->_dataExportacion().columnas.size(), 2);

        abridor_.abiertos.clear();
        QAction *html = opcion(viewer, s("menuExportarOpciones"), s("HTML"));
        QVERIFY(html);
        html->trigger();
        QTRY_COMPARE(abridor_.abiertos.size(), 1);
        QFile f(abridor_.abiertos.first().toLocalFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString pagina = QString::fromUtf8(f.readAll());
        QVERIFY(pagina.contains(s("Monto")));
        QVERIFY(!pagina.contains(s("Contado")));
        QVERIFY(OrvaneToast::visibles().isEmpty());

        QVERIFY(opcion(viewer, s("menuImprimirOpciones"), s("Hoja A4")));
        QVERIFY(opcion(viewer, s("menuImprimirOpciones"), s("Rollo Epson (80mm)")));
        QVERIFY(opcion(viewer, s("menuExportarOpciones"), s("PDF")));
        QVERIFY(opcion(viewer, s("menuExportarOpciones"), s("Excel")));
    }

    void exportacionFallida()
    {
        // Directories stand where the next seconds' files would go: the save cannot complete.
        const QDateTime ahora = QDateTime::currentDateTime();
        for (int i = 0; i < 5; ++i)
            QDir(descargas_.path()).mkpath(s("ventas_por_producto_") + ahora.addSecs(i).toString(s("yyyyMMdd_HHmmss")) + s(".xlsx"));
        VentanaPrueba v;
        auto *viewer = new ReporteViewerScreen(ventas(2));
        v.navegador->push(viewer);
        opcion(viewer, s("menuExportarOpciones"), s("Excel"))->trigger();
        QTRY_VERIFY(!OrvaneToast::visibles().isEmpty());
        QCOMPARE(OrvaneToast::visibles().first().mensaje, s("No se pudo exportar Excel"));
        QCOMPARE(OrvaneToast::visibles().first().variante, OrvaneToast::Variante::error);
        QVERIFY(v.tope() == viewer);   // the page stays
    }

    void detalleDeTurnoAbreElVisor()
    {
        VentanaPrueba v;
        auto *pagina = new QWidget;
        v.navegador->push(pagina);
        QVERIFY(CajaPanel::mostrarReporte());
        CajaPanel::mostrarReporte()(pagina, caja());
        auto *viewer = v.tope<ReporteViewerScreen>();
        QVERIFY(viewer);
        QCOMPARE(viewer->data().titulo, s("Movimientos de caja"));
        QVERIFY(viewer->findChild<QWidget *>(s("tablaArqueo")));
        QVERIFY(viewer->findChildren<QWidget *>(s("filaPulsable")).isEmpty());   // no row action
        QCOMPARE(viewer->_dataExportacion().columnas.size(), 2);                  // no hidden columns
    }

    void volverCierra()
    {
        VentanaPrueba v;
        v.navegador->push(new QWidget);
        auto *viewer = new ReporteViewerScreen(ventas(1));
        v.navegador->push(viewer);
        QCOMPARE(v.navegador->profundidad(), 2);
        auto *atras = viewer->findChild<QToolButton *>(s("volver"));
        QCOMPARE(atras->toolTip(), s("Volver"));
        atras->click();
        QTRY_COMPARE(v.navegador->profundidad(), 1);
    }
};

QTEST_MAIN(TstReporteViewer)
#include "tst_reporte_viewer.moc"
