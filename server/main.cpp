#include "core/configuracion.h"
#include "core/servidor.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int gSenal[2];
void alRecibir(int) { char c = 1; (void)::write(gSenal[0], &c, 1); }
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("orvane-server"));
    QString error;
    const Configuracion config = Configuracion::desdeEntorno(app.arguments(), &error);
    if (!error.isEmpty()) {
        QTextStream(stderr) << error << '\n';
        return 2;
    }
    ServidorOrvane servidor(config);
    const quint16 puerto = servidor.iniciar(&error);
    if (puerto == 0) {
        QTextStream(stderr) << "orvane-server: " << error << '\n';
        return 1;
    }
    // Clean stop on SIGTERM/SIGINT: the event loop ends and the database closes.
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, gSenal);
    QSocketNotifier notificador(gSenal[1], QSocketNotifier::Read);
    QObject::connect(&notificador, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    std::signal(SIGTERM, alRecibir);
    std::signal(SIGINT, alRecibir);

    QString host = config.host.toString();
    if (config.host.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QTextStream(stdout) << "listening on http://" << host << ':' << puerto << Qt::endl;
    return app.exec();
}
