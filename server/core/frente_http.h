#pragma once
// The server's HTTP/1.1 front: accepting connections and reading requests with limits, then
// handing each complete request to the dispatcher and writing its answer.
//
// Why not QAbstractHttpServer's own connection handling: in Qt 6.4 it reads every request head and
// body whole, without any size or time limit, before the first line of our code sees them (and
// keeps a second copy of the body in the socket's read transaction); it offers no hook to refuse
// a body by its declared length, no header, body or idle timeouts, no cap on open connections,
// and it wants the answer written before the handler returns. Requests here are small JSON
// documents over Content-Length (the desktop client never sends chunked bodies), so the front
// speaks that subset itself on a QTcpServer:
//
//  - At most `maxConexiones` connections are open. When a new one arrives at the cap, the one
//    that has been waiting longest for a request (idle, or still sending its head) is closed to
//    make room, so a flood of idle or slow connections never keeps other clients out; when every
//    connection is busy (body or answer in progress) the newcomer gets a short 503 at once.
//  - A request's head must arrive within the header timeout and be at most `maxCabecera` bytes
//    (408 / 431); its body must arrive within the body timeout (408: a Content-Length that lies
//    does not hold the connection). A declared length above `maxCuerpo` (or the limit its route
//    declares: a file upload takes more) is refused with 413 before any byte of the body is read.
//    Only the declared bytes are ever read: what the client sends past the request in progress
//    stays in the kernel's socket buffer, so a connection never holds much more than one capped
//    body.
//  - Between requests a keep-alive connection may stay idle for the idle timeout.
//  - An answer is written whole before the next request on the connection is read (a client
//    that does not read its answers is cut after the body timeout).
//  - After an error answer the connection stops reading requests, discards what the client is
//    still sending for a moment (so the client can read the answer) and closes.
//
// The sockets are the system's own descriptors, watched by the event loop (QSocketNotifier): a
// request costs one read(2) of what has arrived and one send(2) of the whole answer, with no
// buffering layer in between and no event-loop turn of its own. The timeouts are deadlines kept
// per connection; its one timer is moved only when a deadline comes earlier than the timer is due
// (when it fires early it is set again for what is left), so a keep-alive connection serving
// request after request leaves the timer alone.
//
// Threads. The front lives on the server's thread: every socket is read and written there, and
// every request is handed to the dispatcher there. The dispatcher (ServidorOrvane::recibir) runs a
// GET that arrives alone, or whose route answers quickly, at once; other GETs that come together go
// to the reading threads (core/lectores.h), each with a read-only database connection of its own,
// where the request runs whole and its answer is serialised (`otraEspera` tells whether another
// connection has a request waiting). Anything else runs on the server's thread, on the one writing connection, so writes
// stay serialised as ever. Password hashing goes to the hashing threads (core/cola_claves.h) and the
// request runs again once the hash is there. Whatever thread produced the answer, its bytes come
// back here (SalidaHttp) and this thread writes them: a connection is never touched by two threads.
#include "core/http.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <functional>

class QSocketNotifier;
class QTimer;

struct LimitesHttp {
    int maxConexiones = 512;
    int maxCabecera = 32 * 1024;           // bytes of request line and headers
    qint64 maxCuerpo = 8 * 1024 * 1024;    // bytes of a body
    // The limit of a request's route when it declares its own (0: none), by method and path.
    std::function<qint64(const QString &metodo, const QString &ruta)> maxCuerpoDeRuta;
    int plazoCabeceraMs = 10'000;
    int plazoCuerpoMs = 30'000;
    int plazoInactivaMs = 30'000;
    // The clock the answers' Date tells, in seconds since the epoch (the system's when unset).
    std::function<qint64()> reloj;
};

// An answer ready to be written: its status and its JSON body, serialised on whichever thread
// ran the request (a Respuesta converts to one).
struct SalidaHttp {
    int status = 200;
    QByteArray cuerpo;
    SalidaHttp() = default;
    SalidaHttp(const Respuesta &r); // NOLINT: implicit on purpose
};

// What the front hands to the dispatcher: the request and how to answer it (now or later, once,
// on the front's thread).
using Responder = std::function<void(const SalidaHttp &)>;
using AtenderHttp = std::function<void(Solicitud &&, Responder)>;

class ConexionHttp;

class FrenteHttp : public QTcpServer {
    Q_OBJECT
public:
    FrenteHttp(LimitesHttp limites, AtenderHttp atender, QObject *parent = nullptr);
    ~FrenteHttp() override;

    const LimitesHttp &limites() const { return limites_; }
    int conexionesAbiertas() const { return int(conexiones_.size()); }
    // While a request is handed to the dispatcher: whether another connection has bytes of a
    // request waiting to be read or handled (one poll(2) over the others, none when it is alone).
    bool otraEspera() const;
    // Milliseconds on the front's monotonic clock.
    qint64 ahoraMs() const { return reloj_.elapsed(); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class ConexionHttp;
    void cerrada(ConexionHttp *c);
    bool desalojarUna();

    LimitesHttp limites_;
    AtenderHttp atender_;
    QList<ConexionHttp *> conexiones_;
    const ConexionHttp *entregando_ = nullptr; // the connection whose request the dispatcher has
    QElapsedTimer reloj_;
};

class ConexionHttp : public QObject {
    Q_OBJECT
public:
    ConexionHttp(FrenteHttp *frente, int descriptor);
    ~ConexionHttp() override;

    // Waiting for a request (idle or head in progress): a connection the front may close at the cap.
    bool desalojable() const { return fase_ == Fase::Inactiva || fase_ == Fase::Cabecera; }
    qint64 esperandoDesdeMs() const { return frente_ ? frente_->ahoraMs() - desdeMs_ : 0; }
    // Reading requests (idle, head or body in progress): its descriptor may hold the next one.
    bool leyendo() const { return fase_ == Fase::Inactiva || fase_ == Fase::Cabecera || fase_ == Fase::Cuerpo; }
    // A request read already and not handled yet (one pipelined after the last answer).
    bool conSolicitudLeida() const { return fase_ == Fase::Inactiva && !entrada_.isEmpty(); }
    int descriptor() const { return fd_; }
    void abortar();

private:
    enum class Fase { Inactiva, Cabecera, Cuerpo, Atendiendo, Escribiendo, Cerrando };

    void alLeer();
    bool recibir(qint64 maximo);
    void procesar();
    void procesarCabecera(qsizetype fin);
    void completar();
    void responder(const SalidaHttp &r, bool cerrarDespues);
    void enviar();
    void errorYCerrar(int status, const QString &mensaje);
    void vencido();
    void escrito();
    void entrarEn(Fase f, int plazoMs);
    void armar(qint64 ahora, qint64 ms);

    FrenteHttp *frente_;
    int fd_;
    QSocketNotifier *lectura_;
    QSocketNotifier *escritura_ = nullptr; // made when an answer does not go out at once
    QTimer *reloj_;
    qint64 desdeMs_ = 0;          // when the current phase began (the front's clock)
    qint64 plazoMs_ = 0;          // when the current phase times out (0: it does not)
    qint64 disparoMs_ = 0;        // when the timer is due (0: stopped)
    Fase fase_ = Fase::Inactiva;
    QByteArray entrada_;          // head bytes read so far, then the body
    qsizetype revisado_ = 0;      // head bytes already searched for its end
    qsizetype inicioCuerpo_ = 0;  // where the body starts in entrada_
    qint64 largoCuerpo_ = 0;
    QByteArray salida_;           // the answer being written
    qsizetype enviado_ = 0;       // bytes of it the kernel took
    bool mantener_ = true;        // keep-alive after this answer
    bool esHead_ = false;
    bool cerrarTrasEscribir_ = false;
    Solicitud solicitud_;
    QString ip_;
    const std::shared_ptr<MemoToken> memoToken_ = std::make_shared<MemoToken>();
};
