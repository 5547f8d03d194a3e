// The point of sale against a catalogue of 100,000 products (the stand-in server in this process,
// SQLite): the time from the Enter that ends a scanned code to the cart's row painted, over 200
// scans (new lines and units added to lines already in the cart, the cart growing as a long sale
// does), and the catalogue search from the last keystroke to the painted page. Offscreen; prints
// medians and 95th percentiles in milliseconds. The search waits 300 ms after the last keystroke
// on purpose; its figure is given with that pause and from the moment the query leaves.
//
//   bench_pos [--productos N] [--escaneos S] [--busquedas B]
#include "apoyo_bench_pantallas.h"
#include "catalogo_grande.h"
#include "modulos/busqueda.h"
#include "servidor_prueba.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/ventas_screen.h"
#include "services/catalogo_service.h"
#include "services/producto_service.h"
#include "services/token_service.h"
#include "utils/constantes.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/ventas/carrito_lista.h"
#include "widgets/ventas/catalogo_pos_vista.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
using bench_pantallas::Cifras;
using bench_pantallas::resumir;

// Calls `hecho` on every paint of a widget (the moment its new state reaches the screen).
class AlPintar : public QObject {
public:
    AlPintar(QWidget *w, std::function<void()> hecho) : hecho_(std::move(hecho)) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            hecho_();
        return false;
    }

private:
    std::function<void()> hecho_;
};

// Runs the event loop until `listo` holds (or a minute passes).
bool esperarA(const std::function<bool()> &listo)
{
    QElapsedTimer t;
    t.start();
    while (!listo()) {
        if (t.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// One word, or a product and its brand, typed without accents as cashiers do.
QString textoBusqueda(int i)
{
    return busqueda::normalizar(i % 2 == 0 ? catalogo_grande::kNombres.at(i % 40)
                                           : catalogo_grande::kNombres.at(i % 40) + QLatin1Char(' ') + catalogo_grande::kMarcas.at((i / 40 + i) % 30));
}

void fila(const char *que, const Cifras &c, int n)
{
    std::printf("%-58s %9.2f %9.2f   (%d)\n", que, c.mediana, c.p95, n);
}
}

int main(int argc, char **argv)
{
    bench_pantallas::prepararPlataforma();
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addOptions({{QStringLiteral("productos"), QStringLiteral("products in the catalogue"), QStringLiteral("N"), QStringLiteral("100000")},
                  {QStringLiteral("escaneos"), QStringLiteral("scans"), QStringLiteral("S"), QStringLiteral("200")},
                  {QStringLiteral("busquedas"), QStringLiteral("catalogue searches"), QStringLiteral("B"), QStringLiteral("60")}});
    p.process(app);
    const int total = p.value(QStringLiteral("productos")).toInt();
    const int escaneos = p.value(QStringLiteral("escaneos")).toInt();
    const int busquedas = p.value(QStringLiteral("busquedas")).toInt();
    bench_pantallas::prepararTema(app);

    ServidorPrueba srv(ServidorPrueba::Motor::SQLite, ServidorPrueba::configuracionPrueba());
    if (!srv.iniciado())
        qFatal("server did not start: %s", qPrintable(srv.error()));
    ClienteHttp http(srv.url());
    const NegocioPrueba n = registrarNegocio(http, QStringLiteral("benchpos"));
    if (n.idNegocio <= 0)
        qFatal("sign-up failed");
    QElapsedTimer siembra;
    siembra.start();
    catalogo_grande::sembrar(srv.db(), n.idNegocio, total);
    // Repeated scans may pass the stock: the sale goes on, as the business allows it here.
    http.put(QStringLiteral("/api/negocio/%1/config").arg(n.idNegocio), {{QStringLiteral("inventario_permitir_negativo"), true}}, n.access);
    std::printf("%d products of one business (SQLite, WAL, server in this process), seeded in %.1f s\n\n", total,
                double(siembra.elapsed()) / 1000.0);

    constantes::fijarDireccionServidor(srv.url());
    // The session's token held in memory: the benchmark needs no keyring.
    TokenService::saveSuperToken(n.access);
    AmbitoRaiz ambito;
    ambito.auth().setUsuario(UsuarioSesion::fromJson(n.usuario));
    ambito.auth().actualizarAjusteOperativo(true);

    QWidget ventana;
    ventana.resize(1280, 860);
    auto *l = new QVBoxLayout(&ventana);
    l->setContentsMargins(0, 0, 0, 0);
    auto *pos = new VentasScreen(ambito, &ventana);
    l->addWidget(pos);
    ventana.show();
    if (!esperarA([&] { return pos->estadoCatalogo() == QStringLiteral("lista"); }))
        qFatal("the catalogue did not load");
    QLineEdit *caja = pos->buscador()->lineEdit();
    caja->setFocus();

    std::printf("%-58s %9s %9s\n", "", "median", "p95");

    // Scans: the code's keystrokes, then Enter; timed from Enter to the cart row painted.
    {
        bool atendido = false, pintado = false;
        QObject::connect(pos, &VentasScreen::escaneoAtendido, [&] { atendido = true; });
        AlPintar filtro(pos->listaCarrito()->viewport(), [&] {
            if (atendido)
                pintado = true;
        });
        QRandomGenerator rng(11);
        QStringList hechos;
        QList<double> ms, nuevas, repetidas;
        for (int i = 0; i < escaneos + 1; ++i) {
            QString codigo;
            const bool repetir = !hechos.isEmpty() && rng.bounded(4) == 0;
            if (repetir) {
                codigo = hechos.at(int(rng.bounded(qint64(hechos.size()))));
            } else {
                int k = int(rng.bounded(total));
                if (!catalogo_grande::activo(k))
                    k = (k + 1) % total;
                codigo = catalogo_grande::barras(k);
                hechos << codigo;
            }
            QTest::keyClicks(caja, codigo);
            atendido = pintado = false;
            const qsizetype antes = pos->carrito().size();
            QElapsedTimer t;
            t.start();
            QTest::keyClick(caja, Qt::Key_Return);
            if (!esperarA([&] { return pintado; }))
                qFatal("scan %d was not painted", i);
            const double d = double(t.nsecsElapsed()) / 1e6;
            if (i == 0)
                continue;   // warm-up
            ms << d;
            (pos->carrito().size() > antes ? nuevas : repetidas) << d;
        }
        fila("scan: Enter to the cart row painted", resumir(ms), int(ms.size()));
        // The part of it that is the lookup itself (request, server, answer), for comparison.
        QList<double> consulta;
        for (const QString &c : hechos.mid(0, 100)) {
            QElapsedTimer t;
            t.start();
            QCoro::waitFor(ProductoService::buscarPorCodigoBarras(n.idNegocio, c));
            consulta << double(t.nsecsElapsed()) / 1e6;
        }
        fila("  of which the barcode lookup alone", resumir(consulta), int(consulta.size()));
        fila("  a new line", resumir(nuevas), int(nuevas.size()));
        fila("  one more unit on a line in the cart", resumir(repetidas), int(repetidas.size()));
        std::printf("%-58s %9lld\n", "  lines in the cart at the end", qint64(pos->carrito().size()));
    }

    // Catalogue search: words as a cashier types them; timed to the painted page.
    {
        VentasScreen::ListaCatalogo &cat = VentasScreen::catalogoEn(ambito);
        QString esperado;
        bool salio = false, aplicada = false, pintado = false;
        QElapsedTimer desdeConsulta, desdeRespuesta;
        QObject::connect(&cat, &NotificadorBase::changed, [&] {
            const auto &s = cat.state();
            if (!salio && s.cargando && s.consulta.busqueda == esperado) {
                salio = true;
                desdeConsulta.start();
            } else if (salio && !aplicada && !s.cargando && s.consulta.busqueda == esperado) {
                aplicada = true;
                desdeRespuesta.start();
            }
        });
        AlPintar filtro(pos->listaCatalogo()->viewport(), [&] {
            const auto &s = cat.state();
            if (salio && !s.cargando && s.consulta.busqueda == esperado)
                pintado = true;
        });
        QList<double> conPausa, sinPausa, pintura;
        for (int i = 0; i < busquedas + 1; ++i) {
            const QString texto = textoBusqueda(i);
            caja->selectAll();
            QTest::keyClick(caja, Qt::Key_Backspace);
            esperado = texto;
            salio = aplicada = pintado = false;
            QTest::keyClicks(caja, texto.left(texto.size() - 1));
            QElapsedTimer t;
            t.start();
            QTest::keyClick(caja, texto.back().toLatin1());
            if (!esperarA([&] { return pintado; }))
                qFatal("search %d was not painted", i);
            if (i == 0)
                continue;
            conPausa << double(t.nsecsElapsed()) / 1e6;
            sinPausa << double(desdeConsulta.nsecsElapsed()) / 1e6;
            pintura << double(desdeRespuesta.nsecsElapsed()) / 1e6;
        }
        fila("search: last keystroke to the page painted (300 ms pause)", resumir(conPausa), int(conPausa.size()));
        fila("search: query sent to the page painted", resumir(sinPausa), int(sinPausa.size()));
        fila("  of which the answer applied to the page painted", resumir(pintura), int(pintura.size()));
        QList<double> consulta;
        for (int i = 1; i < busquedas + 1; ++i) {
            QElapsedTimer t;
            t.start();
            QCoro::waitFor(CatalogoService::fetchPagina(n.idNegocio, 1, textoBusqueda(i), false));
            consulta << double(t.nsecsElapsed()) / 1e6;
        }
        fila("  of which the catalogue request alone", resumir(consulta), int(consulta.size()));
    }
    return 0;
}
