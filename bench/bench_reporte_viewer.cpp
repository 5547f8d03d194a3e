// The report viewer with a large report (10,000 rows by default): the time from construction to
// the first painted frame, the resident memory the open page adds, and the time of one scroll step
// (a page down and its repaint). Offscreen; prints milliseconds and MiB.
//
// With --exportar, a paged report of N rows (pages of 500 on screen, each row made when its page
// is read) exported from the viewer's menu as PDF, Excel or HTML into a temporary folder: the
// time, the file's size and the process's peak memory (VmHWM) and anonymous memory (RssAnon)
// before and after. One format per run: the peak is the process's.
//
//   bench_reporte_viewer [--filas N] [--pasos P]
//   bench_reporte_viewer --exportar pdf|excel|html [--filas 200000]
#include "apoyo_bench_pantallas.h"

#include "models/reporte_data.h"
#include "screens/reporte_viewer_screen.h"

#include <QCommandLineParser>
#include <QCoroTask>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

namespace {
QJsonObject fila(int i)
{
    return QJsonObject{{QStringLiteral("producto"), QStringLiteral("Producto de prueba número %1").arg(i + 1)},
                       {QStringLiteral("cantidad"), 1.5 * (i % 300 + 1)},
                       {QStringLiteral("total"), 12500.0 * (i % 700 + 1)},
                       {QStringLiteral("margen"), 12.5 + i % 40},
                       {QStringLiteral("fecha"), QStringLiteral("2025-03-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))}};
}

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
        r.filas.append(fila(i));
    r.totales = {{QStringLiteral("total"), 123456789.0}};
    return r;
}

// Page `pagina` of a report of `total` rows, `porPagina` rows a page.
ReporteData pagina(int total, int pagina, int porPagina)
{
    ReporteData r = reporte(0);
    for (int i = (pagina - 1) * porPagina; i < std::min(total, pagina * porPagina); ++i)
        r.filas.append(fila(i));
    r.pagina = PaginaReporte{pagina, porPagina, total, (total + porPagina - 1) / porPagina};
    return r;
}

// VmHWM and RssAnon of this process, in MiB.
std::pair<double, double> memoria()
{
    QFile f(QStringLiteral("/proc/self/status"));
    double pico = 0, anonima = 0;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &l : f.readAll().split('\n')) {
            if (l.startsWith("VmHWM:"))
                pico = l.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
            else if (l.startsWith("RssAnon:"))
                anonima = l.mid(8).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    return {pico, anonima};
}

class Abridor : public QObject {
    Q_OBJECT
public slots:
    void abrir(const QUrl &url) { ruta = url.toLocalFile(); }

public:
    QString ruta;
};

int exportar(const QString &formato, int filas)
{
    const std::map<QString, ReporteViewerScreen::Opcion> opciones{{QStringLiteral("pdf"), ReporteViewerScreen::Opcion::pdf},
                                                                   {QStringLiteral("excel"), ReporteViewerScreen::Opcion::excel},
                                                                   {QStringLiteral("html"), ReporteViewerScreen::Opcion::html}};
    if (!opciones.count(formato)) {
        std::fprintf(stderr, "--exportar: pdf, excel or html\n");
        return 2;
    }
    QTemporaryDir carpeta;
    QSettings().setValue(QStringLiteral("pref_carpeta_descargas"), carpeta.path());
    Abridor abridor;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &abridor, "abrir");
    const auto [picoAntes, anonimaAntes] = memoria();
    auto *viewer = new ReporteViewerScreen(pagina(filas, 1, ReporteViewerScreen::kFilasPorPagina));
    viewer->setPaginas([filas](int n, int porPagina) -> QCoro::Task<std::optional<ReporteData>> { co_return pagina(filas, n, porPagina); });
    QElapsedTimer t;
    t.start();
    QCoro::waitFor(viewer->_hacer(opciones.at(formato)));
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const auto [pico, anonima] = memoria();
    std::printf("report export from the viewer, %s, %d rows in pages of %d\n", qPrintable(formato), filas, ReporteViewerScreen::kFilasPorPeticion);
    std::printf("  time                     %10.0f ms\n", ms);
    std::printf("  file                     %10.1f MiB%s\n", QFileInfo(abridor.ruta).size() / 1048576.0, abridor.ruta.isEmpty() ? " (not written)" : "");
    std::printf("  peak memory (VmHWM)      %10.1f MiB (%.1f MiB before the export)\n", pico, picoAntes);
    std::printf("  anonymous memory (RssAnon) %8.1f MiB (%.1f MiB before the export)\n", anonima, anonimaAntes);
    delete viewer;
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    return abridor.ruta.isEmpty() ? 1 : 0;
}
}

int main(int argc, char **argv)
{
    bench_pantallas::prepararPlataforma();
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addOptions({{QStringLiteral("filas"), QStringLiteral("rows of the report"), QStringLiteral("N"), QStringLiteral("10000")},
                  {QStringLiteral("pasos"), QStringLiteral("scroll steps"), QStringLiteral("P"), QStringLiteral("40")},
                  {QStringLiteral("exportar"), QStringLiteral("export a paged report: pdf, excel or html"), QStringLiteral("formato")}});
    p.process(app);
    if (p.isSet(QStringLiteral("exportar"))) {
        QCoreApplication::setOrganizationName(QStringLiteral("orvane-bench"));
        bench_pantallas::prepararTema(app);
        return exportar(p.value(QStringLiteral("exportar")), p.isSet(QStringLiteral("filas")) ? p.value(QStringLiteral("filas")).toInt() : 200000);
    }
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

#include "bench_reporte_viewer.moc"
