// The authentication service against the real server (and a scripted one for answers the real
// server does not give): sign-in stores the tokens, verification, the access keyword, password
// change and sign-up.
#include "apoyo_suite.h"
#include "servidor_simulado.h"

#include "services/api_client.h"
#include "services/auth_service.h"
#include "services/token_service.h"
#include "utils/constantes.h"

#include <QJsonDocument>
#include <QTest>

// Each slot sets the server address before it calls AuthService, because that address is global
// state held by constantes. The helpers iniciar, esperar and terminar and the members srv_ and
// fallo_ come from SuitePantallas.
class TstAuthService : public SuitePantallas {
    Q_OBJECT

    int expiradas_ = 0;

    // Reads one key straight from the token store instead of going through AuthService, so a test
    // sees what was actually saved. An empty optional means the key is absent, as after a rejected
    // login.
    std::optional<QString> guardado(const QString &clave) { return esperar(TokenService::leerAlmacen(clave)); }

private slots:
    // Starts the shared real server once for the whole suite. If it fails, fallo_ supplies the
    // reason for the message.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("auth"), ServidorPrueba::configuracionPrueba()), qPrintable(fallo_)); }

    // Qt Test runs init before every test function and before every data row, so each case starts
    // with no tokens and a zero counter.
    void init()
    {
        expiradas_ = 0;
        ApiClient::setOnSesionExpirada([this] { ++expiradas_; });
        esperar(TokenService::deleteToken());
        // Several tests point the client at a ServidorSimulado or at an unreachable port. Without
        // this reset, the next test would talk to that address instead of the real server.
        constantes::fijarDireccionServidor(srv_->url());
    }

    void cleanupTestCase()
    {
        // The callback captures this, so it is cleared before the suite ends.
        ApiClient::setOnSesionExpirada({});
        terminar();
    }

    // A single flow against the real server in which each step relies on the one before: sign-up
    // creates the user, login stores the tokens, and verification and password change use those
    // tokens.
    void registroEIngreso()
    {
        SolicitudRegistro s;
        // cuerpoRegistro fills the business fields for the tag svc1. They are copied one by one
        // into the request, and the person and account fields are set by hand.
        const QJsonObject c = cuerpoRegistro(QStringLiteral("svc1"));
        s.tipoPersona = c.value("tipo_persona").toString();
        s.nombreNegocio = c.value("nombre_negocio").toString();
        s.nit = c.value("nit").toString();
        s.emailNegocio = c.value("email_negocio").toString();
        s.direccion = c.value("direccion").toString();
        s.ciudad = c.value("ciudad").toString();
        s.departamento = c.value("departamento").toString();
        s.negocioModo = QStringLiteral("restaurante");
        s.numSedes = 2;
        s.nombres = QStringLiteral("Lucía");
        s.apellidos = QStringLiteral("Ramírez");
        s.tipoDocumento = QStringLiteral("CC");
        s.numeroDocumento = QStringLiteral("52000111");
        s.genero = QStringLiteral("femenino");
        s.email = QStringLiteral("lucia@svc1.co");
        s.celular = QStringLiteral("3005550000");
        s.salarioBase = 1500000;
        s.username = QStringLiteral("lucia_svc1");
        s.password = QStringLiteral("clave-segura-9");
        s.aceptaLegal = true;
        const ResultadoServicio r = esperar(AuthService::registrar(s));
        QVERIFY2(r.exito(), qPrintable(r.texto()));
        // A successful sign-up must return the new business id in data().
        QVERIFY(r.data().value("id_negocio").toInteger() > 0);
        // Sign-up stores no token.
        QCOMPARE(guardado(TokenService::kClaveAcceso), std::optional<QString>());

        // The same user name again: the server's own text.
        const ResultadoServicio otra = esperar(AuthService::registrar(s));
        // The duplicate is rejected, and the server's text is kept under the key "error", not
        // "mensaje".
        QVERIFY(!otra.exito());
        QCOMPARE(otra.valor("error").toString(), QStringLiteral("El nombre de usuario ya está en uso"));

        const ResultadoServicio l = esperar(AuthService::login(QStringLiteral("lucia_svc1"), QStringLiteral("clave-segura-9")));
        QVERIFY2(l.exito(), qPrintable(l.texto()));
        const QJsonObject u = l.data();
        QCOMPARE(u.value("username").toString(), QStringLiteral("lucia_svc1"));
        // negocio_modo comes back inside ajustes_operativos with the value given at sign-up.
        QCOMPARE(u.value("ajustes_operativos").toObject().value("negocio_modo").toString(), QStringLiteral("restaurante"));
        QVERIFY(guardado(TokenService::kClaveAcceso).has_value());
        QVERIFY(guardado(TokenService::kClaveRefresco).has_value());

        // The held token verifies and gives the same record.
        const std::optional<QJsonObject> v = esperar(AuthService::verifyToken());
        QVERIFY(v.has_value());
        // verifyToken answers with the same user as login, compared by id_usuario.
        QCOMPARE(v->value("id_usuario"), u.value("id_usuario"));

        // Password change with the held token.
        const ResultadoServicio mal = esperar(AuthService::cambiarPassword(QStringLiteral("otra-cosa"), QStringLiteral("nueva-clave-1")));
        // A wrong current password fails, and for this call the text comes under "message".
        // Sign-up, login and password change each use their own key for the error text.
        QVERIFY(!mal.exito());
        QCOMPARE(mal.valor("message").toString(), QStringLiteral("La contraseña actual no es correcta"));
        const ResultadoServicio bien = esperar(AuthService::cambiarPassword(QStringLiteral("clave-segura-9"), QStringLiteral("nueva-clave-1")));
        QVERIFY2(bien.exito(), qPrintable(bien.texto()));
        // Logging in with the new password proves the change reached the server.
        QVERIFY(esperar(AuthService::login(QStringLiteral("lucia_svc1"), QStringLiteral("nueva-clave-1"))).exito());
    }

    void ingresoRechazado()
    {
        const ResultadoServicio r = esperar(AuthService::login(QStringLiteral("nadie"), QStringLiteral("x")));
        QVERIFY(!r.exito());
        // An unknown user gets the server's text under "mensaje", and no access token is written.
        QCOMPARE(r.valor("mensaje").toString(), QStringLiteral("Usuario o contraseña incorrectos"));
        QCOMPARE(guardado(TokenService::kClaveAcceso), std::optional<QString>());
    }

    // Each row gives one canned status and body. "previo" is stored as the refresh token
    // beforehand, so the last column shows whether it survives. A 401 shows the server's mensaje,
    // or "Credenciales inválidas" when there is none. Bad JSON or a missing access_token fails
    // with a prefixed text. An access token without a refresh token still succeeds and keeps
    // "previo".
    void ingresoConRespuestasRaras_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<bool>("exito");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("acceso");
        QTest::addColumn<QString>("refresco");
        QTest::newRow("401 with mensaje") << 401 << QByteArray(R"({"mensaje":"Cuenta bloqueada"})") << false << "Cuenta bloqueada"
                                          << "" << "previo";
        QTest::newRow("401 without mensaje") << 401 << QByteArray(R"({"error":"x"})") << false << "Credenciales inválidas" << ""
                                             << "previo";
        QTest::newRow("200 not json") << 200 << QByteArray("<html>") << false
                                      << "Error al procesar la respuesta: la respuesta del servidor no es JSON válido" << "" << "previo";
        QTest::newRow("200 without access token") << 200 << QByteArray(R"({"usuario":{}})") << false
                                                   << "Error al procesar la respuesta: la respuesta no trae el token de acceso" << ""
                                                   << "previo";
        QTest::newRow("200 without refresh token") << 200 << QByteArray(R"({"access_token":"a1","usuario":{"id_usuario":3}})") << true
                                                   << "" << "a1" << "previo";
        QTest::newRow("200 with both") << 200 << QByteArray(R"({"access_token":"a1","refresh_token":"r1","usuario":{}})") << true << ""
                                       << "a1" << "r1";
    }

    void ingresoConRespuestasRaras()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, exito);
        QFETCH(QString, mensaje);
        QFETCH(QString, acceso);
        QFETCH(QString, refresco);
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        // The same reply is given to every request the fake receives.
        srv.responder([&](const PeticionSimulada &) { return ServidorSimulado::json(status, cuerpo); });
        esperar(TokenService::saveRefreshToken(QStringLiteral("previo")));
        const ResultadoServicio r = esperar(AuthService::login(QStringLiteral("  ana "), QStringLiteral("x y")));
        QCOMPARE(r.exito(), exito);
        QCOMPARE(r.valor("mensaje").toString(), mensaje);
        // value_or maps an absent key to an empty string, so "" in the table means nothing was
        // stored.
        QCOMPARE(guardado(TokenService::kClaveAcceso).value_or(QString()), acceso);
        QCOMPARE(guardado(TokenService::kClaveRefresco).value_or(QString()), refresco);
        // The service sends what it is given; trimming is the form's.
        const PeticionSimulada p = srv.peticiones().first();
        QCOMPARE(p.cabecera("content-type"), QByteArray("application/json"));
        // Login is sent without an authorization header.
        QVERIFY(!p.tiene("authorization"));
        QCOMPARE(QJsonDocument::fromJson(p.cuerpo).object(), (QJsonObject{{"username", "  ana "}, {"password", "x y"}}));
    }

    void ingresoSinServidor()
    {
        // Nothing listens on port 1 of the loopback address, so the connection fails.
        constantes::fijarDireccionServidor(QStringLiteral("http://127.0.0.1:1"));
        const ResultadoServicio r = esperar(AuthService::login(QStringLiteral("a"), QStringLiteral("b")));
        // The whole map is compared, so the result has only these two keys.
        QCOMPARE(r.mapa(), (QJsonObject{{"success", false}, {"mensaje", "Error de conexión: no se pudo contactar el servidor"}}));
    }

    // Statuses 401, 403, 404 and 422 must clear both tokens and call the expired callback once. A
    // 500 leaves both tokens in place.
    void verificacion_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("borra");
        QTest::newRow("401 after refresh") << 401 << true;
        QTest::newRow("403") << 403 << true;
        QTest::newRow("404") << 404 << true;
        QTest::newRow("422") << 422 << true;
        QTest::newRow("500 keeps tokens") << 500 << false;
    }

    void verificacion()
    {
        QFETCH(int, status);
        QFETCH(bool, borra);
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        // In every row the refresh route answers 500. So any clearing must follow the status given
        // to the other requests.
        srv.responder([&](const PeticionSimulada &p) {
            if (p.ruta == "/auth/refresh")
                return ServidorSimulado::json(500, "{}");   // a refresh failure that ends nothing
            return ServidorSimulado::json(status, "{}");
        });
        esperar(TokenService::saveToken(QStringLiteral("a")));
        esperar(TokenService::saveRefreshToken(QStringLiteral("r")));
        // verifyToken returns no record for any of these statuses, including 500.
        QCOMPARE(esperar(AuthService::verifyToken()), std::optional<QJsonObject>());
        QCOMPARE(guardado(TokenService::kClaveAcceso).has_value(), !borra);
        QCOMPARE(guardado(TokenService::kClaveRefresco).has_value(), !borra);
        // The callback runs once exactly when the tokens are cleared.
        QCOMPARE(expiradas_, borra ? 1 : 0);
    }

    void verificacionSinTokenNoPregunta()
    {
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        // When no token is held, verification returns nothing without contacting the server, as
        // the empty request list proves.
        QCOMPARE(esperar(AuthService::verifyToken()), std::optional<QJsonObject>());
        QCOMPARE(srv.peticiones().size(), 0);
    }

    void claveDeAccesoSuper()
    {
        // Only "clave-super" is accepted by the real server, and an empty keyword is refused.
        QVERIFY(esperar(AuthService::verificarClaveAccesoSuper(QStringLiteral("clave-super"))));
        QVERIFY(!esperar(AuthService::verificarClaveAccesoSuper(QStringLiteral("otra"))));
        QVERIFY(!esperar(AuthService::verificarClaveAccesoSuper(QString())));
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        srv.responder([](const PeticionSimulada &) { return ServidorSimulado::json(200, R"({"acceso":"true"})"); });
        // An "acceso" given as the string "true" does not count as accepted.
        QVERIFY(!esperar(AuthService::verificarClaveAccesoSuper(QStringLiteral("clave-super"))));
        // The keyword is sent as the only field, "clave", in the body.
        QCOMPARE(QJsonDocument::fromJson(srv.peticiones().first().cuerpo).object(), (QJsonObject{{"clave", "clave-super"}}));
    }

    void cambioSinTokenNoPregunta()
    {
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        const ResultadoServicio r = esperar(AuthService::cambiarPassword(QStringLiteral("a"), QStringLiteral("b")));
        // Without a held token the change fails locally with "Sesión no válida" and sends no
        // request.
        QCOMPARE(r.mapa(), (QJsonObject{{"success", false}, {"message", "Sesión no válida"}}));
        QCOMPARE(srv.peticiones().size(), 0);
    }

    void registroRespondido200EsFallo()
    {
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        // A 200 whose body says success:true is still a sign-up failure with "Error al registrar".
        srv.responder([](const PeticionSimulada &) { return ServidorSimulado::json(200, R"({"success":true})"); });
        QCOMPARE(esperar(AuthService::registrar({})).mapa(), (QJsonObject{{"success", false}, {"error", "Error al registrar"}}));
        constantes::fijarDireccionServidor(QStringLiteral("http://127.0.0.1:1"));
        // An unreachable server gives a sign-up text that differs from login's connection error.
        QCOMPARE(esperar(AuthService::registrar({})).mapa(),
                 (QJsonObject{{"success", false}, {"error", "No se pudo conectar con el servidor"}}));
    }

    // toJson writes all 36 keys even when most fields are unset.
    void cuerpoDeRegistroEnOrden()
    {
        SolicitudRegistro s;
        s.nombres = QStringLiteral("Ana");
        s.numSedes = 1;
        s.salarioBase = 1300000.5;
        s.fechaNacimiento = QDateTime(QDate(1990, 5, 17), QTime(0, 0));
        s.telefonoNegocio = QString();
        s.aceptaLegal = true;
        const QByteArray json = s.toJson();
        const QJsonObject o = QJsonDocument::fromJson(json).object();
        QCOMPARE(o.size(), 36);
        // The unset tipo_persona becomes JSON null.
        QVERIFY(o.value("tipo_persona").isNull());
        QCOMPARE(o.value("telefono_negocio").toString(), QString());
        // telefono_negocio was assigned QString() explicitly, so it is written as an empty string
        // rather than null.
        QVERIFY(o.value("telefono_negocio").isString());
        QCOMPARE(o.value("num_sedes").toInt(), 1);
        QCOMPARE(o.value("salario_base").toDouble(), 1300000.5);
        // The date of birth is written without a time-zone suffix.
        QCOMPARE(o.value("fecha_nacimiento").toString(), QStringLiteral("1990-05-17T00:00:00"));
        QCOMPARE(o.value("acepta_legal").toBool(), true);
        // The keys go in their fixed order.
        const QStringList orden{"tipo_persona", "nombre_negocio", "nit", "email_negocio", "telefono_negocio", "direccion", "ciudad",
                                "departamento", "sector", "negocio_modo", "num_sedes", "nombres", "apellidos", "tipo_documento",
                                "numero_documento", "genero", "fecha_nacimiento", "email", "celular", "direccion_empleado",
                                "ciudad_empleado", "departamento_empleado", "cargo", "tipo_contrato", "salario_base",
                                "fecha_ingreso", "eps", "afp_pension", "arl", "caja_compensacion", "banco", "tipo_cuenta",
                                "numero_cuenta", "username", "password", "acepta_legal"};
        // Each key is searched for from the position where the previous one was found. indexOf
        // returns -1 for a missing key, and a key placed earlier would be found before desde, so
        // either case fails. The quote and colon keep "email" from matching inside
        // "email_negocio".
        qsizetype desde = 0;
        for (const QString &k : orden) {
            const qsizetype en = json.indexOf('"' + k.toUtf8() + "\":", desde);
            QVERIFY2(en >= desde, qPrintable(k));
            desde = en;
        }
    }
};

// QTEST_MAIN provides main. The .moc include is needed because a Q_OBJECT class is defined in this
// .cpp file.
QTEST_MAIN(TstAuthService)
#include "tst_auth_service.moc"
