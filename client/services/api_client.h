#pragma once
// The one road to the server. Every service of the program sends its requests through
// ApiClient: the base address, the bearer token, the 20 s wait, the shared token refresh on
// 401 with one resend, the password-pending detection on 403, and idempotency keys.
//
// Rules for services built on top of it:
// - Coroutine parameters are taken BY VALUE (a reference may dangle after the first co_await).
// - `co_return x;` with a non-const lvalue that outlives the coroutine (a member, a global)
//   MOVES from it (QCoro picks its forwarding overload): return a copy, `co_return T(x);`.
// - Never make a coroutine of a capturing lambda that is not awaited at once: the lambda (and
//   its captures) dies before the coroutine resumes. Use a function with by-value parameters.
// - ApiClient never throws: a connection failure, an elapsed wait or a token-store failure come
//   back as a RespuestaApi whose `conectada()` is false and whose `error` describes it.
// - Turn the answer into a ResultadoServicio, a decoded value or a PaginaLista with the helpers
//   of services/resultado_servicio.h.
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include <QNetworkReply>

class QNetworkAccessManager;
class QNetworkRequest;

// The raw answer of one request (or the reason why none arrived).
struct RespuestaApi {
    int status = 0;                 // HTTP status; 0 when no answer arrived
    QByteArray cuerpo;              // raw body bytes
    QByteArray contentType;         // the Content-Type header as sent
    QList<QPair<QByteArray, QByteArray>> cabeceras;
    QString error;                  // description of the transport failure, when there was one
    bool vencida = false;           // the wait elapsed before the answer

    // An answer arrived from the server (whatever its status).
    bool conectada() const { return status != 0; }
    // The body as text, read in the charset that Content-Type names: "application/json" without
    // a charset is UTF-8; anything else without one, or with one the platform lacks, Latin-1.
    QString texto() const;
    // The body decoded as JSON; nothing when it is not JSON.
    std::optional<QJsonValue> json() const;
    // The body when it is a JSON object; nothing otherwise.
    std::optional<QJsonObject> objeto() const;
    QByteArray cabecera(const QByteArray &nombre) const;   // case-insensitive
};

class ApiClient {
public:
    using Espera = std::chrono::milliseconds;
    static constexpr Espera kEsperaNormal{20000};
    static constexpr Espera kEsperaLarga{120000};    // the provider-catalogue synchronisation

    // GET/PUT/PATCH/DELETE wait 20 s and never send an idempotency key.
    static QCoro::Task<RespuestaApi> get(QString ruta);
    static QCoro::Task<RespuestaApi> post(QString ruta, QJsonObject cuerpo = {},
                                          std::optional<Espera> espera = std::nullopt,
                                          QString idempotencyKey = {});
    static QCoro::Task<RespuestaApi> put(QString ruta, QJsonObject cuerpo);
    static QCoro::Task<RespuestaApi> patch(QString ruta, QJsonObject cuerpo);
    static QCoro::Task<RespuestaApi> del(QString ruta);   // DELETE

    // A fresh idempotency key: "fe-" + microseconds since the epoch + "-" + two random integers
    // in [0, 2^30) in lower-case hexadecimal, one directly after the other. Make one per user
    // action, just before the post, and pass it to `post`: its resend after a refresh repeats it.
    // The time is the server's (reloj::microsegundosServidor): the server keeps a key for a week
    // and refuses one older than that, measured by its own clock, so a workstation whose clock
    // is off must not date its keys by it.
    static QString nuevaClaveIdempotencia();
    // Whether the server refused `clave` as older than it keeps keys (409 with `clave_vencida`:
    // the user is asked to check whether the write was done). The attempt that holds it then
    // makes a new key for the next try (IntentoEscritura).
    static bool claveVencida(const QString &clave);
    // The same format from given parts (the draws must be below 2^30).
    static QString formatearClaveIdempotencia(qint64 microsegundos, quint32 a, quint32 b);

    // The refresh shared by every caller: while one is in flight, every caller waits for that
    // one. True when a new access token was stored. Used by the 1200 s timer and uploads too.
    static QCoro::Task<bool> tryRefresh();

    // Callbacks through which the client reaches the session; the root view installs them.
    static void setOnPasswordPendiente(std::function<void()> f);
    static void setOnSesionExpirada(std::function<void()> f);
    // Runs the session-expired callback when installed (also used by AuthService.verifyToken).
    static void notificarSesionExpirada();

    // A request outside the session machinery (no token, no refresh, no inspection): the
    // authentication calls, legal documents and uploads that build their own headers. The body
    // is sent as given; `cabeceras` are the only headers.
    static QCoro::Task<RespuestaApi> enviarDirecto(QByteArray metodo, QString ruta, QByteArray cuerpo,
                                                   QList<QPair<QByteArray, QByteArray>> cabeceras,
                                                   Espera espera = Espera{30000});
    // The one network manager of the run (created at its first use).
    static QNetworkAccessManager &red();
    // base address + path
    static QString url(const QString &ruta);
    // What a transport failure means, in Spanish, in lower case (it follows "Error de conexión: ").
    static QString textoFalloRed(QNetworkReply::NetworkError error);
    // The instant (UTC) of an HTTP date, "Tue, 15 Dec 2026 11:09:55 GMT"; nothing for anything else.
    // Every answer's `Date` is noted as the server's clock (reloj::anotarHoraServidor).
    static std::optional<QDateTime> leerFechaHttp(const QByteArray &texto);

private:
    static QCoro::Task<RespuestaApi> conRefresh(QByteArray metodo, QString ruta, QByteArray cuerpo,
                                                Espera espera, QString idempotencyKey);
    static QCoro::Task<bool> doRefresh();
};

// Sends one prepared request through the run's network manager and waits at most `espera`.
QCoro::Task<RespuestaApi> enviarPeticion(QNetworkRequest req, QByteArray metodo, QByteArray cuerpo,
                                         std::chrono::milliseconds espera);
