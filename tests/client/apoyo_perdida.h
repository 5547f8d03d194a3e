#pragma once
// Lost answers: a relay in front of the stand-in server that passes every request on and, for the
// POSTs chosen, lets the server do the work but gives the client no answer (the first bytes of one,
// then a closed connection: the network layer does not send it again). The lost-answer walk of a
// creating screen:
//
//   RespuestaPerdida perdida(srv_->url(), "/api/compras/registro");   // the first answer is lost
//   ... press the screen's button: the error shows, the screen stays ...
//   ... press it again (or "Reintentar") ...
//   QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));   // two sends, one key
//   ... and the server holds one record ...
//
// The relay can also move the answers' Date, as a server whose clock is off would send it, and make
// the reads fail one way at a time (FalloLectura): a server error, no answer at all (the client's
// wait runs out), or an answer that is not JSON. The failure walk of a reading view:
//
//   RelevoQuePierde relevo(srv_->url());  relevo.falloLectura = FalloLectura::http500;
//   constantes::fijarDireccionServidor(relevo.url());
//   ... open the view: it shows the failure and "Reintentar", never its empty text ...
//   relevo.falloLectura = FalloLectura::ninguno;   ... press "Reintentar": it loads ...
#include "apoyo_pantallas.h"

#include "services/api_client.h"
#include "utils/constantes.h"

#include <QDateTime>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

// How the relay fails a read.
enum class FalloLectura {
    ninguno,        // passed on
    http500,        // 500 with a JSON error
    sinRespuesta,   // taken and never answered: the client's wait runs out
    jsonRoto,       // 200 whose body is cut JSON
};

class RelevoQuePierde : public QObject {
public:
    int perder = 0;          // answers of POST requests still to lose
    QByteArray ruta;         // when set, only POSTs to this path lose their answer
    qint64 adelantar = 0;    // seconds added to the Date of the answers passed on
    FalloLectura falloLectura = FalloLectura::ninguno;   // what every GET gets meanwhile
    int lecturasFallidas = 0;                           // GETs failed so far

    explicit RelevoQuePierde(const QUrl &destino) : destino_(destino)
    {
        servidor_.listen(QHostAddress::LocalHost, 0);
        connect(&servidor_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *c = servidor_.nextPendingConnection())
                enlazar(c);
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(servidor_.serverPort()); }

private:
    bool seElige(const QByteArray &datos) const
    {
        if (perder <= 0 || !datos.startsWith("POST "))
            return false;
        if (ruta.isEmpty())
            return true;
        const QByteArray resto = datos.mid(5);
        return resto.startsWith(ruta + ' ') || resto.startsWith(ruta + '?');
    }

    void enlazar(QTcpSocket *cliente)
    {
        auto *s = new QTcpSocket(cliente);
        auto pendiente = std::make_shared<QByteArray>();
        auto perderEsta = std::make_shared<bool>(false);
        s->connectToHost(destino_.host(), quint16(destino_.port()));
        connect(s, &QTcpSocket::connected, s, [s, pendiente] { s->write(*pendiente); pendiente->clear(); });
        connect(cliente, &QTcpSocket::readyRead, s, [this, s, cliente, pendiente, perderEsta] {
            const QByteArray datos = cliente->readAll();
            if (falloLectura != FalloLectura::ninguno && datos.startsWith("GET ")) {
                ++lecturasFallidas;
                fallarLectura(cliente);
                return;
            }
            if (seElige(datos)) {
                --perder;
                *perderEsta = true;
            }
            if (s->state() == QAbstractSocket::ConnectedState)
                s->write(datos);
            else
                pendiente->append(datos);
        });
        connect(s, &QTcpSocket::readyRead, cliente, [this, s, cliente, perderEsta] {
            const QByteArray datos = s->readAll();
            if (!*perderEsta) {
                cliente->write(conFecha(datos));
                return;
            }
            // The head of an answer and the start of its body, then the connection closes: the
            // answer is lost (with bytes received, the network layer does not send it again).
            cliente->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n{\"succ");
            cliente->disconnectFromHost();
            s->abort();
        });
        connect(cliente, &QTcpSocket::disconnected, cliente, &QObject::deleteLater);
    }

    // A read's failure of the kind chosen; the server never sees the request.
    void fallarLectura(QTcpSocket *cliente) const
    {
        const auto responder = [cliente](const QByteArray &estado, const QByteArray &cuerpo) {
            cliente->write("HTTP/1.1 " + estado + "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
                           + QByteArray::number(cuerpo.size()) + "\r\n\r\n" + cuerpo);
        };
        switch (falloLectura) {
        case FalloLectura::http500:
            responder("500 Internal Server Error", R"({"error":"Error interno del servidor"})");
            break;
        case FalloLectura::jsonRoto:
            responder("200 OK", R"({"items":[{"id":1,"nombre":)");
            break;
        case FalloLectura::sinRespuesta:
        case FalloLectura::ninguno:
            break;
        }
    }

    // The answer's head comes in one piece: its Date, moved.
    QByteArray conFecha(QByteArray datos) const
    {
        const qsizetype i = datos.indexOf("\r\nDate: ");
        const qsizetype fin = i < 0 ? -1 : datos.indexOf("\r\n", i + 2);
        if (adelantar == 0 || fin < 0)
            return datos;
        const std::optional<QDateTime> d = ApiClient::leerFechaHttp(datos.mid(i + 8, fin - i - 8));
        if (!d)
            return datos;
        const QByteArray movida = QLocale::c().toString(d->addSecs(adelantar), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
        return datos.replace(i + 8, fin - i - 8, movida);
    }

    QUrl destino_;
    QTcpServer servidor_;
};

// A toast tells of the connection's failure or of an answer cut short, in any of the program's
// wordings.
inline bool hayErrorDeConexion()
{
    return hayToastQue([](const QString &t) {
        return t.startsWith(QStringLiteral("Error de conexión")) || t.startsWith(QStringLiteral("No se pudo conectar"))
               || t.startsWith(QStringLiteral("Respuesta inesperada del servidor"));
    });
}

// The program talks to the server through a relay that loses the answer of the first POST to
// `ruta` (a path), and records what it sends; the server's own address comes
// back when it ends.
class RespuestaPerdida {
public:
    RespuestaPerdida(const QString &servidor, const QByteArray &ruta) : servidor_(servidor), ruta_(ruta), relevo_(QUrl(servidor))
    {
        relevo_.ruta = ruta;
        relevo_.perder = 1;
        constantes::fijarDireccionServidor(relevo_.url());
    }
    ~RespuestaPerdida() { constantes::fijarDireccionServidor(servidor_); }
    RespuestaPerdida(const RespuestaPerdida &) = delete;
    RespuestaPerdida &operator=(const RespuestaPerdida &) = delete;

    // How many POSTs to the route went out.
    int envios() const { return red_.contar(post()); }
    // Whether the answer to lose was lost already.
    bool perdida() const { return relevo_.perder == 0; }
    // The keys of the POSTs to the route, in order.
    QStringList claves() const
    {
        QStringList c = red_.claves(post());
        c.removeDuplicates();
        return c;
    }
    // The lost send and its retry went out with one same key (and no third one).
    bool mismaClave() const { return envios() == 2 && claves().size() == 1 && !claves().first().isEmpty(); }
    QString detalle() const { return red_.peticiones().join(QLatin1Char('|')) + QStringLiteral(" · claves: ") + claves().join(QLatin1Char(',')); }

private:
    QString post() const { return QStringLiteral("POST ") + QString::fromLatin1(ruta_); }

    QString servidor_;
    QByteArray ruta_;
    RelevoQuePierde relevo_;
    RegistroPeticiones red_;
};
