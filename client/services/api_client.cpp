/*
 * Sends the client's HTTP requests over one process-wide QNetworkAccessManager and turns each
 * reply into a RespuestaApi, whose body is decoded by charset and read as JSON on demand. Session
 * requests attach the stored token; a 401 leads to at most one resend, after a token refresh
 * shared by every request that hit the 401 at the same time. The shared state in estado() holds
 * that pending refresh, the idempotency keys the server called too old, and the callbacks for a
 * required password change and an expired session. Keys for retried POSTs are built from the
 * server-corrected clock and two random numbers.
 */
#include "services/api_client.h"

#include "services/token_service.h"
#include "utils/constantes.h"
#include "utils/reloj.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>
#include <QCoroNetworkReply>

#include <coroutine>
#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(lcRed, "orvane.red")

// ---------------------------------------------------------------------------------------------
// RespuestaApi

namespace {
// Finds the charset parameter case-insensitively among the ';'-separated parts, for example
// `text/plain; Charset="ISO-8859-1"` gives ISO-8859-1. Returns empty when there is none.
QByteArray charsetDe(const QByteArray &contentType)
{
    for (QByteArray parte : contentType.split(';')) {
        parte = parte.trimmed();
        if (parte.toLower().startsWith("charset=")) {
            QByteArray c = parte.mid(8).trimmed();
            // The size check keeps a lone `"` from being cut down to nothing.
            if (c.size() >= 2 && c.startsWith('"') && c.endsWith('"'))
                c = c.mid(1, c.size() - 2);
            return c;
        }
    }
    return {};
}
}

// With no charset, JSON is read as UTF-8 and any other type as Latin-1. A charset name
// QStringDecoder does not know also falls back to Latin-1.
QString RespuestaApi::texto() const
{
    const QByteArray charset = charsetDe(contentType);
    if (charset.isEmpty()) {
        const QByteArray tipo = contentType.split(';').value(0).trimmed().toLower();
        if (tipo == "application/json")
            return QString::fromUtf8(cuerpo);
        return QString::fromLatin1(cuerpo);
    }
    QStringDecoder decodificador(charset.constData());
    if (!decodificador.isValid())
        return QString::fromLatin1(cuerpo);
    return decodificador.decode(cuerpo);
}

// Returns nothing on a parse error or when the text is not exactly one value. A body `3` becomes
// `[3]` and gives 3. An empty body becomes `[]`, and `1,2` becomes a two-item array; both give
// nothing.
std::optional<QJsonValue> RespuestaApi::json() const
{
    QJsonParseError e{};
    // Wrapping the text lets scalar documents ("true", "3") decode as well.
    const QByteArray envuelto = "[" + texto().toUtf8() + "]";
    const QJsonDocument d = QJsonDocument::fromJson(envuelto, &e);
    if (e.error != QJsonParseError::NoError || !d.isArray() || d.array().size() != 1)
        return std::nullopt;
    return d.array().at(0);
}

std::optional<QJsonObject> RespuestaApi::objeto() const
{
    const auto v = json();
    if (!v || !v->isObject())
        return std::nullopt;
    return v->toObject();
}

// Compares names case-insensitively and returns the first match, or empty when the header is
// absent.
QByteArray RespuestaApi::cabecera(const QByteArray &nombre) const
{
    const QByteArray buscado = nombre.toLower();
    for (const auto &c : cabeceras) {
        if (c.first.toLower() == buscado)
            return c.second;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Process-wide state

namespace {
// One token refresh. listo and valor are set once when it ends, and esperando holds the coroutines
// to resume at that point.
struct RefrescoCompartido {
    bool listo = false;
    bool valor = false;
    std::vector<std::coroutine_handle<>> esperando;
};

// Awaits the end of one shared refresh; every caller gets the same answer.
struct EsperaRefresco {
    std::shared_ptr<RefrescoCompartido> r;
    // A caller that arrives after the refresh ended does not suspend and reads the stored answer
    // at once.
    bool await_ready() const noexcept { return r->listo; }
    void await_suspend(std::coroutine_handle<> h) { r->esperando.push_back(h); }
    bool await_resume() const noexcept { return r->valor; }
};

struct EstadoCliente {
    // The refresh in progress, or null when none is running. tryRefresh joins it instead of
    // starting another.
    std::shared_ptr<RefrescoCompartido> pendiente;
    QSet<QString> clavesVencidas;
    std::function<void()> onPasswordPendiente;
    std::function<void()> onSesionExpirada;
};

EstadoCliente &estado()
{
    static EstadoCliente e;
    return e;
}

QByteArray cabeceraAutorizacion(const QString &token)
{
    return QByteArrayLiteral("Bearer ") + token.toUtf8();
}

RespuestaApi fallo(const QString &texto)
{
    RespuestaApi r;
    r.error = texto;
    return r;
}

// A detached step: runs one refresh and hands its answer to every waiting caller.
QCoro::Task<void> correrRefresco(std::shared_ptr<RefrescoCompartido> r, QCoro::Task<bool> trabajo)
{
    // An exception thrown by the refresh counts as a failed refresh.
    bool ok = false;
    try {
        ok = co_await std::move(trabajo);
    } catch (...) {
        ok = false;
    }
    // Cleared only if it still points at this refresh, and before the waiters resume. A waiter
    // that gets another 401 therefore starts a new refresh instead of reusing this finished one.
    if (estado().pendiente == r)
        estado().pendiente.reset();
    r->listo = true;
    r->valor = ok;
    // The list is moved out first, so resuming a waiter cannot change the vector being walked.
    auto esperando = std::move(r->esperando);
    r->esperando.clear();
    for (auto h : esperando)
        h.resume();
}
}

// Created on first use; the QPointer turns null once the manager is deleted.
QNetworkAccessManager &ApiClient::red()
{
    static QPointer<QNetworkAccessManager> red;
    if (!red) {
        // Child of the application, but deleted at the start of the application's shutdown: as a
        // child it would go only once the application has stopped being one, and an answer still on
        // its way then (quitting while a request is in flight) would reach a torn-down application.
        red = new QNetworkAccessManager(QCoreApplication::instance());
        // The function-local static makes sure the shutdown routine is registered only once.
        static const bool retirar = [] {
            qAddPostRoutine([] { delete red.data(); });
            return true;
        }();
        Q_UNUSED(retirar);
    }
    return *red;
}

QString ApiClient::textoFalloRed(QNetworkReply::NetworkError error)
{
    // Several network errors share one message, and any error not listed gets the generic one.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("no se pudo conectar con el servidor");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("no se encontró el servidor; revisa la dirección y tu conexión a internet");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("el servidor tardó demasiado en responder");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("el servidor cerró la conexión antes de responder");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("no se pudo establecer una conexión segura con el servidor (certificado no válido)");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return QStringLiteral("no hay conexión de red");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("no se pudo conectar a través del proxy de la red");
    default:
        return QStringLiteral("no se pudo conectar con el servidor");
    }
}

std::optional<QDateTime> ApiClient::leerFechaHttp(const QByteArray &texto)
{
    // The C locale lets English day and month names parse whatever the user's locale is. Only the
    // `ddd, dd MMM yyyy HH:mm:ss GMT` form is accepted; any other form gives nothing.
    QDateTime d = QLocale::c().toDateTime(QString::fromLatin1(texto.trimmed()), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    if (!d.isValid())
        return std::nullopt;
    d.setTimeZone(QTimeZone::utc());
    return d;
}

QString ApiClient::url(const QString &ruta)
{
    // Plain concatenation: no separator is added between the server address and the path.
    return constantes::direccionServidor() + ruta;
}

QCoro::Task<RespuestaApi> enviarPeticion(QNetworkRequest req, QByteArray metodo, QByteArray cuerpo,
                                         std::chrono::milliseconds espera)
{
    QNetworkReply *reply = ApiClient::red().sendCustomRequest(req, metodo, cuerpo);
    // deleteLater runs on every exit from the coroutine, exceptions included.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> guardia(reply, [](QNetworkReply *r) { r->deleteLater(); });
    bool vencida = false;
    QTimer reloj;
    reloj.setSingleShot(true);
    // The lambda captures vencida by reference, which holds because the timer lives in this frame
    // and is stopped before the frame ends. Using reply as the context disconnects the timeout if
    // the reply is destroyed.
    QObject::connect(&reloj, &QTimer::timeout, reply, [&vencida, reply] {
        vencida = true;
        reply->abort();
    });
    reloj.start(espera);
    // A reply that has already finished would never signal again, so it is not awaited.
    if (!reply->isFinished())
        co_await reply;
    reloj.stop();

    RespuestaApi r;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Checked before the status because abort() also leaves an error on the reply. The seconds use
    // integer division: a 2500 ms limit reads "2 s".
    if (vencida) {
        r.vencida = true;
        r.error = QStringLiteral("el servidor no respondió en %1 s").arg(espera.count() / 1000);
        co_return r;
    }
    // No HTTP status means no HTTP answer arrived at all.
    if (!status.isValid()) {
        // The user reads a Spanish sentence; the network layer's own (English) text goes to the log.
        r.error = ApiClient::textoFalloRed(reply->error());
        qCWarning(lcRed).noquote() << metodo << req.url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery) << "->"
                                   << reply->error() << reply->errorString();
        co_return r;
    }
    r.status = status.toInt();
    if (const std::optional<QDateTime> servidor = ApiClient::leerFechaHttp(reply->rawHeader("Date")))
        reloj::anotarHoraServidor(servidor->addMSecs(500), QDateTime::currentDateTimeUtc());
    r.cuerpo = reply->readAll();
    r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // Falls back to the raw header when Qt gives no typed Content-Type value.
    if (r.contentType.isEmpty())
        r.contentType = reply->rawHeader("Content-Type");
    r.cabeceras = reply->rawHeaderPairs();
    co_return r;
}

QCoro::Task<RespuestaApi> ApiClient::enviarDirecto(QByteArray metodo, QString ruta, QByteArray cuerpo,
                                                   QList<QPair<QByteArray, QByteArray>> cabeceras, Espera espera)
{
    // Uses only the headers passed in, with no token and no retry after 401. Exceptions become an
    // answer carrying an error text.
    try {
        QNetworkRequest req{QUrl(url(ruta))};
        for (const auto &c : cabeceras)
            req.setRawHeader(c.first, c.second);
        co_return co_await enviarPeticion(req, metodo, cuerpo, espera);
    } catch (const std::exception &e) {
        qCWarning(lcRed) << "request failed:" << e.what();
        co_return fallo(QStringLiteral("no se pudo enviar la solicitud"));
    }
}

// ---------------------------------------------------------------------------------------------
// Requests with the session

namespace {
QCoro::Task<RespuestaApi> enviarConToken(std::optional<QString> token, QByteArray metodo, QString ruta,
                                         QByteArray cuerpo, std::chrono::milliseconds espera, QString clave)
{
    QNetworkRequest req{QUrl(ApiClient::url(ruta))};
    // Every session request declares a JSON body. Authorization is set only when a token exists,
    // and Idempotency-Key only when a key is non-empty.
    req.setRawHeader("Content-Type", "application/json");
    if (token)
        req.setRawHeader("Authorization", cabeceraAutorizacion(*token));
    if (!clave.isEmpty())
        req.setRawHeader("Idempotency-Key", clave.toUtf8());
    co_return co_await enviarPeticion(req, metodo, cuerpo, espera);
}

void detectarPasswordPendiente(const RespuestaApi &r)
{
    // Fires the callback only on a 403 whose body has debe_cambiar_password set to exactly true.
    if (r.status != 403)
        return;
    const auto cuerpo = r.objeto();
    if (!cuerpo)
        return;
    if (cuerpo->value(QStringLiteral("debe_cambiar_password")) == QJsonValue(true) && estado().onPasswordPendiente)
        estado().onPasswordPendiente();
}

// The server refused a key as too old to tell whether its first send was done (409 with
// `clave_vencida`): noted, so that the attempt holding it makes a new one for the user's next try.
void anotarClaveVencida(const RespuestaApi &r, const QString &clave)
{
    if (r.status != 409 || clave.isEmpty())
        return;
    const auto cuerpo = r.objeto();
    if (cuerpo && cuerpo->value(QStringLiteral("clave_vencida")) == QJsonValue(true))
        estado().clavesVencidas.insert(clave);
}

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
}

QCoro::Task<RespuestaApi> ApiClient::conRefresh(QByteArray metodo, QString ruta, QByteArray cuerpo, Espera espera,
                                                QString idempotencyKey)
{
    // Flow: send with the current token; on a 401, resend once if the token changed or a refresh
    // succeeds. A second 401 is returned as it came.
    try {
        const std::optional<QString> enviado = co_await TokenService::getToken();
        RespuestaApi r = co_await enviarConToken(enviado, metodo, ruta, cuerpo, espera, idempotencyKey);
        if (r.status == 401) {
            // A refresh that finished while this request was out already replaced the token it
            // carried: resend with the new one instead of rotating the pair a second time.
            const std::optional<QString> actual = co_await TokenService::getToken();
            // The || short-circuits, so when the token has already changed no refresh is
            // attempted.
            if ((actual && actual != enviado) || co_await tryRefresh())
                r = co_await enviarConToken(co_await TokenService::getToken(), metodo, ruta, cuerpo, espera,
                                            idempotencyKey);
        }
        // These checks look at the final answer, after any resend.
        detectarPasswordPendiente(r);
        anotarClaveVencida(r, idempotencyKey);
        co_return r;
    } catch (const ErrorAlmacenSeguro &e) {
        // Secure-store errors show their own text to the user.
        co_return fallo(e.texto());
    } catch (const std::exception &e) {
        qCWarning(lcRed) << "request failed:" << e.what();
        co_return fallo(QStringLiteral("no se pudo enviar la solicitud"));
    }
}

QCoro::Task<RespuestaApi> ApiClient::get(QString ruta)
{
    return conRefresh(QByteArrayLiteral("GET"), std::move(ruta), {}, kEsperaNormal, {});
}

QCoro::Task<RespuestaApi> ApiClient::post(QString ruta, QJsonObject cuerpo, std::optional<Espera> espera,
                                          QString idempotencyKey)
{
    return conRefresh(QByteArrayLiteral("POST"), std::move(ruta), json(cuerpo), espera.value_or(kEsperaNormal),
                      std::move(idempotencyKey));
}

QCoro::Task<RespuestaApi> ApiClient::put(QString ruta, QJsonObject cuerpo)
{
    return conRefresh(QByteArrayLiteral("PUT"), std::move(ruta), json(cuerpo), kEsperaNormal, {});
}

QCoro::Task<RespuestaApi> ApiClient::patch(QString ruta, QJsonObject cuerpo)
{
    return conRefresh(QByteArrayLiteral("PATCH"), std::move(ruta), json(cuerpo), kEsperaNormal, {});
}

QCoro::Task<RespuestaApi> ApiClient::del(QString ruta)
{
    return conRefresh(QByteArrayLiteral("DELETE"), std::move(ruta), {}, kEsperaNormal, {});
}

// ---------------------------------------------------------------------------------------------
// Token refresh

QCoro::Task<bool> ApiClient::tryRefresh()
{
    // All callers share one refresh. correrRefresco is started without being awaited. If it
    // finishes before suspending, it has already set listo, and the await below returns at once.
    std::shared_ptr<RefrescoCompartido> r = estado().pendiente;
    if (!r) {
        r = std::make_shared<RefrescoCompartido>();
        estado().pendiente = r;
        correrRefresco(r, doRefresh());
    }
    co_return co_await EsperaRefresco{r};
}

QCoro::Task<bool> ApiClient::doRefresh()
{
    try {
        // Without a refresh token the session counts as expired.
        const std::optional<QString> refresco = co_await TokenService::getRefreshToken();
        if (!refresco) {
            notificarSesionExpirada();
            co_return false;
        }
        // Read before the request, so the answer is stored to match the kind of token that was
        // refreshed. A super token gets only the access token saved, and any new refresh token is
        // ignored.
        const bool eraSuper = TokenService::hasSuperToken();
        QNetworkRequest req{QUrl(url(QStringLiteral("/auth/refresh")))};
        req.setRawHeader("Authorization", cabeceraAutorizacion(*refresco));
        const RespuestaApi r = co_await enviarPeticion(req, QByteArrayLiteral("POST"), {}, kEsperaNormal);
        if (r.status == 200) {
            const auto cuerpo = r.objeto();
            if (!cuerpo)
                co_return false;
            const QJsonValue acceso = cuerpo->value(QStringLiteral("access_token"));
            if (!acceso.isString())
                co_return false;
            const QJsonValue nuevoRefresco = cuerpo->value(QStringLiteral("refresh_token"));
            if (nuevoRefresco.isString() && !eraSuper)
                co_await TokenService::saveRefreshToken(nuevoRefresco.toString());
            if (eraSuper)
                TokenService::saveSuperToken(acceso.toString());
            else
                co_await TokenService::saveToken(acceso.toString());
            co_return true;
        }
        // Only 401 and 422 count as an expired session. Other statuses and network failures return
        // false without notifying.
        if (r.status == 401 || r.status == 422) {
            notificarSesionExpirada();
            co_return false;
        }
        co_return false;
    } catch (...) {
        co_return false;
    }
}

void ApiClient::setOnPasswordPendiente(std::function<void()> f)
{
    // Replaces any previous callback; an empty function disables it.
    estado().onPasswordPendiente = std::move(f);
}

void ApiClient::setOnSesionExpirada(std::function<void()> f)
{
    estado().onSesionExpirada = std::move(f);
}

void ApiClient::notificarSesionExpirada()
{
    if (estado().onSesionExpirada)
        estado().onSesionExpirada();
}

// ---------------------------------------------------------------------------------------------
// Idempotency keys

QString ApiClient::formatearClaveIdempotencia(qint64 microsegundos, quint32 a, quint32 b)
{
    // Numbers are written without padding: 123 microseconds, a=255 and b=16 give `fe-123-ff10`.
    return QStringLiteral("fe-") + QString::number(microsegundos) + QLatin1Char('-') + QString::number(a, 16)
        + QString::number(b, 16);
}

bool ApiClient::claveVencida(const QString &clave)
{
    // True for a key the server answered with 409 and clave_vencida.
    return estado().clavesVencidas.contains(clave);
}

QString ApiClient::nuevaClaveIdempotencia()
{
    // Server-corrected microseconds plus two random numbers, each below 2^30, so each takes at
    // most eight hex digits.
    const qint64 micros = reloj::microsegundosServidor();
    constexpr quint32 kLimite = 1u << 30;
    QRandomGenerator *g = QRandomGenerator::global();
    const quint32 a = g->bounded(kLimite);
    const quint32 b = g->bounded(kLimite);
    return formatearClaveIdempotencia(micros, a, b);
}
