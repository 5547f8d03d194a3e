// Sign-up, sign-in, token rotation, password change, business isolation, rights,
// idempotency and bad input, over real HTTP against the in-process server.
// The whole suite runs on SQLite, and again on PostgreSQL when one is available.
#include "suite_servidor.h"
#include "core/base_datos.h"

#include <QJsonArray>
#include <QtTest>

// Server test suite for authentication and business boundaries. It inherits the server (srv_), the
// client (http_), the engine (motor_) and the businesses a_ and b_ from SuiteServidor. Slots run
// in declaration order, and some depend on data earlier ones left behind (branches, settings,
// sign-ins).
class PruebaAuth : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // The table name is glued into the SQL as text. A caller can therefore pass a table followed
    // by a WHERE clause, as registroInvalido does.
    qint64 contar(const QString &tabla)
    {
        return srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toLongLong();
    }

private slots:
    void initTestCase()
    {
        // Test configuration with its refresh grace turned off, so rotacionDeRefresco can see an
        // old refresh token refused.
        Configuracion c = ServidorPrueba::configuracionPrueba();
        c.graciaRefrescoSeg = 0; // a rotated refresh token is refused at once
        // a_ uses the default mode; b_ is registered in restaurant mode, which gives it the SALON
        // section.
        iniciar({{QStringLiteral("alfa")}, {QStringLiteral("beta"), QStringLiteral("restaurante")}}, c);
    }

    // The session record returned at sign-up carries the user, the business and its settings, and
    // the permissions. Verification returns the same user.
    void sesionCompleta()
    {
        // The session record carries what the client reads from it.
        const QJsonObject u = a_.usuario;
        QCOMPARE(u.value(QStringLiteral("username")).toString(), a_.username);
        // The name and the business address match the values that cuerpoRegistro sent at sign-up.
        QCOMPARE(u.value(QStringLiteral("nombre_completo")).toString(), QStringLiteral("Ana María Gómez"));
        QCOMPARE(u.value(QStringLiteral("debe_cambiar_password")), QJsonValue(false));
        QVERIFY(u.value(QStringLiteral("id_sede")).toInteger() > 0);
        QCOMPARE(u.value(QStringLiteral("direccion_negocio")).toString(), QStringLiteral("Calle 10 # 5-20"));
        QVERIFY(u.contains(QStringLiteral("telefono_negocio")));
        const QJsonObject aj = u.value(QStringLiteral("ajustes_operativos")).toObject();
        QCOMPARE(aj.value(QStringLiteral("negocio_modo")).toString(), QStringLiteral("comercio"));
        // The default setting here (false) holds because this slot runs before configuracion turns
        // it on for a_.
        QCOMPARE(aj.value(QStringLiteral("inventario_permitir_negativo")), QJsonValue(false));
        QVERIFY(aj.contains(QStringLiteral("doc_pie_legal")));
        const QJsonObject p = u.value(QStringLiteral("permisos")).toObject();
        QCOMPARE(p.value(QStringLiteral("es_admin")), QJsonValue(true));
        QVERIFY(p.value(QStringLiteral("secciones")).toArray().contains(QStringLiteral("PRODUCTOS")));
        // The commerce business lacks the restaurant section that the restaurant business b_ has.
        QVERIFY(!p.value(QStringLiteral("secciones")).toArray().contains(QStringLiteral("SALON")));
        const QJsonArray seccB = b_.usuario.value(QStringLiteral("permisos")).toObject().value(QStringLiteral("secciones")).toArray();
        QVERIFY(seccB.contains(QStringLiteral("SALON")));

        // Verify answers the same record.
        const RespuestaHttp v = http_->get(QStringLiteral("/auth/verify"), a_.access);
        QCOMPARE(v.status, 200);
        QVERIFY(v.contentType.startsWith("application/json"));
        QCOMPARE(v.json.value(QStringLiteral("usuario")).toObject().value(QStringLiteral("id_usuario")).toInteger(), a_.idUsuario);
    }

    void rotacionDeRefresco()
    {
        NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("rota"));
        // The refresh token goes in the Authorization header with an empty body.
        const auto refrescar = [&](const QString &token) {
            return http_->crudo("POST", QStringLiteral("/auth/refresh"), {}, {{"Authorization", "Bearer " + token.toUtf8()}});
        };
        const RespuestaHttp r1 = refrescar(n.refresh);
        QCOMPARE(r1.status, 200);
        const QString acceso2 = r1.json.value(QStringLiteral("access_token")).toString();
        const QString refresco2 = r1.json.value(QStringLiteral("refresh_token")).toString();
        // Each rotation hands out a new pair, different from the one it replaces.
        QVERIFY(!acceso2.isEmpty() && acceso2 != n.access);
        QVERIFY(!refresco2.isEmpty() && refresco2 != n.refresh);
        QCOMPARE(http_->get(QStringLiteral("/auth/verify"), acceso2).status, 200);
        // The old refresh token is spent (grace 0); the new one works once too.
        QCOMPARE(refrescar(n.refresh).status, 401);
        QCOMPARE(refrescar(refresco2).status, 200);
        // An unknown token and a missing header both get 401.
        QCOMPARE(refrescar(QStringLiteral("inventado")).status, 401);
        QCOMPARE(http_->crudo("POST", QStringLiteral("/auth/refresh"), {}, {}).status, 401);
        // A refresh token is not an access token, nor the reverse.
        QCOMPARE(http_->get(QStringLiteral("/auth/verify"), refresco2).status, 401);
        QCOMPARE(refrescar(acceso2).status, 401);
    }

    void graciaDeRefresco()
    {
        // With a grace period, the previous token still works for a moment (a lost answer
        // must not end the session).
        Configuracion c = ServidorPrueba::configuracionPrueba();
        c.graciaRefrescoSeg = 60;
        // A second server on the same engine with a 60-second grace. It and its client live only
        // for this slot.
        ServidorPrueba otro(motor_, c);
        QVERIFY2(otro.iniciado(), qPrintable(otro.error()));
        ClienteHttp h(otro.url());
        NegocioPrueba n = registrarNegocio(h, QStringLiteral("gracia"));
        const QList<QPair<QByteArray, QByteArray>> cab{{"Authorization", "Bearer " + n.refresh.toUtf8()}};
        QCOMPARE(h.crudo("POST", QStringLiteral("/auth/refresh"), {}, cab).status, 200);
        // With the grace period the same refresh token works twice in a row.
        QCOMPARE(h.crudo("POST", QStringLiteral("/auth/refresh"), {}, cab).status, 200);
    }

    void cambioDePassword()
    {
        NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("clave"));
        const auto cambiar = [&](const QString &actual, const QString &nueva) {
            return http_->post(QStringLiteral("/auth/cambiar-password"),
                               {{QStringLiteral("password_actual"), actual}, {QStringLiteral("password_nueva"), nueva}}, n.access);
        };
        RespuestaHttp r = cambiar(QStringLiteral("equivocada"), QStringLiteral("nueva-clave-1"));
        // A wrong current password is a 400 with a message, so the session is kept.
        QCOMPARE(r.status, 400); // a business refusal, never 401
        QVERIFY(!r.json.value(QStringLiteral("mensaje")).toString().isEmpty());
        // The new password with leading and trailing blanks is refused, and the message mentions
        // the spaces.
        r = cambiar(n.password, QStringLiteral(" con-espacios "));
        QCOMPARE(r.status, 400);
        QVERIFY(r.json.value(QStringLiteral("mensaje")).toString().contains(QStringLiteral("espacios")));
        r = cambiar(n.password, QStringLiteral("nueva-clave-1"));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(true));
        const auto entrar = [&](const QString &p) {
            return http_->post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), n.username}, {QStringLiteral("password"), p}});
        };
        // After the change the old password no longer signs in (400); the new one does.
        QCOMPARE(entrar(n.password).status, 400);
        const RespuestaHttp l = entrar(QStringLiteral("nueva-clave-1"));
        QCOMPARE(l.status, 200);
        QCOMPARE(l.json.value(QStringLiteral("usuario")).toObject().value(QStringLiteral("id_usuario")).toInteger(), n.idUsuario);
        // The user name is trimmed at sign-in.
        QCOMPARE(http_->post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), QStringLiteral("  ") + n.username + QStringLiteral(" ")},
                                                             {QStringLiteral("password"), QStringLiteral("nueva-clave-1")}}).status, 200);
        // Without a token the change is refused with 401.
        QCOMPARE(http_->post(QStringLiteral("/auth/cambiar-password"), {{QStringLiteral("password_actual"), QStringLiteral("x")},
                                                                         {QStringLiteral("password_nueva"), QStringLiteral("y")}}).status, 401);
    }

    void passwordPendiente()
    {
        // The last argument creates the user with a password that must be changed. The record then
        // carries debe_cambiar_password = true.
        NegocioPrueba t = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("temporal_a"), QStringLiteral("Cajero"),
                                             {{QStringLiteral("VENTAS"), QJsonArray{QStringLiteral("ver")}}}, true);
        QVERIFY(!t.access.isEmpty());
        QCOMPARE(t.usuario.value(QStringLiteral("debe_cambiar_password")), QJsonValue(true));
        // Verification still answers (never 403 for this); other paths say why they refuse.
        QCOMPARE(http_->get(QStringLiteral("/auth/verify"), t.access).status, 200);
        const RespuestaHttp r = http_->get(QStringLiteral("/api/sedes/%1").arg(a_.idNegocio), t.access);
        // Other paths refuse with 403 and repeat the flag in the body, so the client can tell why.
        QCOMPARE(r.status, 403);
        QCOMPARE(r.json.value(QStringLiteral("debe_cambiar_password")), QJsonValue(true));
        QCOMPARE(http_->post(QStringLiteral("/auth/cambiar-password"), {{QStringLiteral("password_actual"), t.password},
                                                                         {QStringLiteral("password_nueva"), QStringLiteral("mi-clave-propia")}},
                             t.access).status, 200);
        // The same access token works once the password has been changed.
        QCOMPARE(http_->get(QStringLiteral("/api/sedes/%1").arg(a_.idNegocio), t.access).status, 200);
    }

    void aislamientoEntreNegocios_data()
    {
        QTest::addColumn<QByteArray>("metodo");
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<int>("esperado");
        // The _data function runs after initTestCase, so a_ is already set. Every row targets
        // business a_ and is sent with b_'s token.
        const QString a = QString::number(a_.idNegocio);
        QTest::newRow("branches list") << QByteArray("GET") << QStringLiteral("/api/sedes/") + a << QByteArray() << 403;
        QTest::newRow("settings read") << QByteArray("GET") << QStringLiteral("/api/negocio/%1/config").arg(a) << QByteArray() << 403;
        QTest::newRow("settings write") << QByteArray("PUT") << QStringLiteral("/api/negocio/%1/config").arg(a)
                                        << QByteArray("{\"doc_pie_legal\":\"x\"}") << 403;
        QTest::newRow("branch create") << QByteArray("POST") << QStringLiteral("/api/sedes")
                                       << QByteArray("{\"nombre\":\"Intrusa\",\"id_negocio\":" + a.toUtf8() + "}") << 403;
        const QString sedeA = QString::number(a_.usuario.value(QStringLiteral("id_sede")).toInteger());
        // Updating a_'s branch with b_'s token gives 404, not 403.
        QTest::newRow("branch update") << QByteArray("PUT") << QStringLiteral("/api/sedes/") + sedeA
                                       << QByteArray("{\"nombre\":\"Robada\"}") << 404;
    }

    void aislamientoEntreNegocios()
    {
        QFETCH(QByteArray, metodo);
        QFETCH(QString, ruta);
        QFETCH(QByteArray, cuerpo);
        QFETCH(int, esperado);
        // No row may reach the branch table, whatever the status.
        const qint64 antes = contar(QStringLiteral("sedes"));
        const RespuestaHttp r = http_->crudo(metodo, ruta, cuerpo,
                                             {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + b_.access.toUtf8()}});
        QCOMPARE(r.status, esperado);
        QVERIFY(!r.json.value(QStringLiteral("mensaje")).toString().isEmpty());
        QCOMPARE(contar(QStringLiteral("sedes")), antes);
        // The owner still reaches its own data.
        QCOMPARE(http_->get(QStringLiteral("/api/sedes/%1").arg(a_.idNegocio), a_.access).status, 200);
        // The owner's branch was not renamed by the refused update.
        const QJsonArray sedes = http_->get(QStringLiteral("/api/sedes/%1").arg(a_.idNegocio), a_.access).json.value(QStringLiteral("sedes")).toArray();
        for (const QJsonValue &s : sedes)
            QVERIFY(s.toObject().value(QStringLiteral("nombre")).toString() != QStringLiteral("Robada"));
    }

    // Idempotency keys on branch creation, including a replayed refusal.
    void idempotencia()
    {
        const QJsonObject cuerpo{{QStringLiteral("nombre"), QStringLiteral("Sede Norte")}, {QStringLiteral("id_negocio"), a_.idNegocio}};
        const qint64 antes = contar(QStringLiteral("sedes"));
        const RespuestaHttp r1 = http_->post(QStringLiteral("/api/sedes"), cuerpo, a_.access, "fe-1-abc");
        QCOMPARE(r1.status, 201);
        // Same key and body: the stored answer comes back unchanged and only one branch is added.
        const RespuestaHttp r2 = http_->post(QStringLiteral("/api/sedes"), cuerpo, a_.access, "fe-1-abc");
        QCOMPARE(r2.status, 201);
        QCOMPARE(r2.json, r1.json);
        QCOMPARE(contar(QStringLiteral("sedes")), antes + 1);
        QJsonObject otro = cuerpo;
        otro.insert(QStringLiteral("nombre"), QStringLiteral("Sede Sur"));
        // Same key, different body: 422, and nothing is written.
        const RespuestaHttp r3 = http_->post(QStringLiteral("/api/sedes"), otro, a_.access, "fe-1-abc");
        QCOMPARE(r3.status, 422);
        QCOMPARE(contar(QStringLiteral("sedes")), antes + 1);
        // Keys belong to their user: another business may use the same text.
        QJsonObject deB{{QStringLiteral("nombre"), QStringLiteral("Sede Norte")}, {QStringLiteral("id_negocio"), b_.idNegocio}};
        // The same key text used by b_ is a fresh key.
        QCOMPARE(http_->post(QStringLiteral("/api/sedes"), deB, b_.access, "fe-1-abc").status, 201);
        // A refused first answer is replayed as well (nothing was written the first time).
        const RespuestaHttp d1 = http_->post(QStringLiteral("/api/sedes"), cuerpo, a_.access, "fe-2-dup");
        QCOMPARE(d1.status, 409);
        QCOMPARE(http_->post(QStringLiteral("/api/sedes"), cuerpo, a_.access, "fe-2-dup").json, d1.json);
    }

    void derechosDelRol()
    {
        // A user whose role has only the VENTAS rights.
        NegocioPrueba cajero = crearUsuarioConRol(*srv_, *http_, a_, QStringLiteral("cajero_a"), QStringLiteral("vendedor"),
                                                  {{QStringLiteral("VENTAS"), QJsonArray{QStringLiteral("ver"), QStringLiteral("crear")}}});
        QVERIFY(!cajero.access.isEmpty());
        const QJsonObject p = cajero.usuario.value(QStringLiteral("permisos")).toObject();
        QCOMPARE(p.value(QStringLiteral("es_admin")), QJsonValue(false));
        QCOMPARE(p.value(QStringLiteral("secciones")).toArray(), QJsonArray{QStringLiteral("VENTAS")});
        // Reads of its own business pass; writes outside its matrix do not.
        QCOMPARE(http_->get(QStringLiteral("/api/sedes/%1").arg(a_.idNegocio), cajero.access).status, 200);
        QCOMPARE(http_->get(QStringLiteral("/api/negocio/%1/config").arg(a_.idNegocio), cajero.access).status, 200);
        const RespuestaHttp r = http_->put(QStringLiteral("/api/negocio/%1/config").arg(a_.idNegocio),
                                           {{QStringLiteral("inventario_permitir_negativo"), true}}, cajero.access);
        QCOMPARE(r.status, 403);
        const qint64 antes = contar(QStringLiteral("sedes"));
        // The branch body carries no id_negocio; it is refused with 403 and no row is added.
        QCOMPARE(http_->post(QStringLiteral("/api/sedes"), {{QStringLiteral("nombre"), QStringLiteral("Del cajero")}}, cajero.access).status, 403);
        QCOMPARE(contar(QStringLiteral("sedes")), antes);
        // The refused write left the setting at false.
        QCOMPARE(http_->get(QStringLiteral("/api/negocio/%1/config").arg(a_.idNegocio), a_.access)
                     .json.value(QStringLiteral("inventario_permitir_negativo")), QJsonValue(false));
    }

    void configuracion()
    {
        const QString ruta = QStringLiteral("/api/negocio/%1/config").arg(a_.idNegocio);
        // Leaves negative stock allowed for a_ for the rest of the run. The legal footer is saved
        // trimmed.
        RespuestaHttp r = http_->put(ruta, {{QStringLiteral("inventario_permitir_negativo"), true},
                                            {QStringLiteral("doc_pie_legal"), QStringLiteral("  Régimen común  ")}}, a_.access);
        QCOMPARE(r.status, 200);
        const QJsonObject c = r.json.value(QStringLiteral("config")).toObject();
        QCOMPARE(c.value(QStringLiteral("inventario_permitir_negativo")), QJsonValue(true));
        QCOMPARE(c.value(QStringLiteral("doc_pie_legal")).toString(), QStringLiteral("Régimen común"));
        // An untouched setting comes back with its default, 15.
        QCOMPARE(c.value(QStringLiteral("cotizacion_validez_dias")).toInteger(), 15);
        // The session record follows at the next verification.
        const QJsonObject aj = http_->get(QStringLiteral("/auth/verify"), a_.access).json.value(QStringLiteral("usuario")).toObject()
                                   .value(QStringLiteral("ajustes_operativos")).toObject();
        QCOMPARE(aj.value(QStringLiteral("inventario_permitir_negativo")), QJsonValue(true));
        QCOMPARE(aj.value(QStringLiteral("doc_pie_legal")).toString(), QStringLiteral("Régimen común"));
        // An unknown paper format and a change of business mode are both refused. The format stays
        // "a4".
        QCOMPARE(http_->put(ruta, {{QStringLiteral("doc_formato_default"), QStringLiteral("carta")}}, a_.access).status, 400);
        QCOMPARE(http_->put(ruta, {{QStringLiteral("negocio_modo"), QStringLiteral("restaurante")}}, a_.access).status, 400);
        QCOMPARE(http_->get(ruta, a_.access).json.value(QStringLiteral("doc_formato_default")).toString(), QStringLiteral("a4"));
    }

    // Each row is a raw request sent with a_'s token, paired with the status it must get.
    void entradaInvalida_data()
    {
        QTest::addColumn<QByteArray>("metodo");
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<int>("esperado");
        QTest::newRow("malformed json") << QByteArray("POST") << QStringLiteral("/api/sedes") << QByteArray("{nombre:") << 400;
        QTest::newRow("array body") << QByteArray("POST") << QStringLiteral("/api/sedes") << QByteArray("[1,2]") << 400;
        QTest::newRow("missing name") << QByteArray("POST") << QStringLiteral("/api/sedes") << QByteArray("{}") << 400;
        QTest::newRow("blank name") << QByteArray("POST") << QStringLiteral("/api/sedes") << QByteArray("{\"nombre\":\"   \"}") << 400;
        QTest::newRow("name wrong type") << QByteArray("POST") << QStringLiteral("/api/sedes") << QByteArray("{\"nombre\":12}") << 400;
        // A name of 5000 characters is rejected as oversized.
        QTest::newRow("oversized name") << QByteArray("POST") << QStringLiteral("/api/sedes")
                                        << QByteArray("{\"nombre\":\"" + QByteArray(5000, 'x') + "\"}") << 400;
        QTest::newRow("unknown branch") << QByteArray("PUT") << QStringLiteral("/api/sedes/999999") << QByteArray("{\"nombre\":\"x\"}") << 404;
        // A non-numeric id matches no route and gets 404.
        QTest::newRow("non-numeric id") << QByteArray("PUT") << QStringLiteral("/api/sedes/abc") << QByteArray("{\"nombre\":\"x\"}") << 404;
        QTest::newRow("wrong type flag") << QByteArray("PUT") << QStringLiteral("/api/negocio/%1/config").arg(a_.idNegocio)
                                         << QByteArray("{\"inventario_permitir_negativo\":\"true\"}") << 400;
        QTest::newRow("unknown setting") << QByteArray("PUT") << QStringLiteral("/api/negocio/%1/config").arg(a_.idNegocio)
                                         << QByteArray("{\"hackear\":1}") << 400;
        QTest::newRow("unknown path") << QByteArray("GET") << QStringLiteral("/api/nada") << QByteArray() << 404;
        QTest::newRow("sign-up empty") << QByteArray("POST") << QStringLiteral("/auth/register") << QByteArray("{}") << 400;
        QTest::newRow("login wrong types") << QByteArray("POST") << QStringLiteral("/auth/login") << QByteArray("{\"username\":1,\"password\":[]}") << 400;
        // An encoded ".." in a legal-document path is not served.
        QTest::newRow("legal doc traversal") << QByteArray("GET") << QStringLiteral("/api/documentos/..%2Fsecreto") << QByteArray() << 404;
    }

    void entradaInvalida()
    {
        QFETCH(QByteArray, metodo);
        QFETCH(QString, ruta);
        QFETCH(QByteArray, cuerpo);
        QFETCH(int, esperado);
        const qint64 sedes = contar(QStringLiteral("sedes"));
        const qint64 negocios = contar(QStringLiteral("negocios"));
        const RespuestaHttp r = http_->crudo(metodo, ruta, cuerpo,
                                             {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + a_.access.toUtf8()}});
        QCOMPARE(r.status, esperado);
        // Every error answer, 404 on an unknown path included, is JSON, and its mensaje, message
        // and error fields carry the same text.
        QVERIFY(r.contentType.startsWith("application/json"));
        QVERIFY(!r.json.value(QStringLiteral("mensaje")).toString().isEmpty());
        QCOMPARE(r.json.value(QStringLiteral("message")), r.json.value(QStringLiteral("mensaje")));
        QCOMPARE(r.json.value(QStringLiteral("error")), r.json.value(QStringLiteral("mensaje")));
        // None of these requests may create branches or businesses.
        QCOMPARE(contar(QStringLiteral("sedes")), sedes);
        QCOMPARE(contar(QStringLiteral("negocios")), negocios);
        // The server still answers verification after the bad requests.
        QCOMPARE(http_->get(QStringLiteral("/auth/verify"), a_.access).status, 200); // still serving
    }

    void registroInvalido_data()
    {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QJsonValue>("valor");
        QTest::addColumn<int>("esperado");
        QTest::newRow("password with blanks") << QStringLiteral("password") << QJsonValue(QStringLiteral(" clave-segura ")) << 400;
        QTest::newRow("short password") << QStringLiteral("password") << QJsonValue(QStringLiteral("abc")) << 400;
        QTest::newRow("legal not accepted") << QStringLiteral("acepta_legal") << QJsonValue(false) << 400;
        QTest::newRow("unknown mode") << QStringLiteral("negocio_modo") << QJsonValue(QStringLiteral("fabrica")) << 400;
        QTest::newRow("too many branches") << QStringLiteral("num_sedes") << QJsonValue(11) << 400;
        // The user name already taken by business a_, so the conflict gives 409 rather than 400.
        QTest::newRow("taken user name") << QStringLiteral("username") << QJsonValue(QStringLiteral("admin_alfa")) << 409;
        QTest::newRow("salary text") << QStringLiteral("salario_base") << QJsonValue(QStringLiteral("mucho")) << 400;
        QTest::newRow("bad birth date") << QStringLiteral("fecha_nacimiento") << QJsonValue(QStringLiteral("ayer")) << 400;
    }

    void registroInvalido()
    {
        QFETCH(QString, clave);
        QFETCH(QJsonValue, valor);
        QFETCH(int, esperado);
        // A valid sign-up body with one field replaced per row. The count check shows no business
        // was created.
        QJsonObject cuerpo = cuerpoRegistro(QStringLiteral("invalido"));
        cuerpo.insert(clave, valor);
        const qint64 antes = contar(QStringLiteral("negocios"));
        const RespuestaHttp r = http_->post(QStringLiteral("/auth/register"), cuerpo);
        QCOMPARE(r.status, esperado);
        QVERIFY(!r.json.value(QStringLiteral("error")).toString().isEmpty());
        QCOMPARE(contar(QStringLiteral("negocios")), antes);
        // The WHERE text is appended through contar. No user was created under this sign-up's user
        // name.
        QCOMPARE(contar(QStringLiteral("usuarios WHERE username = 'admin_invalido'")), 0);
    }

    void superAdministrador()
    {
        // The access keyword: right answers true, wrong false; the super sign-in gives tokens
        // whose verification answers without a business record.
        const auto clave = [&](const QString &c) {
            return http_->post(QStringLiteral("/auth/clave-acceso-super"), {{QStringLiteral("clave"), c}});
        };
        // The super keyword check answers with acceso true or false. A business user name counts
        // as a wrong keyword.
        RespuestaHttp r = clave(QStringLiteral("clave-super"));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("acceso")), QJsonValue(true));
        QCOMPARE(clave(QStringLiteral("admin_alfa")).json.value(QStringLiteral("acceso")), QJsonValue(false));
        const RespuestaHttp l = http_->post(QStringLiteral("/auth/superlogin"), {{QStringLiteral("username"), QStringLiteral("root")},
                                                                                 {QStringLiteral("password"), QStringLiteral("raiz-segura-1")}});
        QCOMPARE(l.status, 200);
        const QString token = l.json.value(QStringLiteral("access_token")).toString();
        QVERIFY(!token.isEmpty());
        const RespuestaHttp v = http_->get(QStringLiteral("/auth/verify"), token);
        QCOMPARE(v.status, 200);
        // A super session has no business user record in its verification.
        QVERIFY(!v.json.contains(QStringLiteral("usuario")));
        // Its refresh token is not rotated (its client keeps the first one for the session).
        const QString refrescoSuper = l.json.value(QStringLiteral("refresh_token")).toString();
        const QList<QPair<QByteArray, QByteArray>> cabSuper{{"Authorization", "Bearer " + refrescoSuper.toUtf8()}};
        // The same super refresh token is used twice; each call gives a working access token and
        // no new refresh token.
        for (int i = 0; i < 2; ++i) {
            const RespuestaHttp rs = http_->crudo("POST", QStringLiteral("/auth/refresh"), {}, cabSuper);
            QCOMPARE(rs.status, 200);
            QVERIFY(!rs.json.contains(QStringLiteral("refresh_token")));
            QCOMPARE(http_->get(QStringLiteral("/auth/verify"), rs.json.value(QStringLiteral("access_token")).toString()).status, 200);
        }
        // A super administrator may act on any business.
        QCOMPARE(http_->get(QStringLiteral("/api/sedes/%1").arg(b_.idNegocio), token).status, 200);
        // A wrong password, and a business account's own credentials, are both refused with 400 at
        // the super sign-in.
        QCOMPARE(http_->post(QStringLiteral("/auth/superlogin"), {{QStringLiteral("username"), QStringLiteral("root")},
                                                                  {QStringLiteral("password"), QStringLiteral("otra")}}).status, 400);
        // A business account is not a super account.
        QCOMPARE(http_->post(QStringLiteral("/auth/superlogin"), {{QStringLiteral("username"), a_.username},
                                                                  {QStringLiteral("password"), a_.password}}).status, 400);
    }

    void claveLimitadaEnIntentos()
    {
        // Every wrong keyword at the door counts per address, the user names that ordinary
        // sign-ins ask with included (anyone can create a user name to test a guess with). The
        // right keyword clears the count; past the limit even the right one is refused.
        Configuracion c = ServidorPrueba::configuracionPrueba();
        // Own server with a limit of 5 wrong keywords.
        c.maxIntentosClave = 5;
        ServidorPrueba otro(motor_, c);
        QVERIFY2(otro.iniciado(), qPrintable(otro.error()));
        ClienteHttp h(otro.url());
        const NegocioPrueba n = registrarNegocio(h, QStringLiteral("puerta"));
        QVERIFY(n.idNegocio > 0);
        const auto clave = [&](const QString &texto) {
            return h.post(QStringLiteral("/auth/clave-acceso-super"), {{QStringLiteral("clave"), texto}});
        };
        // The sign-up compared its user name with the keyword without counting; three sign-ins: three.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(clave(n.username).json.value(QStringLiteral("acceso")), QJsonValue(false));
        QCOMPARE(clave(QStringLiteral("clave-super")).json.value(QStringLiteral("acceso")), QJsonValue(true));
        // 3 + 2 = 5 wrong tries reach the limit, and each still answers 200 with acceso false.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(clave(QStringLiteral("adivina-%1").arg(i)).status, 200);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(clave(n.username).status, 200);
        // The sixth call is refused with 429 even with the right keyword, and acceso is false.
        const RespuestaHttp r = clave(QStringLiteral("clave-super"));
        QCOMPARE(r.status, 429);
        QCOMPARE(r.json.value(QStringLiteral("acceso")), QJsonValue(false));
        // Ordinary sign-in goes on: the client takes any refusal at the door as "not the keyword".
        QCOMPARE(h.post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), n.username},
                                                        {QStringLiteral("password"), n.password}}).status, 200);
    }

    void documentosLegales_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<int>("esperado");
        // Each known slug must be served; an unknown one gets 404.
        for (const char *s : {"terminos", "privacidad", "encargo", "aviso", "cookies"})
            QTest::newRow(s) << QString::fromLatin1(s) << 200;
        QTest::newRow("unknown") << QStringLiteral("inexistente") << 404;
    }

    void documentosLegales()
    {
        QFETCH(QString, slug);
        QFETCH(int, esperado);
        // Legal documents are read without a token.
        const RespuestaHttp r = http_->get(QStringLiteral("/api/documentos/") + slug); // no token
        QCOMPARE(r.status, esperado);
        if (esperado == 200) {
            QVERIFY(!r.json.value(QStringLiteral("version")).toString().isEmpty());
            // The content begins with a "# " heading line.
            QVERIFY(r.json.value(QStringLiteral("contenido")).toString().startsWith(QStringLiteral("# ")));
        }
    }

    void auditoria()
    {
        // Branch creation by earlier slots (such as idempotencia) must have left at least one SEDE
        // audit row for a_.
        const qint64 n = srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE id_negocio = :n AND entidad = 'SEDE'"),
                                          {{":n", a_.idNegocio}}).toLongLong();
        QVERIFY(n >= 1);
        // Sign-ins are in the trail too, with the account and its business.
        const qint64 entradas = srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE id_negocio = :n AND accion = 'INICIAR_SESION' "
                                                                "AND id_usuario = :u"), {{":n", a_.idNegocio}, {":u", a_.idUsuario}}).toLongLong();
        QVERIFY(entradas >= 1);
    }
};

// Runs the whole suite once per database engine that ejecutarEnCadaMotor makes available.
int main(int argc, char **argv)
{
    // The application object must exist before any test uses the Qt event loop.
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaAuth>(argc, argv);
}

#include "tst_auth.moc"
