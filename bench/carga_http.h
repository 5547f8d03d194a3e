#pragma once
// The load client of the benchmarks: HTTP/1.1 keep-alive connections on plain sockets (each
// waiting for its answers asleep in recv, or polling: see Espera), each driven by a thread of its
// own, so the server under test (in this process or another) shares nothing with its client but
// the machine, and a server as fast as a bare QHttpServer is not capped by the client. The calling
// thread keeps running its event loop meanwhile, so a server living on it goes on serving.
//
//   const QByteArray pedido = carga::pedido("GET", "/auth/verify", token);
//   const carga::Resultado r = carga::medir(puerto, {pedido}, 1, 5000);   // 1 connection, 5000 requests
//   carga::medir(puerto, {pedido}, 1, 5000, carga::Espera::sondeando);    // the same, the client polling
//   r.porSegundo, r.medianaMs, r.p95Ms
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QString>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace carga {

// A request as it goes on the wire (keep-alive; a body as JSON).
inline QByteArray pedido(const QByteArray &metodo, const QString &ruta, const QString &token = {}, const QByteArray &cuerpo = {})
{
    QByteArray p = metodo + ' ' + ruta.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n";
    if (!token.isEmpty())
        p += "Authorization: Bearer " + token.toUtf8() + "\r\n";
    if (!cuerpo.isEmpty() || metodo != "GET")
        p += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(cuerpo.size()) + "\r\n";
    return p + "\r\n" + cuerpo;
}

// How a connection waits for each answer: asleep in recv(2), as a real client does, or polling its
// socket with non-blocking reads, which keeps its core awake and so leaves out the wake-up of an
// idle core that a sleeping client pays when the answer arrives (the figure without that cost; it
// takes a whole core per connection).
enum class Espera { dormida, sondeando };

struct Resultado {
    double porSegundo = 0;
    double medianaMs = 0;
    double p95Ms = 0;
    int fallidas = 0;   // not answered 200, or the connection failed
};

namespace detalle {
inline double percentil(std::vector<double> &v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5)));
}

// One recv(2) of what has arrived: asleep until something does, or polling until it does.
inline ssize_t recibir(int fd, char *trozo, size_t largo, Espera espera)
{
    if (espera == Espera::dormida)
        return ::recv(fd, trozo, largo, 0);
    for (;;) {
        const ssize_t n = ::recv(fd, trozo, largo, MSG_DONTWAIT);
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return n;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

// One answer read whole from the socket: its status, or 0 when the connection failed.
inline int leerRespuesta(int fd, QByteArray &buffer, Espera espera = Espera::dormida)
{
    char trozo[65536];
    qsizetype fin = -1;
    while ((fin = buffer.indexOf("\r\n\r\n")) < 0) {
        const ssize_t n = recibir(fd, trozo, sizeof trozo, espera);
        if (n <= 0)
            return 0;
        buffer.append(trozo, n);
    }
    const QByteArray cabecera = buffer.left(fin).toLower();
    const int status = buffer.mid(9, 3).toInt();
    qsizetype largo = 0;
    const qsizetype cl = cabecera.indexOf("content-length:");
    if (cl >= 0)
        largo = cabecera.mid(cl + 15, cabecera.indexOf('\r', cl) - cl - 15).trimmed().toLongLong();
    const qsizetype total = fin + 4 + largo;
    while (buffer.size() < total) {
        const ssize_t n = recibir(fd, trozo, sizeof trozo, espera);
        if (n <= 0)
            return 0;
        buffer.append(trozo, n);
    }
    buffer.remove(0, total);
    return status;
}

inline int conectar(quint16 puerto)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(puerto);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    const int uno = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
    return fd;
}
}

// Sends `porConexion` requests on each of `conexiones` connections at once (each one waits for
// its answer before the next; the requests are taken in turn from `pedidos`), after one warm-up
// request per connection. Requests per second over the whole run, and the latency of each.
inline Resultado medir(quint16 puerto, const QList<QByteArray> &pedidos, int conexiones, int porConexion,
                       Espera espera = Espera::dormida)
{
    std::vector<std::vector<double>> latencias(static_cast<size_t>(conexiones));
    std::atomic<int> fallidas = 0, listas = 0, terminadas = 0;
    std::atomic<bool> empezar = false;
    QEventLoop preparadas, acabadas;
    std::vector<std::thread> hilos;
    for (int c = 0; c < conexiones; ++c) {
        hilos.emplace_back([&, c] {
            const int fd = detalle::conectar(puerto);
            QByteArray buffer;
            if (fd >= 0) {
                const QByteArray &primero = pedidos.at(c % pedidos.size());
                if (::send(fd, primero.constData(), size_t(primero.size()), MSG_NOSIGNAL) < 0 || detalle::leerRespuesta(fd, buffer) == 0)
                    fallidas += porConexion;
            }
            if (++listas == conexiones)
                QMetaObject::invokeMethod(&preparadas, &QEventLoop::quit, Qt::QueuedConnection);
            while (!empezar)
                std::this_thread::yield();
            for (int i = 0; fd >= 0 && i < porConexion; ++i) {
                const QByteArray &p = pedidos.at((c + i) % pedidos.size());
                QElapsedTimer t;
                t.start();
                if (::send(fd, p.constData(), size_t(p.size()), MSG_NOSIGNAL) < 0) {
                    fallidas += porConexion - i;
                    break;
                }
                const int status = detalle::leerRespuesta(fd, buffer, espera);
                latencias[size_t(c)].push_back(double(t.nsecsElapsed()) / 1e6);
                if (status != 200)
                    ++fallidas;
                if (status == 0) {
                    fallidas += porConexion - i - 1;
                    break;
                }
            }
            if (fd >= 0)
                ::close(fd);
            if (++terminadas == conexiones)
                QMetaObject::invokeMethod(&acabadas, &QEventLoop::quit, Qt::QueuedConnection);
        });
    }
    // The event loop runs meanwhile: a server of this process keeps serving.
    preparadas.exec();
    QElapsedTimer total;
    total.start();
    empezar = true;
    acabadas.exec();
    const double segundos = double(total.nsecsElapsed()) / 1e9;
    for (std::thread &h : hilos)
        h.join();
    std::vector<double> todas;
    for (const auto &l : latencias)
        todas.insert(todas.end(), l.begin(), l.end());
    Resultado r;
    r.porSegundo = double(todas.size()) / segundos;
    r.medianaMs = detalle::percentil(todas, 0.5);
    r.p95Ms = detalle::percentil(todas, 0.95);
    r.fallidas = fallidas;
    return r;
}
}
