// The server client: shared refresh with one resend, idempotency keys, the password-pending
// and session-expired callbacks, token storage, and the answer helpers of the services.
#include "apoyo_suite.h"
#include "servidor_simulado.h"
#include "core/base_datos.h"
#include "core/servicios.h"

#include "services/api_client.h"
#include "services/intento_escritura.h"
#include "services/resultado_servicio.h"
#include "services/token_service.h"
#include "utils/constantes.h"
#include "utils/reloj.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimeZone>
#include <cstdlib>

#include <vector>

// Tests the server client end to end, against a scripted local server and against the suite's real
// server: the shared token refresh and its single resend, idempotency keys, the password-pending
// and session-expired callbacks, token storage and its cache, the server-clock offset, and the
// helpers that turn answers into results, pages and query strings. Each test points the client at
// a server with constantes::fijarDireccionServidor, then blocks on the client's coroutines through
// esperar. init clears the stored tokens and the two callback counters before every test, so no
// test sees another's session. The real-server tests use srv_ and http_ from SuitePantallas, and
// they change that server's clock and its data.
Q_DECLARE_METATYPE(RespuestaApi)

namespace {
// Awaits the tasks in list order, so the answers come back in that order. The test that holds
// requests until all three arrive needs every task to be under way from the moment it is created,
// because an awaited task cannot start the next one.
QCoro::Task<std::vector<RespuestaApi>> enParalelo(std::vector<QCoro::Task<RespuestaApi>> tareas)
{
    std::vector<RespuestaApi> out;
    for (auto &t : tareas)
        out.push_back(co_await std::move(t));
    co_return out;
}

// Starts one GET per route and blocks until every answer is in. respuestas[i] belongs to rutas[i].
std::vector<RespuestaApi> tresGets(const QStringList &rutas)
{
    std::vector<QCoro::Task<RespuestaApi>> tareas;
    for (const QString &r : rutas)
        tareas.push_back(ApiClient::get(r));
    return esperar(enParalelo(std::move(tareas)));
}

// Builds an answer in memory, with no network, for the helper tests. The content type defaults to
// JSON in UTF-8, so only the charset tests need to pass one.
RespuestaApi respuesta(int status, const QByteArray &cuerpo, const QByteArray &tipo = "application/json; charset=utf-8")
{
    RespuestaApi r;
    r.status = status;
    r.cuerpo = cuerpo;
    r.contentType = tipo;
    return r;
}

// A transport failure: the status keeps its default and only error is set. The service helpers are
// expected to show this text after "Error de conexión: ".
RespuestaApi sinConexion()
{
    RespuestaApi r;
    r.error = QStringLiteral("Connection refused");
    return r;
}
}

// Uses the fixture from SuitePantallas, which supplies iniciar/terminar, fallo_, the real server
// srv_ and its HTTP helper http_. expiradas_ counts calls to the session-expired callback.
class TstApiClient : public SuitePantallas {
    Q_OBJECT

    int expiradas_ = 0;
    // Counts calls to the password-pending callback. init sets both counters back to zero before
    // every test, so the expected counts in each test are absolute.
    int pendientes_ = 0;

private slots:
    void initTestCase()
    {
        // Starts the real server once for the whole suite. If that fails, fallo_ carries the
        // reason into the failure message.
        QVERIFY2(iniciar(QStringLiteral("api")), qPrintable(fallo_));
    }

    void init()
    {
        expiradas_ = 0;
        pendientes_ = 0;
        // The callbacks capture this. cleanupTestCase replaces them with empty functions before
        // the suite object goes away.
        ApiClient::setOnSesionExpirada([this] { ++expiradas_; });
        ApiClient::setOnPasswordPendiente([this] { ++pendientes_; });
        // Starts every test with no access, refresh or super token.
        // sinTokensNoHayAutorizacionNiRefresco relies on this to send a request with no
        // Authorization header.
        esperar(TokenService::deleteToken());
    }

    void cleanupTestCase()
    {
        ApiClient::setOnSesionExpirada({});
        ApiClient::setOnPasswordPendiente({});
        // Shuts down what iniciar started. It runs after the callbacks are cleared, so nothing the
        // shutdown triggers can reach the counters.
        terminar();
    }

    // --- shared refresh ----------------------------------------------------------------------

    void tresPeticionesConUnSoloRefresco()
    {
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        // A shared_ptr, so every copy of the handler appends to the same list of held replies.
        auto retenidas = std::make_shared<QList<ServidorSimulado::Contestar>>();
        srv.manejar([retenidas](const PeticionSimulada &p, ServidorSimulado::Contestar c) {
            if (p.ruta == "/auth/refresh") {
                // Answered a moment later, so that the three 401s all meet the same refresh.
                QTimer::singleShot(200, [c] { c(ServidorSimulado::json(200, R"({"access_token":"nuevo","refresh_token":"r2"})")); });
                return;
            }
            if (p.cabecera("authorization") == "Bearer viejo") {
                // The three requests are held until all have arrived, then refused together.
                retenidas->append(c);
                if (retenidas->size() == 3) {
                    for (const auto &r : *retenidas)
                        r(ServidorSimulado::json(401, R"({"mensaje":"token vencido"})"));
                }
                return;
            }
            // Requests with any token other than the old one (here, the resends carrying "nuevo")
            // get a 200 that echoes their route.
            c(ServidorSimulado::json(200, R"({"ruta":")" + p.ruta + R"("})"));
        });
        esperar(TokenService::saveToken(QStringLiteral("viejo")));
        esperar(TokenService::saveRefreshToken(QStringLiteral("r1")));

        // Each of the three GETs starts with the old token. Each one meets the 401, and all three
        // must end up waiting on the same refresh.
        const auto respuestas = tresGets({QStringLiteral("/api/a"), QStringLiteral("/api/b"), QStringLiteral("/api/c")});

        // Three 401s lead to exactly one POST to /auth/refresh, not one per request.
        QCOMPARE(srv.contar("POST", "/auth/refresh"), 1);
        for (const QByteArray ruta : {"/api/a", "/api/b", "/api/c"}) {
            const auto envios = srv.de("GET", ruta);
            // Each route is sent exactly twice: the first attempt and one resend. The resend
            // carries the access token that came back from the refresh.
            QCOMPARE(envios.size(), 2);
            QCOMPARE(envios[0].cabecera("authorization"), QByteArray("Bearer viejo"));
            QCOMPARE(envios[1].cabecera("authorization"), QByteArray("Bearer nuevo"));
        }
        for (const RespuestaApi &r : respuestas)
            QCOMPARE(r.status, 200);
        // The refresh sends the refresh token as its bearer. It has no body and no Content-Type,
        // which is what the next two checks pin down.
        const PeticionSimulada refresco = srv.de("POST", "/auth/refresh").first();
        QCOMPARE(refresco.cabecera("authorization"), QByteArray("Bearer r1"));
        QVERIFY(!refresco.tiene("content-type"));
        QVERIFY(refresco.cuerpo.isEmpty());
        // The rotated refresh token replaced the stored one.
        QCOMPARE(esperar(TokenService::leerAlmacen(TokenService::kClaveRefresco)), std::optional<QString>(QStringLiteral("r2")));
        // The new access token is stored as well, under the access key that leerAlmacen reads
        // directly.
        QCOMPARE(esperar(TokenService::leerAlmacen(TokenService::kClaveAcceso)), std::optional<QString>(QStringLiteral("nuevo")));
        // A successful refresh never fires the session-expired callback.
        QCOMPARE(expiradas_, 0);
    }

    // With the refresh answering 500, each caller gets its own original 401 back and no request is
    // resent.
    void refrescoFallidoDevuelveLos401()
    {
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        srv.responder([](const PeticionSimulada &p) {
            if (p.ruta == "/auth/refresh")
                return ServidorSimulado::json(500, R"({"error":"falla"})");
            return ServidorSimulado::json(401, "{}");
        });
        esperar(TokenService::saveToken(QStringLiteral("viejo")));
        esperar(TokenService::saveRefreshToken(QStringLiteral("r1")));
        const auto respuestas = tresGets({QStringLiteral("/api/a"), QStringLiteral("/api/b"), QStringLiteral("/api/c")});
        for (const RespuestaApi &r : respuestas)
            QCOMPARE(r.status, 401);
        // Only a lower bound on refreshes is checked here; what the test fixes is that none of the
        // GETs was sent a second time.
        QVERIFY(srv.contar("POST", "/auth/refresh") >= 1);
        for (const QByteArray ruta : {"/api/a", "/api/b", "/api/c"})
            QCOMPARE(srv.contar("GET", ruta), 1);
        // Another failure of the refresh leaves the session alone.
        QCOMPARE(expiradas_, 0);
        // The refresh token is kept, so a later request can try again.
        QCOMPARE(esperar(TokenService::getRefreshToken()), std::optional<QString>(QStringLiteral("r1")));
    }

    // A write resent after a refresh keeps the same idempotency key and the same body bytes. That
    // lets the server recognise it as the same write.
    void reenvioConLaMismaClaveYCuerpo()
    {
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        srv.responder([](const PeticionSimulada &p) {
            if (p.ruta == "/auth/refresh")
                return ServidorSimulado::json(200, R"({"access_token":"nuevo"})");
            if (p.cabecera("authorization") == "Bearer viejo")
                return ServidorSimulado::json(401, "{}");
            return ServidorSimulado::json(201, R"({"id":7})");
        });
        esperar(TokenService::saveToken(QStringLiteral("viejo")));
        esperar(TokenService::saveRefreshToken(QStringLiteral("r1")));
        // The key is made before the call and passed in. The client reuses it for the resend
        // instead of minting a new one.
        const QString clave = ApiClient::nuevaClaveIdempotencia();
        const RespuestaApi r = esperar(ApiClient::post(QStringLiteral("/api/clientes"), {{QStringLiteral("nombre"), QStringLiteral("Ana")}},
                                                       std::nullopt, clave));
        QCOMPARE(r.status, 201);
        const auto envios = srv.de("POST", "/api/clientes");
        QCOMPARE(envios.size(), 2);
        QCOMPARE(envios[0].cabecera("idempotency-key"), clave.toUtf8());
        QCOMPARE(envios[1].cabecera("idempotency-key"), clave.toUtf8());
        QCOMPARE(envios[0].cuerpo, envios[1].cuerpo);
        // JSON writes are sent as plain "application/json", with no charset parameter.
        QCOMPARE(envios[0].cabecera("content-type"), QByteArray("application/json"));
        // Without a refresh token in the answer, the stored one stays.
        QCOMPARE(esperar(TokenService::getRefreshToken()), std::optional<QString>(QStringLiteral("r1")));
    }

    // A resend that meets a second 401 goes back to the caller. There is one refresh and two
    // DELETEs, and no loop of refreshes.
    void reenvioQueVuelveA401NoRefrescaOtraVez()
    {
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        srv.responder([](const PeticionSimulada &p) {
            if (p.ruta == "/auth/refresh")
                return ServidorSimulado::json(200, R"({"access_token":"nuevo"})");
            return ServidorSimulado::json(401, "{}");
        });
        esperar(TokenService::saveToken(QStringLiteral("viejo")));
        esperar(TokenService::saveRefreshToken(QStringLiteral("r1")));
        const RespuestaApi r = esperar(ApiClient::del(QStringLiteral("/api/x/1")));
        QCOMPARE(r.status, 401);
        QCOMPARE(srv.contar("POST", "/auth/refresh"), 1);
        QCOMPARE(srv.contar("DELETE", "/api/x/1"), 2);
    }

    // Cases for what tryRefresh does with each kind of refresh answer. A 401 or 422 ends the
    // session. A 500, a 200 without access_token, or a 200 that is not JSON only fails. Only a 200
    // with access_token counts as renewed.
    void respuestaDelRefresco_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<int>("expiradas");
        QTest::addColumn<bool>("renovado");
        QTest::newRow("401 ends the session") << 401 << QByteArray("{}") << 1 << false;
        QTest::newRow("422 ends the session") << 422 << QByteArray("{}") << 1 << false;
        QTest::newRow("500 leaves it") << 500 << QByteArray("{}") << 0 << false;
        QTest::newRow("200 without access token") << 200 << QByteArray(R"({"refresh_token":"r9"})") << 0 << false;
        QTest::newRow("200 not json") << 200 << QByteArray("<html>") << 0 << false;
        QTest::newRow("200 with token") << 200 << QByteArray(R"({"access_token":"a2"})") << 0 << true;
    }

    void respuestaDelRefresco()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(int, expiradas);
        QFETCH(bool, renovado);
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        // Capturing by reference is fine here: esperar finishes every request before the locals go
        // out of scope.
        srv.responder([&](const PeticionSimulada &) { return ServidorSimulado::json(status, cuerpo); });
        esperar(TokenService::saveToken(QStringLiteral("a1")));
        esperar(TokenService::saveRefreshToken(QStringLiteral("r1")));
        // tryRefresh is called directly, with no request of its own, so the refresh is the only
        // exchange with the server.
        QCOMPARE(esperar(ApiClient::tryRefresh()), renovado);
        QCOMPARE(expiradas_, expiradas);
        // The refused refresh deletes nothing itself; a failed one stores nothing.
        QCOMPARE(esperar(TokenService::getToken()), std::optional<QString>(renovado ? QStringLiteral("a2") : QStringLiteral("a1")));
        // The refresh token stays "r1" in every row. That includes the 200 whose body offers "r9"
        // without an access token: that body is not stored.
        QCOMPARE(esperar(TokenService::getRefreshToken()), std::optional<QString>(QStringLiteral("r1")));
    }

    // With no tokens stored, the request goes out with no Authorization header and no refresh is
    // tried. The 401 fires the session-expired callback once.
    void sinTokensNoHayAutorizacionNiRefresco()
    {
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        srv.responder([](const PeticionSimulada &) { return ServidorSimulado::json(401, "{}"); });
        const RespuestaApi r = esperar(ApiClient::get(QStringLiteral("/api/x")));
        QCOMPARE(r.status, 401);
        QVERIFY(!srv.peticiones().first().tiene("authorization"));
        QCOMPARE(srv.contar("POST", "/auth/refresh"), 0);
        QCOMPARE(expiradas_, 1);
    }

    void tokenDeSuperusuarioPrecede()
    {
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        srv.responder([](const PeticionSimulada &p) {
            if (p.ruta == "/auth/refresh")
                return ServidorSimulado::json(200, R"({"access_token":"super2","refresh_token":"sr2"})");
            if (p.cabecera("authorization") == "Bearer super1")
                return ServidorSimulado::json(401, "{}");
            return ServidorSimulado::json(200, "{}");
        });
        esperar(TokenService::saveToken(QStringLiteral("negocio")));
        esperar(TokenService::saveRefreshToken(QStringLiteral("rn")));
        // The super-token calls are not awaited: they return nothing to wait on. hasSuperToken
        // sees the token immediately afterwards.
        TokenService::saveSuperToken(QStringLiteral("super1"));
        TokenService::saveSuperRefreshToken(QStringLiteral("sr1"));
        QVERIFY(TokenService::hasSuperToken());
        // The super token goes out first and gets a 401. The refresh is made with the super
        // refresh token, and the resend carries the super access token that came back.
        QCOMPARE(esperar(ApiClient::get(QStringLiteral("/api/x"))).status, 200);
        const auto envios = srv.de("GET", "/api/x");
        QCOMPARE(envios.size(), 2);
        QCOMPARE(envios[1].cabecera("authorization"), QByteArray("Bearer super2"));
        QCOMPARE(srv.de("POST", "/auth/refresh").first().cabecera("authorization"), QByteArray("Bearer sr1"));
        // The super refresh token stays; the business tokens are untouched.
        QCOMPARE(esperar(TokenService::getRefreshToken()), std::optional<QString>(QStringLiteral("sr1")));
        // The stored business refresh token and access token are unchanged by the super refresh.
        QCOMPARE(esperar(TokenService::leerAlmacen(TokenService::kClaveRefresco)), std::optional<QString>(QStringLiteral("rn")));
        QCOMPARE(esperar(TokenService::leerAlmacen(TokenService::kClaveAcceso)), std::optional<QString>(QStringLiteral("negocio")));
        TokenService::clearSuperToken();
        // Forgetting the recorded requests makes first() below the /api/y request, which must fall
        // back to the business token.
        srv.olvidar();
        QCOMPARE(esperar(ApiClient::get(QStringLiteral("/api/y"))).status, 200);
        QCOMPARE(srv.peticiones().first().cabecera("authorization"), QByteArray("Bearer negocio"));
        // deleteToken forgets the super tokens too.
        TokenService::saveSuperToken(QStringLiteral("s"));
        esperar(TokenService::deleteToken());
        QVERIFY(!TokenService::hasSuperToken());
    }

    // After deleteToken, reading the tokens is answered from the cache without a new read of the
    // store. The read counter stays the same.
    void borrarNoVuelveALeerElAlmacen()
    {
        esperar(TokenService::saveToken(QStringLiteral("t")));
        esperar(TokenService::deleteToken());
        const int lecturas = TokenService::lecturasAlmacen();
        QCOMPARE(esperar(TokenService::getToken()), std::optional<QString>());
        QCOMPARE(esperar(TokenService::getRefreshToken()), std::optional<QString>());
        QCOMPARE(TokenService::lecturasAlmacen(), lecturas);
        // A direct read of the store also finds nothing, so deleteToken removed the entries from
        // the store and not just from the cache.
        QCOMPARE(esperar(TokenService::leerAlmacen(TokenService::kClaveAcceso)), std::optional<QString>());
        QCOMPARE(esperar(TokenService::leerAlmacen(TokenService::kClaveRefresco)), std::optional<QString>());
    }

    void elAlmacenSeLeeUnaVezPorEjecucion()
    {
        esperar(TokenService::saveToken(QStringLiteral("guardado")));
        // Dropping the cache forces one real read. After that, the second getToken is served from
        // the cache: one read for two calls.
        TokenService::descartarCache();
        const int lecturas = TokenService::lecturasAlmacen();
        QCOMPARE(esperar(TokenService::getToken()), std::optional<QString>(QStringLiteral("guardado")));
        QCOMPARE(esperar(TokenService::getToken()), std::optional<QString>(QStringLiteral("guardado")));
        QCOMPARE(TokenService::lecturasAlmacen(), lecturas + 1);
    }

    // --- password pending -------------------------------------------------------------------

    void passwordPendiente_data()
    {
        // The password-pending callback fires only for a 403 whose debe_cambiar_password is the
        // JSON boolean true. The text "true", false, a non-JSON body, a missing flag, or any other
        // status does not fire it.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<int>("llamadas");
        QTest::newRow("403 boolean true") << 403 << QByteArray(R"({"debe_cambiar_password":true})") << 1;
        QTest::newRow("403 text true") << 403 << QByteArray(R"({"debe_cambiar_password":"true"})") << 0;
        QTest::newRow("403 false") << 403 << QByteArray(R"({"debe_cambiar_password":false})") << 0;
        QTest::newRow("403 not json") << 403 << QByteArray("Forbidden") << 0;
        QTest::newRow("403 without flag") << 403 << QByteArray(R"({"mensaje":"no"})") << 0;
        QTest::newRow("400 boolean true") << 400 << QByteArray(R"({"debe_cambiar_password":true})") << 0;
    }

    void passwordPendiente()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(int, llamadas);
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        srv.responder([&](const PeticionSimulada &) { return ServidorSimulado::json(status, cuerpo); });
        // A PATCH with an empty body. The answer still reaches the caller with its own status
        // whatever the callback did.
        const RespuestaApi r = esperar(ApiClient::patch(QStringLiteral("/api/x"), {}));
        QCOMPARE(r.status, status);
        QCOMPARE(pendientes_, llamadas);
    }

    void passwordPendienteConElServidorReal()
    {
        // A business registered for this test, with a cashier created under it.
        const NegocioPrueba admin = registrarNegocio(*http_, QStringLiteral("pend"));
        QVERIFY(admin.idNegocio > 0);
        const NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, admin, QStringLiteral("cajero_pend"), QStringLiteral("Cajero"),
                                                        {{QStringLiteral("VENTAS"), QJsonArray{QStringLiteral("ver")}}}, true);
        QVERIFY(!cajero.access.isEmpty());
        constantes::fijarDireccionServidor(srv_->url());
        esperar(TokenService::saveToken(cajero.access));
        // The cashier's access token is used to read the admin business's locations. The real
        // server refuses with 403, and the callback is expected to fire once.
        const RespuestaApi r = esperar(ApiClient::get(QStringLiteral("/api/sedes/%1").arg(admin.idNegocio)));
        QCOMPARE(r.status, 403);
        QCOMPARE(pendientes_, 1);
    }

    // --- against the real server ------------------------------------------------------------

    void refrescoCompartidoConElServidorReal()
    {
        // Against the real server: three concurrent requests with an unknown access token share
        // one real refresh.
        const NegocioPrueba admin = registrarNegocio(*http_, QStringLiteral("refresco"));
        QVERIFY(admin.idNegocio > 0);
        constantes::fijarDireccionServidor(srv_->url());
        // An access token the server does not know, and a good refresh token.
        esperar(TokenService::saveToken(QStringLiteral("desconocido")));
        esperar(TokenService::saveRefreshToken(admin.refresh));
        const auto contarRefrescos = [&] {
            // Counts the refresh tokens the server keeps. The difference before and after shows
            // how many refreshes the server actually served.
            return srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM tokens WHERE tipo = 'refresco'")).toInt();
        };
        const int antes = contarRefrescos();
        const QString ruta = QStringLiteral("/api/sedes/%1").arg(admin.idNegocio);
        // The same route three times. All three are in flight when their 401s come back.
        const auto respuestas = tresGets({ruta, ruta, ruta});
        for (const RespuestaApi &r : respuestas) {
            QCOMPARE(r.status, 200);
            QVERIFY(r.objeto()->value(QStringLiteral("sedes")).isArray());
        }
        // One refresh issued exactly one new pair.
        QCOMPARE(contarRefrescos(), antes + 1);
        QCOMPARE(expiradas_, 0);
        // The refresh rotated the refresh token, so the stored one is no longer the token from
        // registration.
        QVERIFY(esperar(TokenService::getRefreshToken()) != std::optional<QString>(admin.refresh));
    }

    // --- the server's clock ------------------------------------------------------------------

    void fechaHttp_data()
    {
        // Only the fixed-length form of an HTTP date is accepted, with surrounding spaces ignored.
        // The obsolete form, ISO text and an empty value give no date.
        QTest::addColumn<QByteArray>("texto");
        QTest::addColumn<QDateTime>("instante");
        const auto utc = [](int a, int m, int d, int h, int mi, int se) { return QDateTime(QDate(a, m, d), QTime(h, mi, se), QTimeZone::utc()); };
        QTest::newRow("as sent") << QByteArray("Tue, 15 Dec 2026 11:09:55 GMT") << utc(2026, 12, 15, 11, 9, 55);
        QTest::newRow("single-digit day, spaces around") << QByteArray(" Sun, 06 Nov 1994 08:49:37 GMT ") << utc(1994, 11, 6, 8, 49, 37);
        QTest::newRow("obsolete form") << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT") << QDateTime();
        QTest::newRow("local time") << QByteArray("2026-12-15T11:09:55") << QDateTime();
        QTest::newRow("missing") << QByteArray() << QDateTime();
    }
    void fechaHttp()
    {
        QFETCH(QByteArray, texto);
        QFETCH(QDateTime, instante);
        const std::optional<QDateTime> d = ApiClient::leerFechaHttp(texto);
        // An invalid QDateTime in a row means no date is expected at all.
        QCOMPARE(d.has_value(), instante.isValid());
        if (d)
            QCOMPARE(d->toMSecsSinceEpoch(), instante.toMSecsSinceEpoch());
    }

    // The Date of the last answer sets how far the server's clock is from this one: an hour ahead
    // from a server that says so, none from the real server on this machine, and an answer without
    // a Date leaves it as it was. (Bounds of a minute leave room for a slow answer.)
    void relojDelServidor()
    {
        ServidorSimulado simulado;
        constantes::fijarDireccionServidor(simulado.url());
        const QDateTime enUnaHora = QDateTime::currentDateTimeUtc().addSecs(3600);
        // Formatted with the C locale, so day and month names are English whatever the machine's
        // locale is, as the Date format requires.
        simulado.setCabeceras({{"Date", QLocale::c().toString(enUnaHora, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1()}});
        const auto desfase = [] { return std::chrono::duration_cast<std::chrono::seconds>(reloj::desfaseServidor()).count(); };
        QCOMPARE(esperar(ApiClient::get(QStringLiteral("/api/hora"))).status, 200);
        // The Date has whole seconds and the answer takes time to arrive. An offset of one hour
        // therefore reads as slightly under 3600, for example 3599, and the bounds accept 3541 to
        // 3601.
        QVERIFY2(desfase() > 3540 && desfase() <= 3601, qPrintable(QString::number(desfase())));
        simulado.setCabeceras({});
        QCOMPARE(esperar(ApiClient::get(QStringLiteral("/api/hora"))).status, 200);
        // The second answer carries no Date, and the offset from the first one stays.
        QVERIFY2(desfase() > 3540 && desfase() <= 3601, qPrintable(QString::number(desfase())));

        constantes::fijarDireccionServidor(srv_->url());
        // Any answer counts here, even a 404 from an unknown route. It only needs to arrive with
        // the real server's Date, which brings the offset back near zero.
        QVERIFY(esperar(ApiClient::enviarDirecto("GET", QStringLiteral("/api/no-existe"), {}, {})).conectada());
        QVERIFY2(std::abs(desfase()) < 60, qPrintable(QString::number(desfase())));
    }

    // This workstation's clock thirty days behind the server's. The keys it makes carry the
    // server's time (its clock moved by what the last answer's Date told), so the server keeps
    // them and replays a retry; a key dated by the workstation's own clock would be refused as
    // older than the server keeps keys. A dialog left open longer than the server keeps its key
    // is told to check the write, and its next try carries a new key.
    void clavesConElRelojDelServidor()
    {
        using namespace std::chrono;
        // The real server's clock, moved 30 days ahead of this machine for this test.
        Reloj &relojServidor = srv_->servidor().servicios().reloj;
        relojServidor.fijar(QDateTime::currentDateTimeUtc().addDays(30));
        const NegocioPrueba admin = registrarNegocio(*http_, QStringLiteral("desfase"));
        QVERIFY(admin.idNegocio > 0);
        constantes::fijarDireccionServidor(srv_->url());
        esperar(TokenService::saveToken(admin.access));
        // This first answer teaches the client the 30-day offset. Keys made after it carry the
        // server's time.
        QCOMPARE(esperar(ApiClient::get(QStringLiteral("/api/sedes/%1").arg(admin.idNegocio))).status, 200);

        const QString clave = ApiClient::nuevaClaveIdempotencia();
        // A key reads "fe-<microseconds>-<hex>". Section 1 is the microseconds; dividing by
        // 1,000,000 gives seconds, for example "fe-1767225600000000-00" gives 1767225600.
        const qint64 segundosClave = clave.section(QLatin1Char('-'), 1, 1).toLongLong() / 1'000'000;
        QVERIFY2(std::abs(segundosClave - relojServidor.segundos()) < 60, qPrintable(clave));
        const auto sedes = [&](const QString &nombre) {
            return srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM sedes WHERE id_negocio = :n AND nombre = :s"),
                                    {{":n", admin.idNegocio}, {":s", nombre}}).toInt();
        };
        const QJsonObject norte{{QStringLiteral("nombre"), QStringLiteral("Sede desfase")}, {QStringLiteral("id_negocio"), admin.idNegocio}};
        // The same key twice. The second POST gets the first answer back, body and all, and only
        // one location exists.
        const RespuestaApi primera = esperar(ApiClient::post(QStringLiteral("/api/sedes"), norte, std::nullopt, clave));
        QCOMPARE(primera.status, 201);
        const RespuestaApi repetida = esperar(ApiClient::post(QStringLiteral("/api/sedes"), norte, std::nullopt, clave));
        QCOMPARE(repetida.status, 201);
        QCOMPARE(repetida.cuerpo, primera.cuerpo);
        QCOMPARE(sedes(QStringLiteral("Sede desfase")), 1);

        // Microseconds from this machine's own clock, 30 days behind the server's.
        const qint64 microsLocales = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
        const QJsonObject sur{{QStringLiteral("nombre"), QStringLiteral("Sede local")}, {QStringLiteral("id_negocio"), admin.idNegocio}};
        const RespuestaApi local = esperar(ApiClient::post(QStringLiteral("/api/sedes"), sur, std::nullopt,
                                                           ApiClient::formatearClaveIdempotencia(microsLocales, 1, 2)));
        // The server refuses the key dated by the local clock with 409 and creates nothing.
        QCOMPARE(local.status, 409);
        QCOMPARE(sedes(QStringLiteral("Sede local")), 0);

        // A dialog's key made now, sent after the server stopped keeping it.
        IntentoEscritura intento;
        // The key is taken before the server's clock jumps past the time it keeps keys, plus an
        // hour.
        const QString vieja = intento.clave(sur);
        relojServidor.avanzar(srv_->servidor().servicios().config.vigenciaIdempotenciaSeg + 3600);
        // The write is sent with an access token issued after the jump.
        const RespuestaHttp entrada = http_->post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), admin.username},
                                                                                   {QStringLiteral("password"), admin.password}});
        esperar(TokenService::saveToken(entrada.json.value(QStringLiteral("access_token")).toString()));
        const ResultadoServicio refusal = ResultadoServicio::desde(esperar(ApiClient::post(QStringLiteral("/api/sedes"), sur, std::nullopt, vieja)));
        QVERIFY(!refusal.exito());
        // ResultadoServicio turns the refusal into a message asking the user to check whether the
        // write was recorded.
        QVERIFY2(refusal.texto().contains(QStringLiteral("Verifica si la operación quedó registrada")), qPrintable(refusal.texto()));
        QCOMPARE(sedes(QStringLiteral("Sede local")), 0);
        // After the refusal, the same dialog hands out a different key for the same body, and
        // keeps it on the next call.
        const QString nueva = intento.clave(sur);
        QVERIFY(nueva != vieja);
        QCOMPARE(intento.clave(sur), nueva);
        QCOMPARE(esperar(ApiClient::post(QStringLiteral("/api/sedes"), sur, std::nullopt, nueva)).status, 201);
        QCOMPARE(sedes(QStringLiteral("Sede local")), 1);

        // Gives the clock back, and lets one more answer reset the client's offset, so later tests
        // do not inherit 30 days.
        relojServidor.soltar();
        QVERIFY(esperar(ApiClient::enviarDirecto("GET", QStringLiteral("/api/no-existe"), {}, {})).conectada());
    }

    void conexionFallidaEsUnValor()
    {
        // Port 1 on the loopback address, where the connection is expected to be refused.
        constantes::fijarDireccionServidor(QStringLiteral("http://127.0.0.1:1"));
        const RespuestaApi r = esperar(ApiClient::get(QStringLiteral("/api/x")));
        QVERIFY(!r.conectada());
        QVERIFY(!r.error.isEmpty());
        const ResultadoServicio res = ResultadoServicio::desde(r);
        QVERIFY(!res.exito());
        // In Spanish: the network layer's own "Connection refused" stays in the log.
        QCOMPARE(res.texto(), QStringLiteral("Error de conexión: no se pudo conectar con el servidor"));
    }

    // Every transport failure reads as a Spanish sentence.
    void fallosDeRedEnEspanol_data()
    {
        // Each network error maps to its own Spanish sentence. An error with no sentence of its
        // own, such as ProtocolFailure, gets the generic one.
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("texto");
        QTest::newRow("rechazada") << int(QNetworkReply::ConnectionRefusedError) << "no se pudo conectar con el servidor";
        QTest::newRow("dns") << int(QNetworkReply::HostNotFoundError)
                             << "no se encontró el servidor; revisa la dirección y tu conexión a internet";
        QTest::newRow("tiempo") << int(QNetworkReply::TimeoutError) << "el servidor tardó demasiado en responder";
        QTest::newRow("tls") << int(QNetworkReply::SslHandshakeFailedError)
                             << "no se pudo establecer una conexión segura con el servidor (certificado no válido)";
        QTest::newRow("cerrada") << int(QNetworkReply::RemoteHostClosedError) << "el servidor cerró la conexión antes de responder";
        QTest::newRow("sin red") << int(QNetworkReply::TemporaryNetworkFailureError) << "no hay conexión de red";
        QTest::newRow("proxy") << int(QNetworkReply::ProxyNotFoundError) << "no se pudo conectar a través del proxy de la red";
        QTest::newRow("otro") << int(QNetworkReply::ProtocolFailure) << "no se pudo conectar con el servidor";
    }
    void fallosDeRedEnEspanol()
    {
        QFETCH(int, error);
        QFETCH(QString, texto);
        QCOMPARE(ApiClient::textoFalloRed(QNetworkReply::NetworkError(error)), texto);
    }

    // A handler that never replies, with a 300 ms limit. The answer is not connected, is marked
    // vencida, and the POST is sent only once.
    void esperaVencidaEsUnFallo()
    {
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        srv.manejar([](const PeticionSimulada &, ServidorSimulado::Contestar) { /* never answers */ });
        const RespuestaApi r = esperar(ApiClient::post(QStringLiteral("/api/lento"), {}, std::chrono::milliseconds(300)));
        QVERIFY(!r.conectada());
        QVERIFY(r.vencida);
        // TextoConexion::ErrorConServidor gives the timeout its own prefix ahead of the details.
        const ResultadoServicio res = ResultadoServicio::desde(r, {.conexion = TextoConexion::ErrorConServidor});
        QVERIFY(!res.exito());
        QVERIFY(res.texto().startsWith(QStringLiteral("Error de conexión con el servidor: ")));
        QCOMPARE(srv.contar("POST", "/api/lento"), 1);
    }

    // --- idempotency keys -------------------------------------------------------------------

    void claveIdempotencia_data()
    {
        // The key is "fe-", the decimal microseconds, then a and b in lower-case hex with no
        // leading zeros and no separator. For example, 0xff and 0x1 give "ff1", and 0 and 0 give
        // "00".
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<quint32>("a");
        QTest::addColumn<quint32>("b");
        QTest::addColumn<QString>("esperada");
        QTest::newRow("both zero") << Q_INT64_C(1767225600000000) << 0u << 0u << QStringLiteral("fe-1767225600000000-00");
        QTest::newRow("no leading zeros") << Q_INT64_C(1767225600000001) << 0xffu << 0x1u << QStringLiteral("fe-1767225600000001-ff1");
        QTest::newRow("largest draws") << Q_INT64_C(1767225600123456) << 0x3fffffffu << 0x3fffffffu
                                       << QStringLiteral("fe-1767225600123456-3fffffff3fffffff");
        QTest::newRow("lower case") << Q_INT64_C(1) << 0xabcdefu << 0x10u << QStringLiteral("fe-1-abcdef10");
    }

    void claveIdempotencia()
    {
        QFETCH(qint64, micros);
        QFETCH(quint32, a);
        QFETCH(quint32, b);
        QFETCH(QString, esperada);
        QCOMPARE(ApiClient::formatearClaveIdempotencia(micros, a, b), esperada);
    }

    void clavesAlAzarTienenElFormato()
    {
        // 16 decimal digits for the microseconds. For the random part, 2 to 16 hex digits: one to
        // eight per draw, as the "largest draws" row shows with eight each.
        const QRegularExpression formato(QStringLiteral("^fe-[0-9]{16}-[0-9a-f]{2,16}$"));
        QSet<QString> vistas;
        for (int i = 0; i < 500; ++i) {
            const QString k = ApiClient::nuevaClaveIdempotencia();
            QVERIFY2(formato.match(k).hasMatch(), qPrintable(k));
            vistas.insert(k);
        }
        // 500 keys, and none repeats.
        QCOMPARE(vistas.size(), 500);
    }

    // --- answer helpers ---------------------------------------------------------------------

    void textoPorCharset_data()
    {
        // How the body is decoded depends on the charset. JSON with no charset is UTF-8. Text with
        // no charset, or with a charset it does not know, is Latin-1. A named charset is used as
        // given.
        QTest::addColumn<QByteArray>("tipo");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<QString>("texto");
        const QByteArray utf8 = QStringLiteral("Sesión").toUtf8();
        const QByteArray latin1 = QStringLiteral("Sesión").toLatin1();
        QTest::newRow("json without charset is utf-8") << QByteArray("application/json") << utf8 << QStringLiteral("Sesión");
        QTest::newRow("json utf-8") << QByteArray("application/json; charset=utf-8") << utf8 << QStringLiteral("Sesión");
        QTest::newRow("text without charset is latin-1") << QByteArray("text/plain") << latin1 << QStringLiteral("Sesión");
        QTest::newRow("named latin-1") << QByteArray("application/json; charset=ISO-8859-1") << latin1 << QStringLiteral("Sesión");
        QTest::newRow("unknown charset is latin-1") << QByteArray("text/plain; charset=x-nada") << latin1 << QStringLiteral("Sesión");
    }

    void textoPorCharset()
    {
        QFETCH(QByteArray, tipo);
        QFETCH(QByteArray, cuerpo);
        QFETCH(QString, texto);
        QCOMPARE(respuesta(200, cuerpo, tipo).texto(), texto);
    }

    void resultadoServicio_data()
    {
        QTest::addColumn<RespuestaApi>("r");
        QTest::addColumn<QList<int>>("estados");
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("exito");
        QTest::addColumn<QString>("claveTexto");
        QTest::addColumn<QString>("texto");
        const QList<int> s201{201};
        const QList<int> s200{200};
        // ModoExito::Estado judges success by the status alone. A 200 when only 201 is listed
        // fails, yet its message text is still read.
        const int estado = int(ModoExito::Estado);
        QTest::newRow("201 expected") << respuesta(201, R"({"mensaje":"Cliente creado"})") << s201 << estado << true
                                      << "message" << "Cliente creado";
        QTest::newRow("200 when 201 expected") << respuesta(200, R"({"mensaje":"ok"})") << s201 << estado << false << "message" << "ok";
        QTest::newRow("error text") << respuesta(409, R"({"error":"Duplicado"})") << s201 << estado << false << "message" << "Duplicado";
        // When both are present, "mensaje" is preferred over "error".
        QTest::newRow("mensaje before error") << respuesta(400, R"({"error":"E","mensaje":"M"})") << s201 << estado << false
                                              << "message" << "M";
        QTest::newRow("default text") << respuesta(201, "{}") << s201 << estado << true << "message" << "Hecho";
        // A body that is not JSON fails even with an expected status. The text names the HTTP
        // status.
        QTest::newRow("not json") << respuesta(201, "<html>") << s201 << estado << false << "message"
                                  << "Error de conexión: la respuesta del servidor no es válida (HTTP 201)";
        QTest::newRow("no connection") << sinConexion() << s201 << estado << false << "message" << "Error de conexión: Connection refused";
        // EstadoYCuerpo also needs "success" to be the JSON boolean true. If it is missing or is
        // the text "true", the result fails. These rows still show the default text.
        QTest::newRow("body success true") << respuesta(200, R"({"success":true})") << s200 << int(ModoExito::EstadoYCuerpo) << true
                                           << "message" << "Hecho";
        QTest::newRow("body success missing") << respuesta(200, "{}") << s200 << int(ModoExito::EstadoYCuerpo) << false << "message"
                                              << "Hecho";
        QTest::newRow("success text true") << respuesta(200, R"({"success":"true"})") << s200 << int(ModoExito::EstadoYCuerpo) << false
                                           << "message" << "Hecho";
    }

    void resultadoServicio()
    {
        QFETCH(RespuestaApi, r);
        QFETCH(QList<int>, estados);
        QFETCH(int, modo);
        QFETCH(bool, exito);
        QFETCH(QString, claveTexto);
        QFETCH(QString, texto);
        const ResultadoServicio res = ResultadoServicio::desde(r, {.estadosExito = estados,
                                                                   .porDefecto = QStringLiteral("Hecho"),
                                                                   .modo = ModoExito(modo)});
        QCOMPARE(res.exito(), exito);
        // The result is a map: the text is read under claveTexto, and "data" is present exactly
        // when the answer decoded as JSON.
        QCOMPARE(res.valor(claveTexto).toString(), texto);
        QCOMPARE(res.contiene(QStringLiteral("data")), r.json().has_value());
    }

    void resultadoConClavesDeFalloYCarga()
    {
        // On success, the default text goes under "mensaje" and nuevo_saldo is copied from the
        // body. On failure, the text goes under "error", and porDefectoSoloEnExito keeps the
        // default out.
        const ReglaResultado regla{.estadosExito = {200},
                                   .clavesTexto = {QStringLiteral("message"), QStringLiteral("error")},
                                   .porDefecto = QStringLiteral("Guardado"),
                                   .claveTexto = QStringLiteral("mensaje"),
                                   .claveTextoFallo = QStringLiteral("error"),
                                   .porDefectoSoloEnExito = true,
                                   .clavesCarga = {QStringLiteral("nuevo_saldo")}};
        const ResultadoServicio ok = ResultadoServicio::desde(respuesta(200, R"({"nuevo_saldo":1500})"), regla);
        QVERIFY(ok.exito());
        QCOMPARE(ok.valor(QStringLiteral("mensaje")).toString(), QStringLiteral("Guardado"));
        QCOMPARE(ok.valor(QStringLiteral("nuevo_saldo")).toDouble(), 1500.0);
        const ResultadoServicio no = ResultadoServicio::desde(respuesta(400, "{}"), regla);
        QVERIFY(!no.exito());
        // A failed empty body has no text, so neither "error" nor "mensaje" is set.
        QVERIFY(!no.contiene(QStringLiteral("error")));
        QVERIFY(!no.contiene(QStringLiteral("mensaje")));
        // With SinConexion, a transport failure becomes just success false and a fixed message.
        const ResultadoServicio red = ResultadoServicio::desde(sinConexion(), {.conexion = TextoConexion::SinConexion});
        QCOMPARE(red.mapa(), (QJsonObject{{QStringLiteral("success"), false},
                                          {QStringLiteral("message"), QStringLiteral("No se pudo conectar con el servidor")}}));
        // CuerpoOk takes success from the body key "ok". A 500 with ok true still succeeds.
        const ResultadoServicio okBody = ResultadoServicio::desde(respuesta(500, R"({"ok":true})"),
                                                                  {.modo = ModoExito::CuerpoOk, .claveExito = QStringLiteral("ok")});
        QVERIFY(okBody.exito());
    }

    // Every answer becomes the same page shape. The items come from the first listed key present,
    // "items" or "clientes". "stats" or "resumen" go into stats. Failures give an empty page with
    // total_pages 0.
    void paginaLista_data()
    {
        QTest::addColumn<RespuestaApi>("r");
        QTest::addColumn<int>("fallo");
        QTest::addColumn<int>("calcular");
        QTest::addColumn<QJsonObject>("esperada");
        const int conRed = int(FalloPagina::ConRed);
        const int solo = int(FalloPagina::SoloError);
        QTest::newRow("page") << respuesta(200, R"({"clientes":[{"id":1}],"total":41,"page":2,"per_page":20,"total_pages":3,"stats":{"a":1}})")
                              << solo << 0
                              << QJsonObject{{"items", QJsonArray{QJsonObject{{"id", 1}}}}, {"total", 41}, {"page", 2}, {"per_page", 20},
                                             {"total_pages", 3}, {"stats", QJsonObject{{"a", 1}}}};
        QTest::newRow("missing pages is 1") << respuesta(200, R"({"items":[],"total":41,"resumen":{"b":2}})") << solo << 0
                                            << QJsonObject{{"items", QJsonArray{}}, {"total", 41}, {"page", 1}, {"per_page", 20},
                                                           {"total_pages", 1}, {"stats", QJsonObject{{"b", 2}}}};
        // With calcularPaginasCon at 20, the pages are computed: 41 items at 20 per page gives
        // ceil(41/20) = 3. A total of 0 still gives 1 page.
        QTest::newRow("computed pages") << respuesta(200, R"({"items":[],"total":41})") << solo << 20
                                        << QJsonObject{{"items", QJsonArray{}}, {"total", 41}, {"page", 1}, {"per_page", 20},
                                                       {"total_pages", 3}, {"stats", QJsonObject{}}};
        QTest::newRow("computed pages at least 1") << respuesta(200, R"({"items":[]})") << solo << 20
                                                   << QJsonObject{{"items", QJsonArray{}}, {"total", 0}, {"page", 1}, {"per_page", 20},
                                                                  {"total_pages", 1}, {"stats", QJsonObject{}}};
        // ConRed marks network failures and undecodable bodies with error_red. An HTTP error gets
        // error_red false plus its status. SoloError only sets error. SinBandera looks like an
        // empty page.
        QTest::newRow("network failure") << sinConexion() << conRed << 0
                                         << QJsonObject{{"items", QJsonArray{}}, {"total", 0}, {"page", 1}, {"per_page", 20},
                                                        {"total_pages", 0}, {"error", true}, {"error_red", true}};
        QTest::newRow("undecodable") << respuesta(200, "<html>") << conRed << 0
                                     << QJsonObject{{"items", QJsonArray{}}, {"total", 0}, {"page", 1}, {"per_page", 20},
                                                    {"total_pages", 0}, {"error", true}, {"error_red", true}};
        QTest::newRow("server error") << respuesta(500, "{}") << conRed << 0
                                      << QJsonObject{{"items", QJsonArray{}}, {"total", 0}, {"page", 1}, {"per_page", 20},
                                                     {"total_pages", 0}, {"error", true}, {"error_red", false}, {"status", 500}};
        QTest::newRow("error only") << respuesta(500, "{}") << solo << 0
                                    << QJsonObject{{"items", QJsonArray{}}, {"total", 0}, {"page", 1}, {"per_page", 20},
                                                   {"total_pages", 0}, {"error", true}};
        QTest::newRow("no flag") << respuesta(500, "{}") << int(FalloPagina::SinBandera) << 0
                                 << QJsonObject{{"items", QJsonArray{}}, {"total", 0}, {"page", 1}, {"per_page", 20},
                                                {"total_pages", 0}, {"stats", QJsonObject{}}};
    }

    void paginaLista()
    {
        QFETCH(RespuestaApi, r);
        QFETCH(int, fallo);
        QFETCH(int, calcular);
        QFETCH(QJsonObject, esperada);
        // porPagina 20 fills per_page whenever the answer leaves it out.
        const PaginaLista p = PaginaLista::desde(r, {.porPagina = 20,
                                                     .clavesItems = {QStringLiteral("items"), QStringLiteral("clientes")},
                                                     .fallo = FalloPagina(fallo),
                                                     .calcularPaginasCon = calcular});
        QCOMPARE(p.toJson(), esperada);
    }

    // The key of a dialog's write: kept while the body is the same (a retry, a double click),
    // new when the body changed (a corrected attempt) or after the write concluded.
    void intentoEscritura()
    {
        IntentoEscritura intento;
        const QJsonObject cuerpo{{"id_producto", 10}, {"cantidad", 1.5}};
        // Keys from IntentoEscritura share the "fe-" format of the client's keys.
        const QString primera = intento.clave(cuerpo);
        QVERIFY(primera.startsWith(QStringLiteral("fe-")));
        QCOMPARE(intento.clave(cuerpo), primera);
        QCOMPARE(intento.clave(QJsonObject{{"cantidad", 1.5}, {"id_producto", 10}}), primera);   // the same body, keys in another order
        QJsonObject corregido = cuerpo;
        corregido.insert(QStringLiteral("cantidad"), 1);
        const QString segunda = intento.clave(corregido);
        QVERIFY(segunda != primera);
        QCOMPARE(intento.clave(corregido), segunda);
        // Back to the first body: it is a new attempt, not the first one replayed.
        const QString tercera = intento.clave(cuerpo);
        QVERIFY(tercera != primera && tercera != segunda);
        // Concluding the write ends the attempt, so even the same body gets a new key.
        intento.concluir();
        QVERIFY(intento.clave(cuerpo) != tercera);
        // Two dialogs never share a key.
        IntentoEscritura otro;
        QVERIFY(otro.clave(cuerpo) != intento.clave(cuerpo));
    }

    // manual() builds the query string. The search is percent-encoded UTF-8: í becomes %C3%AD, a
    // space %20 and & %26.
    void consultaLista()
    {
        ConsultaLista c{.pagina = 2, .porPagina = 10, .busqueda = QStringLiteral("ana maría & co")};
        QCOMPARE(c.manual(), QStringLiteral("page=2&per_page=10&search=ana%20mar%C3%ADa%20%26%20co"));
        c.busqueda.clear();
        c.ordenarPor = QStringLiteral("nombre");
        c.ascendente = false;
        c.filtros = {{QStringLiteral("estado"), QStringLiteral("activo")}, {QStringLiteral("tipo"), QString()}};
        // An empty search is still sent. Filters come out in insertion order, and an empty filter
        // value is kept as "tipo=".
        QCOMPARE(c.manual(), QStringLiteral("page=2&per_page=10&search=&sort_by=nombre&ascending=false&estado=activo&tipo="));
        c.direccion = ConsultaLista::Direccion::Order;
        c.clavePorPagina = QStringLiteral("limit");
        // Direccion::Order turns ascending=false into order=desc, and clavePorPagina renames
        // per_page to limit.
        QCOMPARE(c.manual(), QStringLiteral("page=2&limit=10&search=&sort_by=nombre&order=desc&estado=activo&tipo="));
        // The same query compares equal; a filter set again replaces its value in place.
        ConsultaLista d = c;
        QVERIFY(d == c);
        // setFiltro replaces the value in place, so "estado" keeps its position in the string.
        d.setFiltro(QStringLiteral("estado"), QStringLiteral("inactivo"));
        QVERIFY(!(d == c));
        QCOMPARE(d.filtro(QStringLiteral("estado")), QStringLiteral("inactivo"));
        QCOMPARE(d.manual(), QStringLiteral("page=2&limit=10&search=&sort_by=nombre&order=desc&estado=inactivo&tipo="));
    }
};

// QTEST_MAIN runs the suite. The class declares Q_OBJECT in this .cpp, so the moc output for this
// file is included at the end.
QTEST_MAIN(TstApiClient)
#include "tst_api_client.moc"
