// Requests per second of sign-in, verify and branch list against the stand-in server on
// loopback, beside a bare QHttpServer answering a constant JSON. Both servers run in this
// process and are driven the same way (6 requests in flight), so the ratio is the figure.
#include "servidor_prueba.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHttpServer>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTextStream>
#include <functional>

namespace {
struct Carga {
    QByteArray metodo;
    QString ruta;
    QByteArray cuerpo;
    QByteArray token;
};

// Sends `total` requests keeping `enVuelo` in flight; returns requests per second.
double medir(const QString &base, const Carga &c, int total, int enVuelo = 6)
{
    QNetworkAccessManager red;
    int enviadas = 0, recibidas = 0, fallidas = 0;
    QElapsedTimer t;
    std::function<void()> enviar = [&] {
        QNetworkRequest req(QUrl(base + c.ruta));
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!c.token.isEmpty())
            req.setRawHeader("Authorization", "Bearer " + c.token);
        ++enviadas;
        QNetworkReply *r = red.sendCustomRequest(req, c.metodo, c.cuerpo);
        QObject::connect(r, &QNetworkReply::finished, [&, r] {
            if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                ++fallidas;
            r->deleteLater();
            ++recibidas;
            if (enviadas < total)
                enviar();
        });
    };
    t.start();
    for (int i = 0; i < enVuelo && i < total; ++i)
        enviar();
    while (recibidas < total)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double seg = t.nsecsElapsed() / 1e9;
    if (fallidas)
        QTextStream(stderr) << "  (" << fallidas << " requests did not answer 200)\n";
    return total / seg;
}
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    QHttpServer bare;
    bare.route(QStringLiteral("/constante"), [] { return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("n"), 1}}; });
    const quint16 puertoBare = bare.listen(QHostAddress::LocalHost, 0);
    const QString baseBare = QStringLiteral("http://127.0.0.1:%1").arg(puertoBare);

    ServidorPrueba srv;
    if (!srv.iniciado()) {
        out << "server did not start: " << srv.error() << Qt::endl;
        return 1;
    }
    ClienteHttp http(srv.url());
    const NegocioPrueba n = registrarNegocio(http, QStringLiteral("bench"));
    const QByteArray login = QJsonDocument(QJsonObject{{QStringLiteral("username"), n.username},
                                                       {QStringLiteral("password"), n.password}}).toJson(QJsonDocument::Compact);

    const double rBare = medir(baseBare, {"GET", QStringLiteral("/constante"), {}, {}}, 4000);
    const double rVerify = medir(srv.url(), {"GET", QStringLiteral("/auth/verify"), {}, n.access.toUtf8()}, 2000);
    const double rSedes = medir(srv.url(), {"GET", QStringLiteral("/api/sedes/%1").arg(n.idNegocio), {}, n.access.toUtf8()}, 2000);
    const double rLogin = medir(srv.url(), {"POST", QStringLiteral("/auth/login"), login, {}}, 60);

    out << "requests per second on loopback (one process, 6 in flight)\n";
    out << QStringLiteral("  bare QHttpServer, constant JSON : %1\n").arg(rBare, 9, 'f', 0);
    out << QStringLiteral("  GET /auth/verify                : %1   ratio to bare %2\n").arg(rVerify, 9, 'f', 0).arg(rVerify / rBare, 0, 'f', 3);
    out << QStringLiteral("  GET /api/sedes/<id>             : %1   ratio to bare %2\n").arg(rSedes, 9, 'f', 0).arg(rSedes / rBare, 0, 'f', 3);
    out << QStringLiteral("  POST /auth/login (Argon2id)     : %1   ratio to bare %2\n").arg(rLogin, 9, 'f', 1).arg(rLogin / rBare, 0, 'f', 4);
    return 0;
}
