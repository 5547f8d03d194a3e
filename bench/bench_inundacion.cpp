// Signed-in reads per second and their latency (median, p99) while 64 clients flood sign-in
// with wrong passwords, beside the same reads without the flood, in one run. The goal: p99 under
// 5 ms during the flood.
//
// The server is a separate orvane-server process on a temporary SQLite database, with the
// sign-in limits lifted so that every flood request reaches password hashing (the worst case:
// its hashing threads stay saturated and their queue full, so most of the flood is answered 429
// at once and comes straight back; with the default limits the flood is soon refused without
// hashing at all). The flood is `--clientes` connections, each sending one sign-in after another;
// the reads `--lectores` connections; every connection is a plain socket on a thread of its own
// (carga_http.h), so the client's own costs stay out of the figures.
//
//   bench_inundacion [--segundos S] [--lectores N] [--clientes N] [--servidor PATH]
#include "carga_http.h"
#include "servidor_prueba.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {
struct Cifras {
    double porSegundo = 0;
    double medianaMs = 0;
    double p99Ms = 0;
    int fallidas = 0;
};

double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5)));
}

// Signed-in reads for `segundos`, `enVuelo` connections at a time, each on a thread of its own
// with a plain socket (carga_http.h), so that the client's own costs stay out of the figures.
Cifras leer(quint16 puerto, const QString &ruta, const QString &token, int segundos, int enVuelo)
{
    const QByteArray pedido = carga::pedido("GET", ruta, token);
    std::vector<std::vector<double>> latencias(static_cast<size_t>(enVuelo));
    std::atomic<int> fallidas = 0;
    QElapsedTimer total;
    total.start();
    std::vector<std::thread> hilos;
    for (int c = 0; c < enVuelo; ++c) {
        hilos.emplace_back([&, c] {
            const int fd = carga::detalle::conectar(puerto);
            QByteArray buffer;
            while (fd >= 0 && total.elapsed() < segundos * 1000) {
                QElapsedTimer t;
                t.start();
                if (::send(fd, pedido.constData(), size_t(pedido.size()), MSG_NOSIGNAL) < 0)
                    break;
                const int status = carga::detalle::leerRespuesta(fd, buffer);
                latencias[size_t(c)].push_back(double(t.nsecsElapsed()) / 1e6);
                if (status != 200)
                    ++fallidas;
                if (status == 0)
                    break;
            }
            if (fd >= 0)
                ::close(fd);
        });
    }
    for (std::thread &h : hilos)
        h.join();
    std::vector<double> todas;
    for (const auto &l : latencias)
        todas.insert(todas.end(), l.begin(), l.end());
    Cifras c;
    c.porSegundo = double(todas.size()) / (double(total.nsecsElapsed()) / 1e9);
    c.medianaMs = percentil(todas, 0.5);
    c.p99Ms = percentil(todas, 0.99);
    c.fallidas = fallidas;
    return c;
}

// `clientes` clients, each on a thread of its own with a plain keep-alive socket, sending
// wrong-password sign-ins one after another until told to stop (a new connection when the server
// closes one).
class Inundacion {
public:
    Inundacion(quint16 puerto, QString usuario, int clientes) : puerto_(puerto), usuario_(std::move(usuario)), clientes_(clientes) {}
    void empezar()
    {
        for (int i = 0; i < clientes_; ++i)
            hilos_.emplace_back([this, i] { correr(i); });
    }
    void parar()
    {
        parar_ = true;
        for (std::thread &h : hilos_)
            h.join();
    }
    int rechazadas() const { return rechazadas_; }   // 400: hashed and refused
    int ocupadas() const { return ocupadas_; }       // 429: turned away
    int otras() const { return otras_; }

private:
    void correr(int cliente)
    {
        int fd = -1;
        QByteArray buffer;
        for (int n = 0; !parar_; ++n) {
            if (fd < 0) {
                fd = carga::detalle::conectar(puerto_);
                buffer.clear();
                if (fd < 0)
                    continue;
            }
            const QByteArray cuerpo = QJsonDocument(QJsonObject{{QStringLiteral("username"), usuario_},
                                                                {QStringLiteral("password"), QStringLiteral("equivocada-%1-%2").arg(cliente).arg(n)}})
                                          .toJson(QJsonDocument::Compact);
            const QByteArray p = carga::pedido("POST", QStringLiteral("/auth/login"), {}, cuerpo);
            const int s = ::send(fd, p.constData(), size_t(p.size()), MSG_NOSIGNAL) < 0 ? 0 : carga::detalle::leerRespuesta(fd, buffer);
            (s == 400 ? rechazadas_ : s == 429 ? ocupadas_ : otras_)++;
            if (s == 0) {
                ::close(fd);
                fd = -1;
            }
        }
        if (fd >= 0)
            ::close(fd);
    }

    quint16 puerto_;
    QString usuario_;
    int clientes_;
    std::vector<std::thread> hilos_;
    std::atomic<bool> parar_ = false;
    std::atomic<int> rechazadas_ = 0, ocupadas_ = 0, otras_ = 0;
};

QString opcion(const QStringList &args, const QString &nombre, const QString &porDefecto)
{
    const int i = args.indexOf(nombre);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : porDefecto;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    const int segundos = opcion(args, QStringLiteral("--segundos"), QStringLiteral("5")).toInt();
    const int lectores = opcion(args, QStringLiteral("--lectores"), QStringLiteral("4")).toInt();
    const int clientes = opcion(args, QStringLiteral("--clientes"), QStringLiteral("64")).toInt();
    const QString programa = opcion(args, QStringLiteral("--servidor"), QStringLiteral(ORVANE_SERVER_BIN));

    QTemporaryDir dir;
    QProcess servidor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ORVANE_LOGIN_FAILURES"), QStringLiteral("100000000"));
    env.insert(QStringLiteral("ORVANE_LOGIN_FAILURES_PER_ADDRESS"), QStringLiteral("100000000"));
    servidor.setProcessEnvironment(env);
    servidor.start(programa, {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--data-dir"), dir.path()});
    QString salida;
    QRegularExpressionMatch m;
    while (!(m = QRegularExpression(QStringLiteral("listening on (http://\\S+)")).match(salida)).hasMatch()) {
        if (!servidor.waitForReadyRead(10000)) {
            out << "server did not start: " << servidor.readAllStandardError() << Qt::endl;
            return 1;
        }
        salida += QString::fromUtf8(servidor.readAllStandardOutput());
    }
    const QString url = m.captured(1);
    ClienteHttp http(url);
    const NegocioPrueba n = registrarNegocio(http, QStringLiteral("inundacion"));
    if (n.idNegocio <= 0) {
        out << "sign-up failed" << Qt::endl;
        return 1;
    }
    const QString lectura = QStringLiteral("/api/sedes/%1").arg(n.idNegocio);
    const quint16 puerto = quint16(QUrl(url).port());

    leer(puerto, lectura, n.access, 1, lectores); // warm-up
    const Cifras sola = leer(puerto, lectura, n.access, segundos, lectores);
    Inundacion inundacion(puerto, n.username, clientes);
    inundacion.empezar();
    QThread::msleep(500);
    const Cifras conInundacion = leer(puerto, lectura, n.access, segundos, lectores);
    inundacion.parar();

    servidor.terminate();
    servidor.waitForFinished(10000);

    out << QStringLiteral("GET /api/sedes/<id> signed in, %1 in flight, %2 s each (orvane-server process, SQLite)\n").arg(lectores).arg(segundos);
    out << QStringLiteral("                          reads/s   median ms   p99 ms   failed\n");
    const auto fila = [&](const QString &nombre, const Cifras &c) {
        out << QStringLiteral("  %1 %2 %3 %4 %5\n").arg(nombre, -22).arg(c.porSegundo, 8, 'f', 0).arg(c.medianaMs, 11, 'f', 2)
                   .arg(c.p99Ms, 8, 'f', 2).arg(c.fallidas, 8);
    };
    fila(QStringLiteral("without flood"), sola);
    fila(QStringLiteral("%1 clients flooding").arg(clientes), conInundacion);
    out << QStringLiteral("flood sign-ins answered: %1 hashed and refused (400), %2 turned away at once (429), %3 other\n")
               .arg(inundacion.rechazadas()).arg(inundacion.ocupadas()).arg(inundacion.otras());
    out << QStringLiteral("goal: p99 under 5 ms during the flood: %1\n").arg(conInundacion.p99Ms < 5 ? QStringLiteral("met") : QStringLiteral("NOT met"));
    return 0;
}
