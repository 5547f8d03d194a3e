// Requests per second of verify, branch list and sign-in against the stand-in server on loopback,
// beside a bare QHttpServer answering a constant JSON. Both servers run on this process's main
// thread; the load comes from threads of its own on plain sockets (bench/carga_http.h), so neither
// figure is capped by the client. One keep-alive connection, then 32 at once.
//
//   bench_auth [--peticiones N] [--hilos-lectura N]   (-1: every request on the server's thread)
#include "carga_http.h"
#include "servidor_prueba.h"

#include <QCoreApplication>
#include <QHttpServer>
#include <QJsonDocument>
#include <QTcpServer>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int i = int(args.indexOf(QStringLiteral("--peticiones")));
    const int peticiones = i > 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : 4000;
    const int h = int(args.indexOf(QStringLiteral("--hilos-lectura")));
    Configuracion config;
    if (h > 0 && h + 1 < args.size())
        config.hilosLectura = args.at(h + 1).toInt();

    QHttpServer bare;
    bare.route(QStringLiteral("/constante"), [] { return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("n"), 1}}; });
    const quint16 puertoBare = bare.listen(QHostAddress::LocalHost, 0);

    ServidorPrueba srv(ServidorPrueba::Motor::SQLite, config);
    if (!srv.iniciado()) {
        std::printf("server did not start: %s\n", qPrintable(srv.error()));
        return 1;
    }
    ClienteHttp http(srv.url());
    const NegocioPrueba n = registrarNegocio(http, QStringLiteral("bench"));
    const quint16 puerto = srv.servidor().puerto();
    const QByteArray login = QJsonDocument(QJsonObject{{QStringLiteral("username"), n.username},
                                                       {QStringLiteral("password"), n.password}}).toJson(QJsonDocument::Compact);
    const QByteArray constante = carga::pedido("GET", QStringLiteral("/constante"));
    const QByteArray verify = carga::pedido("GET", QStringLiteral("/auth/verify"), n.access);
    const QByteArray sedes = carga::pedido("GET", QStringLiteral("/api/sedes/%1").arg(n.idNegocio), n.access);

    std::printf("requests per second on loopback; servers on this process's main thread, load from threads of its own\n");
    std::printf("%-34s %12s %10s %10s   %s\n", "", "requests/s", "median ms", "p95 ms", "ratio to bare");
    for (const int conexiones : {1, 32}) {
        const int porConexion = std::max(20, peticiones / conexiones);
        const carga::Resultado b = carga::medir(puertoBare, {constante}, conexiones, porConexion);
        const auto fila = [&](const char *que, const carga::Resultado &r) {
            std::printf("%-34s %12.0f %10.3f %10.3f   %.3f%s\n", que, r.porSegundo, r.medianaMs, r.p95Ms, r.porSegundo / b.porSegundo,
                        r.fallidas ? qPrintable(QStringLiteral("  (%1 not 200)").arg(r.fallidas)) : "");
        };
        std::printf("%d connection%s\n", conexiones, conexiones > 1 ? "s" : "");
        fila("  bare QHttpServer, constant JSON", b);
        fila("  GET /auth/verify", carga::medir(puerto, {verify}, conexiones, porConexion));
        fila("  GET /api/sedes/<id>", carga::medir(puerto, {sedes}, conexiones, porConexion));
    }
    const carga::Resultado l = carga::medir(puerto, {carga::pedido("POST", QStringLiteral("/auth/login"), {}, login)}, 4, 15);
    std::printf("POST /auth/login (Argon2id), 4 connections: %.1f per second, median %.1f ms\n", l.porSegundo, l.medianaMs);
    return 0;
}
