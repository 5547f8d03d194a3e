#include "core/frente_http.h"
#include "core/json_salida.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QTimer>
#include <QUrlQuery>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
// How long a refused or failed connection keeps discarding what the client still sends, so that
// the client reads the answer instead of a reset.
constexpr int kEsperaCierreMs = 2000;
// The most one read(2) takes: of a head (heads are small; a large one takes a few turns), and of
// a body.
constexpr qint64 kTrozoCabecera = 8 * 1024;
constexpr qint64 kTrozoCuerpo = 64 * 1024;

// A failure that only means "not now" on a non-blocking descriptor.
bool sinDatosAun() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

// The answer's Date (an HTTP date, "Tue, 15 Dec 2026 11:09:55 GMT") of the instant `ahora`,
// written once a second per thread; clients measure their clock against it.
const QByteArray &fechaHttp(time_t ahora)
{
    static constexpr const char *kDias[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char *kMeses[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    thread_local time_t segundo = -1;
    thread_local QByteArray texto;
    if (ahora != segundo) {
        segundo = ahora;
        struct tm t {};
        gmtime_r(&ahora, &t);
        char b[64];
        std::snprintf(b, sizeof b, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDias[t.tm_wday], t.tm_mday, kMeses[t.tm_mon], t.tm_year + 1900,
                      t.tm_hour, t.tm_min, t.tm_sec);
        texto = QByteArray(b);
    }
    return texto;
}

const char *razon(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 422: return "Unprocessable Content";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return status < 400 ? "OK" : "Error";
    }
}


const QString kOcupado = QStringLiteral("El servidor está ocupado. Inténtalo de nuevo en unos segundos");

// A byte that may stand in a header name or a method (an HTTP token).
constexpr bool esDeToken(unsigned char ch)
{
    if ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))
        return true;
    for (const char *p = "!#$%&'*+-.^_`|~"; *p; ++p)
        if (static_cast<unsigned char>(*p) == ch)
            return true;
    return false;
}
constexpr auto kDeToken = [] {
    std::array<bool, 256> t{};
    for (int ch = 0; ch < 256; ++ch)
        t[size_t(ch)] = esDeToken(static_cast<unsigned char>(ch));
    return t;
}();

bool esToken(QByteArrayView t)
{
    if (t.isEmpty())
        return false;
    for (char ch : t)
        if (!kDeToken[static_cast<unsigned char>(ch)])
            return false;
    return true;
}

// Plain ASCII without escapes or U+0000: its text is itself (most paths and queries).
bool esAsciiLlano(QByteArrayView b)
{
    for (char ch : b)
        if (ch == '%' || ch == '\0' || static_cast<unsigned char>(ch) >= 0x80)
            return false;
    return true;
}

// Percent-decoded text of the request line: valid UTF-8 without U+0000, or nothing.
std::optional<QString> decodificar(QByteArrayView crudo)
{
    if (esAsciiLlano(crudo))
        return QString::fromLatin1(crudo);
    const QByteArray bytes = QByteArray::fromPercentEncoding(crudo.toByteArray());
    if (bytes.contains('\0'))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString t = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return t;
}

// The method as text; the usual ones shared, not built per request.
QString metodoDe(QByteArrayView m)
{
    static const QString kMetodos[] = {QStringLiteral("GET"), QStringLiteral("POST"), QStringLiteral("PUT"), QStringLiteral("PATCH"),
                                       QStringLiteral("DELETE"), QStringLiteral("HEAD")};
    for (const QString &k : kMetodos)
        if (QLatin1String(m.data(), m.size()) == k)
            return k;
    return QString::fromLatin1(m);
}

// A header's name in lower case; the names clients send with every request are shared, not
// made anew per request.
QByteArray nombreCabecera(QByteArrayView n)
{
    static const QByteArray kComunes[] = {QByteArrayLiteral("host"), QByteArrayLiteral("connection"), QByteArrayLiteral("authorization"),
                                          QByteArrayLiteral("content-type"), QByteArrayLiteral("content-length"),
                                          QByteArrayLiteral("user-agent"), QByteArrayLiteral("accept"), QByteArrayLiteral("accept-encoding"),
                                          QByteArrayLiteral("accept-language"), QByteArrayLiteral("idempotency-key")};
    for (const QByteArray &k : kComunes)
        if (qstrnicmp(n.data(), n.size(), k.constData(), k.size()) == 0)
            return k;
    return n.toByteArray().toLower();
}

// Where the head ends (just after its blank line: the first CRLF CRLF or LF LF that starts at
// `desde` or later), or -1. Line ends are found with memchr, the blank line checked at each.
qsizetype finCabecera(const QByteArray &b, qsizetype desde)
{
    const char *const inicio = b.constData(), *const fin = inicio + b.size();
    for (const char *nl = inicio + desde; nl < fin; ++nl) {
        nl = static_cast<const char *>(std::memchr(nl, '\n', size_t(fin - nl)));
        if (!nl)
            return -1;
        if (nl + 1 < fin && nl[1] == '\n')
            return nl + 2 - inicio;
        if (nl - 1 >= inicio + desde && nl[-1] == '\r' && nl + 2 < fin && nl[1] == '\r' && nl[2] == '\n')
            return nl + 3 - inicio;
    }
    return -1;
}
}

SalidaHttp::SalidaHttp(const Respuesta &r)
    : status(r.status), cuerpo(r.serializado())
{
}

// ---- FrenteHttp -----------------------------------------------------------------------------

FrenteHttp::FrenteHttp(LimitesHttp limites, AtenderHttp atender, QObject *parent)
    : QTcpServer(parent), limites_(limites), atender_(std::move(atender))
{
    reloj_.start();
    // Every open connection is a descriptor: stay well under the process's limit, so the server
    // can always accept (and close) the connections beyond the cap instead of failing to accept.
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY)
        limites_.maxConexiones = std::clamp<int>(limites_.maxConexiones, 1, std::max<int>(16, int(lim.rlim_cur) - 128));
    limites_.maxConexiones = std::max(1, limites_.maxConexiones);
    setListenBacklogSize(511);
    // Out of descriptors anyway (other files of the process): make room and try again shortly
    // instead of leaving the listening socket paused.
    connect(this, &QTcpServer::acceptError, this, [this] {
        desalojarUna();
        QTimer::singleShot(100, this, [this] { resumeAccepting(); });
    });
}

FrenteHttp::~FrenteHttp()
{
    const QList<ConexionHttp *> abiertas = std::exchange(conexiones_, {});
    qDeleteAll(abiertas);
}

void FrenteHttp::incomingConnection(qintptr descriptor)
{
    const int fd = int(descriptor);
    if (conexiones_.size() >= limites_.maxConexiones && !desalojarUna()) {
        // Every connection is busy: a short answer straight on the descriptor, nothing kept.
        const QByteArray cuerpo = json_salida::compacto(cuerpoError(kOcupado));
        const QByteArray r = "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json; charset=utf-8\r\n"
                             "Retry-After: 1\r\nConnection: close\r\nContent-Length: "
                             + QByteArray::number(cuerpo.size()) + "\r\n\r\n" + cuerpo;
        (void)::send(fd, r.constData(), size_t(r.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(fd);
        return;
    }
    const int banderas = ::fcntl(fd, F_GETFL);
    if (banderas < 0 || ::fcntl(fd, F_SETFL, banderas | O_NONBLOCK) < 0) {
        ::close(fd);
        return;
    }
    const int uno = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &uno, sizeof uno);
    conexiones_.append(new ConexionHttp(this, fd));
}

bool FrenteHttp::desalojarUna()
{
    ConexionHttp *masVieja = nullptr;
    for (ConexionHttp *c : std::as_const(conexiones_))
        if (c->desalojable() && (!masVieja || c->esperandoDesdeMs() > masVieja->esperandoDesdeMs()))
            masVieja = c;
    if (!masVieja)
        return false;
    masVieja->abortar();
    return true;
}

void FrenteHttp::cerrada(ConexionHttp *c)
{
    conexiones_.removeOne(c);
}

bool FrenteHttp::otraEspera() const
{
    std::vector<pollfd> otras;
    for (const ConexionHttp *c : conexiones_) {
        if (c == entregando_ || !c->leyendo())
            continue;
        // A request read already and not handled yet, or bytes in the kernel.
        if (c->conSolicitudLeida())
            return true;
        otras.push_back({c->descriptor(), POLLIN, 0});
    }
    return !otras.empty() && ::poll(otras.data(), nfds_t(otras.size()), 0) > 0;
}

// ---- ConexionHttp ---------------------------------------------------------------------------

ConexionHttp::ConexionHttp(FrenteHttp *frente, int descriptor)
    : QObject(frente), frente_(frente), fd_(descriptor), lectura_(new QSocketNotifier(descriptor, QSocketNotifier::Read, this)),
      reloj_(new QTimer(this))
{
    sockaddr_storage dir{};
    socklen_t largo = sizeof dir;
    if (::getpeername(fd_, reinterpret_cast<sockaddr *>(&dir), &largo) == 0) {
        const QHostAddress a(reinterpret_cast<const sockaddr *>(&dir));
        bool v4 = false;
        const quint32 ipv4 = a.toIPv4Address(&v4);
        ip_ = v4 ? QHostAddress(ipv4).toString() : a.toString();
    }
    reloj_->setSingleShot(true);
    connect(reloj_, &QTimer::timeout, this, &ConexionHttp::vencido);
    connect(lectura_, &QSocketNotifier::activated, this, &ConexionHttp::alLeer);
    entrarEn(Fase::Inactiva, frente_->limites().plazoInactivaMs);
}

ConexionHttp::~ConexionHttp()
{
    lectura_->setEnabled(false);
    if (escritura_)
        escritura_->setEnabled(false);
    if (fd_ >= 0)
        ::close(fd_);
}

void ConexionHttp::abortar()
{
    if (!frente_)
        return;
    FrenteHttp *f = std::exchange(frente_, nullptr);
    f->cerrada(this);
    reloj_->stop();
    // The notifiers stop watching before the descriptor goes (they go with this object).
    lectura_->setEnabled(false);
    if (escritura_)
        escritura_->setEnabled(false);
    ::close(std::exchange(fd_, -1));
    deleteLater();
}

void ConexionHttp::entrarEn(Fase f, int plazoMs)
{
    const qint64 ahora = frente_->ahoraMs();
    fase_ = f;
    desdeMs_ = ahora;
    plazoMs_ = plazoMs > 0 ? ahora + plazoMs : 0;
    // The timer moves only for a deadline earlier than it is due; one due earlier fires, finds
    // the deadline still ahead and is set again for what is left (vencido).
    if (plazoMs_ && (!disparoMs_ || disparoMs_ > plazoMs_))
        armar(ahora, plazoMs);
    // Reading again (it stops while an answer is pending and the client sends more).
    if ((f == Fase::Inactiva || f == Fase::Cerrando) && !lectura_->isEnabled())
        lectura_->setEnabled(true);
}

void ConexionHttp::armar(qint64 ahora, qint64 ms)
{
    disparoMs_ = ahora + ms;
    reloj_->start(int(ms));
}

bool ConexionHttp::recibir(qint64 maximo)
{
    // One read(2) straight into the buffer, of at most what the request in progress still needs.
    if (maximo <= 0)
        return true;
    const qsizetype antes = entrada_.size();
    const qint64 pedir = std::min(maximo, fase_ == Fase::Cuerpo ? kTrozoCuerpo : kTrozoCabecera);
    entrada_.resize(antes + pedir);
    const ssize_t n = ::read(fd_, entrada_.data() + antes, size_t(pedir));
    entrada_.resize(antes + std::max<qsizetype>(0, n));
    if (n > 0)
        return true;
    if (n < 0 && sinDatosAun())
        return false;
    abortar(); // closed by the client, or failed
    return false;
}

void ConexionHttp::alLeer()
{
    if (!frente_)
        return;
    const LimitesHttp &lim = frente_->limites();
    switch (fase_) {
    case Fase::Inactiva:
    case Fase::Cabecera:
        if (recibir(qint64(lim.maxCabecera) + 1 - entrada_.size()))
            procesar();
        return;
    case Fase::Cuerpo:
        if (recibir(inicioCuerpo_ + largoCuerpo_ - entrada_.size()))
            procesar();
        return;
    case Fase::Cerrando: {
        char descarte[4096];
        const ssize_t n = ::read(fd_, descarte, sizeof descarte);
        if (n == 0 || (n < 0 && !sinDatosAun()))
            abortar();
        return;
    }
    case Fase::Atendiendo:
    case Fase::Escribiendo: {
        // The next request waits in the kernel until this answer is out; a client that closes
        // meanwhile ends the connection.
        char c;
        const ssize_t n = ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n == 0 || (n < 0 && !sinDatosAun()))
            return abortar();
        lectura_->setEnabled(false);
        return;
    }
    }
}

void ConexionHttp::procesar()
{
    if (!frente_)
        return;
    const LimitesHttp &lim = frente_->limites();
    switch (fase_) {
    case Fase::Inactiva:
        if (entrada_.isEmpty())
            return;
        entrarEn(Fase::Cabecera, lim.plazoCabeceraMs);
        [[fallthrough]];
    case Fase::Cabecera: {
        // Blank lines before a request are allowed (some clients send one after a body).
        qsizetype blancos = 0;
        while (blancos < entrada_.size() && (entrada_.at(blancos) == '\r' || entrada_.at(blancos) == '\n'))
            ++blancos;
        entrada_.remove(0, blancos);
        const qsizetype fin = finCabecera(entrada_, std::max<qsizetype>(0, revisado_ - blancos - 3));
        revisado_ = entrada_.size();
        if (fin < 0 || fin > lim.maxCabecera) {
            if (entrada_.size() > lim.maxCabecera)
                errorYCerrar(431, QStringLiteral("Los encabezados de la solicitud son demasiado grandes"));
            return;
        }
        procesarCabecera(fin);
        return;
    }
    case Fase::Cuerpo:
        if (entrada_.size() >= inicioCuerpo_ + largoCuerpo_)
            completar();
        return;
    case Fase::Cerrando:
    case Fase::Atendiendo:
    case Fase::Escribiendo:
        return;
    }
}
void ConexionHttp::procesarCabecera(qsizetype fin)
{
    // The head is read in place, a line at a time (LF or CRLF), without copies of its lines.
    const QByteArrayView cabeza(entrada_.constData(), fin);
    qsizetype pos = 0;
    const auto linea = [&] {
        const qsizetype nl = cabeza.indexOf('\n', pos);
        const qsizetype hasta = nl < 0 ? cabeza.size() : nl;
        QByteArrayView l = cabeza.sliced(pos, hasta - pos);
        pos = nl < 0 ? cabeza.size() : nl + 1;
        if (l.endsWith('\r'))
            l.chop(1);
        return l;
    };
    // "METHOD TARGET VERSION", one space apart.
    const QByteArrayView inicio = linea();
    const qsizetype a = inicio.indexOf(' ');
    const qsizetype b = a < 0 ? -1 : inicio.indexOf(' ', a + 1);
    const QString invalida = QStringLiteral("La solicitud no es válida");
    if (b < 0 || inicio.indexOf(' ', b + 1) >= 0)
        return errorYCerrar(400, invalida);
    const QByteArrayView metodo = inicio.first(a), destino = inicio.sliced(a + 1, b - a - 1), version = inicio.sliced(b + 1);
    if (!esToken(metodo) || !destino.startsWith('/') || (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return errorYCerrar(400, invalida);
    const bool http11 = version == "HTTP/1.1";

    solicitud_ = Solicitud();
    solicitud_.metodo = metodoDe(metodo);
    solicitud_.ipRemota = ip_;
    solicitud_.memoToken = memoToken_;
    const qsizetype q = destino.indexOf('?');
    const auto ruta = decodificar(q < 0 ? destino : destino.first(q));
    const QByteArrayView consulta = q < 0 ? QByteArrayView() : destino.sliced(q + 1);
    if (!ruta || !(esAsciiLlano(consulta) || decodificar(consulta)))
        return errorYCerrar(400, QStringLiteral("La dirección de la solicitud contiene caracteres no válidos"));
    solicitud_.ruta = *ruta;
    if (!consulta.isEmpty())
        solicitud_.query = QUrlQuery(QString::fromUtf8(consulta));

    std::optional<qint64> largo;
    bool conTransferencia = false, cerrar = false, mantener = false, continuar = false;
    while (pos < cabeza.size()) {
        const QByteArrayView l = linea();
        if (l.isEmpty())
            continue;
        const qsizetype dos = l.indexOf(':');
        if (dos <= 0 || !esToken(l.first(dos)))
            return errorYCerrar(400, invalida);
        const QByteArray nombre = nombreCabecera(l.first(dos));
        const QByteArray valor = l.sliced(dos + 1).trimmed().toByteArray();
        if (nombre == "content-length") {
            bool ok = valor.size() <= 18 && !valor.isEmpty();
            for (char ch : valor)
                ok = ok && std::isdigit(static_cast<unsigned char>(ch));
            if (!ok || (largo && *largo != valor.toLongLong()))
                return errorYCerrar(400, invalida);
            largo = valor.toLongLong();
        } else if (nombre == "transfer-encoding") {
            conTransferencia = true;
        } else if (nombre == "connection") {
            // One word as a rule; a list is read item by item.
            if (valor.compare("keep-alive", Qt::CaseInsensitive) == 0) {
                mantener = true;
            } else if (valor.compare("close", Qt::CaseInsensitive) == 0) {
                cerrar = true;
            } else {
                for (const QByteArray &t : valor.toLower().split(',')) {
                    cerrar = cerrar || t.trimmed() == "close";
                    mantener = mantener || t.trimmed() == "keep-alive";
                }
            }
        } else if (nombre == "expect") {
            continuar = valor.toLower() == "100-continue";
        }
        solicitud_.cabeceras.insert(nombre, valor);
    }
    mantener_ = http11 ? !cerrar : mantener && !cerrar;
    esHead_ = solicitud_.metodo == QStringLiteral("HEAD");
    if (conTransferencia)
        return errorYCerrar(411, QStringLiteral("La solicitud debe indicar su tamaño con Content-Length"));
    // Refused by its declared size, before a byte of the body is read.
    const LimitesHttp &lim = frente_->limites();
    // The route's own limit matters only for a body (a GET carries none): no second route lookup.
    const qint64 deRuta = largo.value_or(0) > 0 && lim.maxCuerpoDeRuta ? lim.maxCuerpoDeRuta(solicitud_.metodo, solicitud_.ruta) : 0;
    if (largo.value_or(0) > (deRuta > 0 ? deRuta : lim.maxCuerpo))
        return errorYCerrar(413, QStringLiteral("La solicitud es demasiado grande"));
    inicioCuerpo_ = fin;
    largoCuerpo_ = largo.value_or(0);
    if (largoCuerpo_ == 0 || entrada_.size() >= inicioCuerpo_ + largoCuerpo_)
        return completar();
    if (continuar && entrada_.size() == inicioCuerpo_) {
        static constexpr char kContinuar[] = "HTTP/1.1 100 Continue\r\n\r\n";
        (void)::send(fd_, kContinuar, sizeof kContinuar - 1, MSG_NOSIGNAL);
    }
    entrarEn(Fase::Cuerpo, frente_->limites().plazoCuerpoMs);
}

void ConexionHttp::completar()
{
    solicitud_.cuerpoCrudo = entrada_.mid(inicioCuerpo_, largoCuerpo_);
    // Bytes past this request (a pipelined next one) stay for later; the buffer keeps its room.
    entrada_.remove(0, inicioCuerpo_ + largoCuerpo_);
    inicioCuerpo_ = largoCuerpo_ = revisado_ = 0;
    entrarEn(Fase::Atendiendo, 0);
    QPointer<ConexionHttp> yo(this);
    FrenteHttp *f = frente_;
    f->entregando_ = this;
    f->atender_(std::move(solicitud_), [yo](const SalidaHttp &r) {
        if (yo)
            yo->responder(r, false);
    });
    f->entregando_ = nullptr;
}

void ConexionHttp::responder(const SalidaHttp &r, bool cerrarDespues)
{
    if (!frente_ || fase_ != Fase::Atendiendo)
        return;
    const QByteArray &cuerpo = r.cuerpo;
    cerrarTrasEscribir_ = cerrarDespues || !mantener_;
    // Head and body in one buffer, sized once.
    salida_.clear();
    salida_.reserve(200 + (esHead_ ? 0 : cuerpo.size()));
    salida_.append("HTTP/1.1 ");
    json_salida::entero(salida_, r.status);
    salida_.append(' ').append(razon(r.status));
    const LimitesHttp &lim = frente_->limites();
    salida_.append("\r\nDate: ").append(fechaHttp(lim.reloj ? time_t(lim.reloj()) : ::time(nullptr)));
    salida_.append("\r\nContent-Type: application/json; charset=utf-8\r\nCache-Control: no-store\r\nContent-Length: ");
    json_salida::entero(salida_, cuerpo.size());
    salida_.append(cerrarTrasEscribir_ ? "\r\nConnection: close\r\n\r\n" : "\r\nConnection: keep-alive\r\n\r\n");
    if (!esHead_)
        salida_.append(cuerpo);
    enviado_ = 0;
    entrarEn(cerrarDespues ? Fase::Cerrando : Fase::Escribiendo, cerrarDespues ? kEsperaCierreMs : lim.plazoCuerpoMs);
    enviar();
}

void ConexionHttp::enviar()
{
    // Out now, in one send(2) as a rule; what the kernel does not take yet goes when the socket
    // can take more.
    while (enviado_ < salida_.size()) {
        const ssize_t n = ::send(fd_, salida_.constData() + enviado_, size_t(salida_.size() - enviado_), MSG_NOSIGNAL);
        if (n > 0) {
            enviado_ += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!escritura_) {
                escritura_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
                connect(escritura_, &QSocketNotifier::activated, this, &ConexionHttp::enviar);
            }
            escritura_->setEnabled(true);
            return;
        }
        return abortar();
    }
    if (escritura_ && escritura_->isEnabled())
        escritura_->setEnabled(false);
    salida_.clear();
    enviado_ = 0;
    escrito();
}

void ConexionHttp::errorYCerrar(int status, const QString &mensaje)
{
    fase_ = Fase::Atendiendo;
    mantener_ = false;
    responder(Respuesta{status, cuerpoError(mensaje)}, true);
}

void ConexionHttp::escrito()
{
    if (!frente_)
        return;
    if (fase_ == Fase::Cerrando) {
        // The answer is out: no more from our side; what the client still sends is discarded
        // until it closes or the wait ends.
        ::shutdown(fd_, SHUT_WR);
        return;
    }
    if (fase_ != Fase::Escribiendo)
        return;
    if (cerrarTrasEscribir_) {
        entrarEn(Fase::Cerrando, kEsperaCierreMs);
        ::shutdown(fd_, SHUT_WR);
        return;
    }
    entrarEn(Fase::Inactiva, frente_->limites().plazoInactivaMs);
    // A request that arrived with this one (pipelined): handled on the next turn of the event loop.
    if (!entrada_.isEmpty())
        QMetaObject::invokeMethod(this, &ConexionHttp::procesar, Qt::QueuedConnection);
}

void ConexionHttp::vencido()
{
    disparoMs_ = 0;
    if (!frente_ || !plazoMs_)
        return;
    const qint64 ahora = frente_->ahoraMs();
    if (ahora < plazoMs_)
        return armar(ahora, plazoMs_ - ahora);
    switch (fase_) {
    case Fase::Cabecera:
    case Fase::Cuerpo:
        errorYCerrar(408, QStringLiteral("La solicitud tardó demasiado en llegar"));
        return;
    case Fase::Atendiendo:
        return;
    case Fase::Inactiva:
    case Fase::Escribiendo:
    case Fase::Cerrando:
        abortar();
        return;
    }
}
