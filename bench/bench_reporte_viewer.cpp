// The report viewer with a large report (10,000 rows by default): the time from construction to
// the first painted frame, the resident memory the open page adds, and the time of one scroll step
// (a page down and its repaint). Offscreen; prints milliseconds and MiB.
//
//   bench_reporte_viewer [--filas N] [--pasos P]
#include "apoyo_bench_pantallas.h"

#include "models/reporte_data.h"
#include "screens/reporte_viewer_screen.h"

#include <QCommandLineParser>
#include <QJsonObject>

namespace {
ReporteData reporte(int filas)
{
    ReporteData r;
    r.titulo = QStringLiteral("Ventas por producto");
    r.desde = QStringLiteral("2025-01-01");
    r.hasta = QStringLiteral("2025-12-31");
    r.columnas = {{QStringLiteral("producto"), QStringLiteral("Producto"), QStringLiteral("texto"), QStringLiteral("izq")},
                  {QStringLiteral("cantidad"), QStringLiteral("Cantidad"), QStringLiteral("numero"), QStringLiteral("der")},
                  {QStringLiteral("total"), QStringLiteral("Total"), QStringLiteral("moneda"), QStringLiteral("der")},
                  {QStringLiteral("margen"), QStringLiteral("Margen"), QStringLiteral("porcentaje"), QStringLiteral("centro")},
                  {QStringLiteral("fecha"), QStringLiteral("Última venta"), QStringLiteral("fecha"), QStringLiteral("izq")}};
    for (int i = 0; i < filas; ++i)
        r.filas.append(QJsonObject{{QStringLiteral("producto"), QStringLiteral("Producto de prueba número %1").arg(i + 1)},
                                   {QStringLiteral("cantidad"), 1.5 * (i % 300 + 1)},
                                   {QStringLiteral("total"), 12500.0 * (i % 700 + 1)},
                                   {QStringLiteral("margen"), 12.5 + i % 40},
                                   {QStringLiteral("fecha"), QStringLiteral("2025-03-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))}});
    r.totales = {{QStringLiteral("total"), 123456789.0}};
    return r;
}
}

int main(int argc, char **argv)
{
    bench_pantallas::prepararPlataforma();
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addOptions({{QStringLiteral("filas"), QStringLiteral("rows of the report"), QStringLiteral("N"), QStringLiteral("10000")},
                  {QStringLiteral("pasos"), QStringLiteral("scroll steps"), QStringLiteral("P"), QStringLiteral("40")}});
    p.process(app);
    const int filas = p.value(QStringLiteral("filas")).toInt();
    const int pasos = p.value(QStringLiteral("pasos")).toInt();
    bench_pantallas::prepararTema(app);

    ReporteData datos = reporte(filas);
    const double memoriaAntes = bench_pantallas::memoriaResidenteMiB();
    QElapsedTimer t;
    t.start();
    auto *viewer = new ReporteViewerScreen(datos);
    viewer->resize(1280, 800);
    viewer->show();
    bench_pantallas::asentar(viewer);
    const double primerCuadro = double(t.nsecsElapsed()) / 1e6;
    const double memoria = bench_pantallas::memoriaResidenteMiB() - memoriaAntes;
    const bench_pantallas::Cifras paso = bench_pantallas::resumir(bench_pantallas::desplazar(viewer, pasos));

    std::printf("report viewer, %d rows (1280 x 800, offscreen)\n", filas);
    std::printf("  open to first frame      %10.1f ms\n", primerCuadro);
    std::printf("  resident memory added    %10.1f MiB\n", memoria);
    std::printf("  scroll step (page down)  %10.2f ms median, %.2f ms p95 over %d steps\n", paso.mediana, paso.p95, pasos);
    delete viewer;
    return 0;
}
