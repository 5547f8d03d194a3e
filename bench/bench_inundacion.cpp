// Signed-in reads per second and their latency (median, p99) while 64 clients flood sign-in
// with wrong passwords, beside the same reads without the flood, in one run. The goal: p99 under
// 5 ms during the flood.
//
// The server is a separate orvane-server process on a temporary SQLite database, with the
// sign-in limits lifted so that every flood request reaches password hashing (the worst case:
// its hashing threads stay saturated and their queue full, so most of the flood is answered 429
// at once and comes straight back; with the default limits the flood is soon refused without
// hashing at all). The flood runs on a thread of its own, `--clientes` connections each sending
// one sign-in after another; the reads on the main thread with `--lectores` requests in flight.
//
//   bench_inundacion [--segundos S] [--lectores N] [--clientes N] [--servidor PATH]
#include "servidor_prueba.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <functional>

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

// Signed-in reads for `segundos`, `enVuelo` at a time.
Cifras leer(const QString &url, const QByteArray &token, int segundos, int enVuelo)
{
    QNetworkAccessManager red;
    std::vector<double> latencias;
    int fallidas = 0, enCurso = 0;
    QElapsedTimer total;
    total.start();
    std::function<void()> enviar = [&] {
        QNetworkRequest req{QUrl(url)};
        req.setRawHeader("Authorization", "Bearer " + token);
        auto *reloj = new QElapsedTimer;
        reloj->start();
        ++enCurso;
        QNetworkReply *r = red.get(req);
        QObject::connect(r, &QNetworkReply::finished, r, [&, r, reloj] {
            latencias.push_back(double(reloj->nsecsElapsed()) / 1e6);
            delete reloj;
            if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                ++fallidas;
            r->deleteLater();
            --enCurso;
            if (total.elapsed() < segundos * 1000)
                enviar();
        });
    };
    for (int i = 0; i < enVuelo; ++i)
        enviar();
    while (enCurso > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Cifras c;
    c.porSegundo = double(latencias.size()) / (double(total.nsecsElapsed()) / 1e9);
    c.medianaMs = percentil(latencias, 0.5);
    c.p99Ms = percentil(latencias, 0.99);
    c.fallidas = fallidas;
    return c;
}

// `clientes` clients, each sending wrong-password sign-ins one after another until told to stop.
class Inundacion {
public:
    Inundacion(QString url, QString usuario, int clientes) : url_(std::move(url)), usuario_(std::move(usuario)), clientes_(clientes) {}
    void empezar()
    {
        hilo_.reset(QThread::create([this] { correr(); }));
        hilo_->start();
    }
    void parar()
    {
        parar_ = true;
        hilo_->wait();
    }
    int rechazadas() const { return rechazadas_; }   // 400: hashed and refused
    int ocupadas() const { return ocupadas_; }       // 429: hashing queue full
    int otras() const { return otras_; }

private:
    void correr()
    {
        std::vector<std::unique_ptr<QNetworkAccessManager>> redes;
        int activas = 0;
        std::function<void(QNetworkAccessManager *, int)> enviar = [&](QNetworkAccessManager *red, int n) {
            QNetworkRequest req{QUrl(url_ + QStringLiteral("/auth/login"))};
            req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
            const QByteArray cuerpo = QJsonDocument(QJsonObject{{QStringLiteral("username"), usuario_},
                                                                {QStringLiteral("password"), QStringLiteral("equivocada-%1").arg(n)}})
                                          .toJson(QJsonDocument::Compact);
            ++activas;
            QNetworkReply *r = red->post(req, cuerpo);
            QObject::connect(r, &QNetworkReply::finished, r, [&, r, red, n] {
                const int s = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                (s == 400 ? rechazadas_ : s == 429 ? ocupadas_ : otras_)++;
                r->deleteLater();
                --activas;
                if (!parar_)
                    enviar(red, n + 1);
            });
        };
        for (int i = 0; i < clientes_; ++i) {
            redes.push_back(std::make_unique<QNetworkAccessManager>());
            enviar(redes.back().get(), i * 1000000);
        }
        while (activas > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }

    QString url_;
    QString usuario_;
    int clientes_;
    std::unique_ptr<QThread> hilo_;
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
    const QString lectura = url + QStringLiteral("/api/sedes/%1").arg(n.idNegocio);

    leer(lectura, n.access.toUtf8(), 1, lectores); // warm-up
    const Cifras sola = leer(lectura, n.access.toUtf8(), segundos, lectores);
    Inundacion inundacion(url, n.username, clientes);
    inundacion.empezar();
    QThread::msleep(500);
    const Cifras conInundacion = leer(lectura, n.access.toUtf8(), segundos, lectores);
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
