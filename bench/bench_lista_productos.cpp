// The products list page with a large page (1,000 rows by default) answered by a scripted server on
// loopback: the time from opening the screen to the painted rows, the resident memory the page
// adds, one full repaint, and one scroll step (a page down and its repaint). Offscreen; prints
// milliseconds and MiB.
//
//   bench_lista_productos [--filas N] [--pasos P]
#include "apoyo_bench_pantallas.h"
#include "servidor_simulado.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/productos_screen.h"
#include "services/token_service.h"
#include "utils/constantes.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Every row sits on page 1, and ids, codes and names are built from i + 1. With filas = 1000 that
// gives ids 1..1000 and codes P-00001..P-01000, stock cycles 0..8, and each seventh row (i = 0, 7,
// 14…) is inactive.
QByteArray pagina(int filas)
{
    QJsonArray items;
    for (int i = 0; i < filas; ++i)
        items.append(QJsonObject{{QStringLiteral("id_producto"), i + 1},
                                 {QStringLiteral("codigo_comercial"), QStringLiteral("P-%1").arg(i + 1, 5, 10, QLatin1Char('0'))},
                                 {QStringLiteral("referencia"), QStringLiteral("REF-%1").arg(i + 1)},
                                 {QStringLiteral("nombre"), QStringLiteral("Producto de prueba número %1").arg(i + 1)},
                                 {QStringLiteral("unidad_medida"), QStringLiteral("Unidad")},
                                 {QStringLiteral("precio_venta"), 1000.0 + i},
                                 {QStringLiteral("margen"), 23.5},
                                 {QStringLiteral("stock_actual"), i % 9},
                                 {QStringLiteral("activo"), i % 7 != 0}});
    // total and per_page both equal filas and total_pages is 1, so the whole list arrives in one
    // answer.
    const QJsonObject o{{QStringLiteral("items"), items}, {QStringLiteral("total"), filas}, {QStringLiteral("page"), 1},
                        {QStringLiteral("per_page"), filas}, {QStringLiteral("total_pages"), 1},
                        {QStringLiteral("resumen"), QJsonObject{{QStringLiteral("bajo_stock"), 12}}}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
}

int main(int argc, char **argv)
{
    bench_pantallas::prepararPlataforma();
    QApplication app(argc, argv);
    // Defaults are 1000 rows and 40 steps. A non-numeric value reads as 0, and with 0 steps
    // desplazar returns an empty list that resumir reports as zeros.
    QCommandLineParser p;
    p.addOptions({{QStringLiteral("filas"), QStringLiteral("rows of the page"), QStringLiteral("N"), QStringLiteral("1000")},
                  {QStringLiteral("pasos"), QStringLiteral("scroll steps"), QStringLiteral("P"), QStringLiteral("40")}});
    p.process(app);
    const int filas = p.value(QStringLiteral("filas")).toInt();
    const int pasos = p.value(QStringLiteral("pasos")).toInt();
    bench_pantallas::prepararTema(app);

    ServidorSimulado guion;
    const QByteArray cuerpo = pagina(filas);
    // The body is built once, and every request gets it with status 200 whatever its path or
    // query.
    guion.responder([&](const PeticionSimulada &) { return ServidorSimulado::json(200, cuerpo); });
    constantes::fijarDireccionServidor(guion.url());
    // A token held in memory: the benchmark needs no keyring.
    TokenService::saveSuperToken(QStringLiteral("bench"));
    AmbitoRaiz ambito;
    // The session user (business 4, administrator) is set before the screen is created with this
    // ambito.
    ambito.auth().setUsuario(UsuarioSesion::fromJson(
        {{QStringLiteral("id_usuario"), 1}, {QStringLiteral("id_negocio"), 4}, {QStringLiteral("rol"), QStringLiteral("administrador")}}));

    QWidget ventana;
    ventana.resize(1280, 860);
    auto *l = new QVBoxLayout(&ventana);
    l->setContentsMargins(0, 0, 0, 0);
    // Showing and settling the empty window before the baseline keeps its own layout and first
    // paint out of both the open time and the memory figure.
    ventana.show();
    bench_pantallas::asentar(&ventana);

    const double memoriaAntes = bench_pantallas::memoriaResidenteMiB();
    QElapsedTimer t;
    t.start();
    auto *pantalla = new ProductosContent(ambito, &ventana);
    QEventLoop espera;
    // The connection is made before the screen enters the layout, so a cargado emitted during that
    // first event processing is not missed.
    QObject::connect(pantalla, &ProductosContent::cargado, &espera, &QEventLoop::quit);
    // If cargado never comes, the wait ends after a minute and the open time reads about 60000 ms.
    QTimer::singleShot(60000, &espera, &QEventLoop::quit);
    l->addWidget(pantalla);
    espera.exec();
    // Settling after cargado makes the figure run to the painted rows, not just to the arrival of
    // the data.
    bench_pantallas::asentar(&ventana);
    const double abrir = double(t.nsecsElapsed()) / 1e6;
    const double memoria = bench_pantallas::memoriaResidenteMiB() - memoriaAntes;
    QList<double> repintados;
    // Ten synchronous repaints of the whole window; resumir takes the sorted element at index 5 as
    // the median.
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer r;
        r.start();
        ventana.repaint();
        repintados.append(double(r.nsecsElapsed()) / 1e6);
    }
    const bench_pantallas::Cifras repintado = bench_pantallas::resumir(repintados);
    // Each step is a page down on the scroll area with the longest range, wrapping to the top once
    // the next page would reach the end.
    const bench_pantallas::Cifras paso = bench_pantallas::resumir(bench_pantallas::desplazar(&ventana, pasos));

    std::printf("products list page, %d rows (1280 x 860, offscreen, scripted server on loopback)\n", filas);
    std::printf("  open to painted rows     %10.1f ms\n", abrir);
    std::printf("  resident memory added    %10.1f MiB\n", memoria);
    std::printf("  full repaint             %10.2f ms median\n", repintado.mediana);
    std::printf("  scroll step (page down)  %10.2f ms median, %.2f ms p95 over %d steps\n", paso.mediana, paso.p95, pasos);
    delete pantalla;
    return 0;
}
