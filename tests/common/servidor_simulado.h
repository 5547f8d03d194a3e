/*
 * Parses raw HTTP/1.1 requests arriving on loopback connections, records each one in a shared list
 * and hands it to the current handler together with a one-shot reply function. Bytes from each
 * socket pile up in a per-connection buffer, and procesar cuts out as many complete requests
 * (headers plus a Content-Length body) as the buffer holds, so requests split across reads or sent
 * back to back both work. The reply writes the status, type, length, the extra headers from
 * setCabeceras and keep-alive. Without a handler, each request gets a 200 with an empty JSON
 * object.
 */
#pragma once
// A tiny scripted HTTP/1.1 server on a free loopback port, for client tests that need answers
// the real server never gives on demand (a 401 to three requests at once, a 422 refresh, a body
// that is not JSON). It records every request; a handler decides each answer and may hold it
// back and give it later.
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

struct PeticionSimulada {
    QByteArray metodo;
    QByteArray ruta;                                   // path and query
    QList<QPair<QByteArray, QByteArray>> cabeceras;    // names in lower case
    QByteArray cuerpo;

    // Stored names are lower-cased when parsed, so the asked name is lower-cased too:
    // "Idempotency-Key" and "idempotency-key" both match.
    bool tiene(const QByteArray &nombre) const
    {
        for (const auto &c : cabeceras) {
            if (c.first == nombre.toLower())
                return true;
        }
        return false;
    }
    // Returns the first matching header's value; it is empty both when the header is absent and
    // when it is present with an empty value, which only tiene tells apart.
    QByteArray cabecera(const QByteArray &nombre) const
    {
        for (const auto &c : cabeceras) {
            if (c.first == nombre.toLower())
                return c.second;
        }
        return {};
    }
};

// These defaults are what a request gets when no handler is set: 200, body "{}", JSON type.
struct RespuestaSimulada {
    int status = 200;
    QByteArray cuerpo = "{}";
    QByteArray contentType = "application/json; charset=utf-8";
};

class ServidorSimulado {
public:
    using Contestar = std::function<void(const RespuestaSimulada &)>;
    // Answers a request now or later through `contestar` (exactly once).
    using Manejador = std::function<void(const PeticionSimulada &, Contestar contestar)>;

    ServidorSimulado()
    {
        // Port 0 lets the system choose a free port, which url reads back through serverPort.
        servidor_.listen(QHostAddress::LocalHost, 0);
        // One newConnection signal may stand for several sockets, so the loop drains every pending
        // one.
        QObject::connect(&servidor_, &QTcpServer::newConnection, &servidor_, [this] {
            while (QTcpSocket *s = servidor_.nextPendingConnection())
                atender(s);
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(servidor_.serverPort()); }
    void manejar(Manejador m) { manejador_ = std::move(m); }
    // A handler that answers at once.
    void responder(std::function<RespuestaSimulada(const PeticionSimulada &)> f)
    {
        manejador_ = [f](const PeticionSimulada &p, Contestar c) { c(f(p)); };
    }

    const QList<PeticionSimulada> &peticiones() const { return *peticiones_; }
    int contar(const QByteArray &metodo, const QByteArray &ruta) const
    {
        int n = 0;
        for (const auto &p : *peticiones_)
            n += (p.metodo == metodo && p.ruta == ruta) ? 1 : 0;
        return n;
    }
    // The Idempotency-Key of each request of `metodo`, in the order they came.
    QList<QByteArray> claves(const QByteArray &metodo = "POST") const
    {
        QList<QByteArray> k;
        for (const auto &p : *peticiones_)
            if (p.metodo == metodo)
                k << p.cabecera("idempotency-key");
        return k;
    }
    QList<PeticionSimulada> de(const QByteArray &metodo, const QByteArray &ruta) const
    {
        QList<PeticionSimulada> out;
        for (const auto &p : *peticiones_) {
            if (p.metodo == metodo && p.ruta == ruta)
                out.append(p);
        }
        return out;
    }
    // Clears only the recorded requests; the handler and the extra headers stay in place.
    void olvidar() { peticiones_->clear(); }
    // Headers that every answer carries from now on, besides its own.
    void setCabeceras(QList<QPair<QByteArray, QByteArray>> cabeceras) { *cabeceras_ = std::move(cabeceras); }

    static RespuestaSimulada json(int status, const QByteArray &cuerpo) { return {status, cuerpo, "application/json; charset=utf-8"}; }

private:
    struct Conexion {
        QByteArray buffer;
    };

    void atender(QTcpSocket *s)
    {
        // Each socket gets its own buffer, kept alive by the readyRead lambda that captures it.
        auto conexion = std::make_shared<Conexion>();
        // The socket deletes itself on disconnect; the QPointer in contestar then turns a late
        // reply into a no-op.
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, conexion] {
            conexion->buffer += s->readAll();
            procesar(s, *conexion);
        });
    }

    void procesar(QTcpSocket *s, Conexion &c)
    {
        for (;;) {
            const qsizetype fin = c.buffer.indexOf("\r\n\r\n");
            if (fin < 0)
                return;
            // Lines split on '\n' keep a trailing '\r', which the trimmed calls below remove.
            const QList<QByteArray> lineas = c.buffer.left(fin).split('\n');
            PeticionSimulada p;
            // A request line "POST /api/x?a=1 HTTP/1.1" gives metodo "POST" and ruta "/api/x?a=1".
            const QList<QByteArray> primera = lineas.value(0).trimmed().split(' ');
            p.metodo = primera.value(0);
            p.ruta = primera.value(1);
            qsizetype largo = 0;
            for (qsizetype i = 1; i < lineas.size(); ++i) {
                const QByteArray l = lineas[i].trimmed();
                const qsizetype dos = l.indexOf(':');
                if (dos <= 0)
                    continue;
                const QByteArray nombre = l.left(dos).trimmed().toLower();
                const QByteArray valor = l.mid(dos + 1).trimmed();
                p.cabeceras.append({nombre, valor});
                // Only Content-Length sets the body size; a request without it has an empty body.
                if (nombre == "content-length")
                    largo = valor.toLongLong();
            }
            // With headers ending at fin = 100 and largo = 20, the request needs 124 bytes; until
            // then it waits for the next readyRead, which parses the headers again.
            if (c.buffer.size() < fin + 4 + largo)
                return;
            p.cuerpo = c.buffer.mid(fin + 4, largo);
            // Dropping the consumed bytes lets the loop go on to the next request already in the
            // buffer.
            c.buffer.remove(0, fin + 4 + largo);
            peticiones_->append(p);
            QPointer<QTcpSocket> destino(s);
            // The flag is shared by every copy of contestar, so only the first call writes, even
            // if the handler copies it.
            auto usado = std::make_shared<bool>(false);
            // Capturing the shared header list means headers set after a request arrived still go
            // out with a reply that the handler gives later.
            Contestar contestar = [destino, usado, extra = cabeceras_](const RespuestaSimulada &r) {
                if (*usado || !destino)
                    return;
                *usado = true;
                // The reason phrase is always "X"; only the number carries meaning.
                QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\n";
                out += "Content-Type: " + r.contentType + "\r\n";
                out += "Content-Length: " + QByteArray::number(r.cuerpo.size()) + "\r\n";
                for (const auto &[nombre, valor] : *extra)
                    out += nombre + ": " + valor + "\r\n";
                out += "Connection: keep-alive\r\n\r\n";
                out += r.cuerpo;
                destino->write(out);
            };
            if (manejador_)
                manejador_(p, contestar);
            else
                contestar({});
        }
    }

    QTcpServer servidor_;
    Manejador manejador_;
    std::shared_ptr<QList<PeticionSimulada>> peticiones_ = std::make_shared<QList<PeticionSimulada>>();
    std::shared_ptr<QList<QPair<QByteArray, QByteArray>>> cabeceras_ = std::make_shared<QList<QPair<QByteArray, QByteArray>>>();
};
