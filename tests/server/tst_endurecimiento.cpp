// The server against abuse from inside and outside: bounded sign-in limiters and the per-address
// limits, the access keyword as an oracle, rights never granted beyond one's own, sessions on a
// password change and repeated refreshes, unique names, and hostile text and numbers.
// Runs on SQLite, and again on PostgreSQL when available.
#include "servidor_prueba.h"
#include "productos_prueba.h"
#include "core/base_datos.h"
#include "core/claves.h"
#include "core/cola_claves.h"
#include "core/registro_solicitudes.h"
#include "core/servicios.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Tests that the server resists abuse. The business `a_` is registered once in initTestCase on the
// shared server `srv_`, and every later slot runs against it. QtTest runs the slots in declaration
// order, so state adds up as they go, such as roles, accounts and branches. Tests that change a
// limit start a server of their own through `otro`, so their counters never touch `srv_`.
class PruebaEndurecimiento : public QObject {
    Q_OBJECT
public:
    // The engine given here picks the database for `srv_` and for every server that `otro` starts;
    // main builds one instance for each engine through ejecutarEnCadaMotor.
    explicit PruebaEndurecimiento(ServidorPrueba::Motor motor) : motor_(motor) {}

private:
    // Read by archivosPrivados, which skips itself on PostgreSQL because it checks SQLite's files
    // on disk.
    ServidorPrueba::Motor motor_;
    // Shared server, created once in initTestCase and used by every slot that does not need a
    // limit of its own.
    std::unique_ptr<ServidorPrueba> srv_;
    std::unique_ptr<ClienteHttp> http_;
    // The business registered in initTestCase. Its `access` token acts as the administrator in
    // most tests, and its `idNegocio` fills the routes that take a business id.
    NegocioPrueba a_;

    // A server of its own, for tests that change a limit.
    struct Otro {
        // Owns the server. Destroying the struct stops it at the end of the test that made it.
        std::unique_ptr<ServidorPrueba> srv;
        // Left null when the server failed to start, so each caller checks `QVERIFY(o.http)`
        // before sending anything.
        std::unique_ptr<ClienteHttp> http;
    };
    // Starts a fresh server on the same engine with configuration `c` and hands both pointers to
    // the caller by move. Limits and counters set on it stay apart from the shared server.
    Otro otro(const Configuracion &c)
    {
        Otro o;
        o.srv = std::make_unique<ServidorPrueba>(motor_, c);
        // Without a started server there is no URL to aim a client at, so the client is only
        // created on success.
        if (o.srv->iniciado())
            o.http = std::make_unique<ClienteHttp>(o.srv->url());
        return o;
    }
    // Posts the JSON body with the name and password and no token, returning the response whatever
    // its status.
    static RespuestaHttp login(ClienteHttp &h, const QString &usuario, const QString &password)
    {
        return h.post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), usuario}, {QStringLiteral("password"), password}});
    }
    // Creates a role in the business as `n`, through the shared client. A refusal only logs a
    // warning. `toInteger` on a missing `id_rol` then returns 0, so callers check that each id is
    // above zero.
    qint64 crearRol(const NegocioPrueba &n, const QString &nombre, const QJsonObject &permisos)
    {
        const RespuestaHttp r = http_->post(QStringLiteral("/api/roles"), {{QStringLiteral("nombre"), nombre}, {QStringLiteral("permisos"), permisos}},
                                            n.access);
        if (r.status != 201)
            qWarning() << "role refused" << r.status << r.cuerpo;
        return r.json.value(QStringLiteral("id_rol")).toInteger();
    }
    // Every account gets the same fixed password. The status is returned untouched, because
    // several tests expect 403 or 409 here.
    RespuestaHttp crearCuentaComo(ClienteHttp &h, const NegocioPrueba &quien, const QString &username, qint64 idRol)
    {
        return h.post(QStringLiteral("/api/usuarios"),
                      {{QStringLiteral("username"), username}, {QStringLiteral("password"), QStringLiteral("clave-cuenta-1")},
                       {QStringLiteral("nombre_completo"), QStringLiteral("Cuenta ") + username}, {QStringLiteral("id_rol"), idRol}},
                      quien.access);
    }
    // The refresh token travels as a Bearer header with an empty body. `crudo` is used so the
    // header is set by hand instead of from an access token.
    static RespuestaHttp refrescar(ClienteHttp &h, const QString &refresh)
    {
        return h.crudo("POST", QStringLiteral("/auth/refresh"), {}, {{"Authorization", "Bearer " + refresh.toUtf8()}});
    }
    // Counts rows in the database directly, without going through the API. The table name is
    // joined into the SQL text, and each call here passes a fixed literal.
    qint64 contar(const QString &tabla) { return srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM ") + tabla).toLongLong(); }

private slots:
    // Runs once before every other slot. If the server does not start, QVERIFY2 fails here with
    // the server's own error text.
    void initTestCase()
    {
        srv_ = std::make_unique<ServidorPrueba>(motor_, ServidorPrueba::configuracionPrueba());
        QVERIFY2(srv_->iniciado(), qPrintable(srv_->error()));
        http_ = std::make_unique<ClienteHttp>(srv_->url());
        a_ = registrarNegocio(*http_, QStringLiteral("duro"));
        QVERIFY(a_.idNegocio > 0);
    }

    // Works on the limiter directly, with no server. 1000 distinct keys are noted, and the count
    // of keys held must stay at or below 100.
    void limitadorAcotado()
    {
        // Distinct keys never grow it past its bound; a key over its limit is blocked until
        // its attempts leave the window, and then it is gone.
        LimitadorIntentos l(3, 1, 100);
        for (int i = 0; i < 1000; ++i)
            l.anotar(QStringLiteral("nombre-%1|10.0.0.1").arg(i));
        QVERIFY(l.claves() <= 100);
        // Ten attempts on the single key "x", enough to block it under this limiter's settings.
        for (int i = 0; i < 10; ++i)
            l.anotar(QStringLiteral("x"));
        QVERIFY(l.bloqueado(QStringLiteral("x")));
        // QTRY_VERIFY_WITH_TIMEOUT polls and processes events for up to 10 s. The window must
        // therefore expire within that time for the key to be free again.
        QTRY_VERIFY_WITH_TIMEOUT(!l.bloqueado(QStringLiteral("x")), 10000);
        // Asking about an expired key must not add it back. The count after the query may only
        // stay the same or shrink.
        const qsizetype antes = l.claves();
        l.bloqueado(QStringLiteral("x"));
        QVERIFY(l.claves() <= antes);
    }

    // Runs on its own server so that five failures from this address do not block sign-ins in the
    // other tests.
    void ingresosLimitadosPorDireccion()
    {
        // Many user names with one password each from one address: refused after the limit,
        // even for a right password.
        Configuracion c = ServidorPrueba::configuracionPrueba();
        c.maxFallosLoginDireccion = 5;
        Otro o = otro(c);
        QVERIFY(o.http);
        const NegocioPrueba n = registrarNegocio(*o.http, QStringLiteral("direccion"));
        QVERIFY(n.idNegocio > 0);
        // Each attempt uses a different unknown name, so a per-name count never passes one. Only
        // the count for the address reaches 5.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(login(*o.http, QStringLiteral("nadie%1").arg(i), QStringLiteral("clave-%1").arg(i)).status, 400);
        // The sixth attempt carries the real credentials and still gets 429. The address limit
        // decides before the password does.
        const RespuestaHttp r = login(*o.http, n.username, n.password);
        QCOMPARE(r.status, 429);
        QVERIFY(mensajeDe(r).contains(QStringLiteral("Demasiados intentos")));
    }

    // `calculados` counts the hashes the key queue has computed. The comparisons below require
    // exactly one more per refused sign-in, whether the account exists or not.
    void usuarioDesconocidoCuestaLoMismo()
    {
        // An unknown user name is checked against a hash of the same cost as a wrong password
        // of a real account: one hash each, so the time of the refusal tells nothing.
        ColaClaves &cola = srv_->servidor().colaClaves();
        const qint64 antes = cola.calculados();
        QCOMPARE(login(*http_, a_.username, QStringLiteral("equivocada")).status, 400);
        QCOMPARE(cola.calculados(), antes + 1);
        const RespuestaHttp r = login(*http_, QStringLiteral("no_existe_nadie"), QStringLiteral("equivocada"));
        QCOMPARE(r.status, 400);
        QCOMPARE(cola.calculados(), antes + 2);
        // Both refusals must also carry the same text, so the message does not tell an unknown
        // name from a wrong password either.
        QCOMPARE(mensajeDe(r), QStringLiteral("Usuario o contraseña incorrectos"));
    }

    // Five wrong current passwords use up the change-password limit. The sixth try, with the right
    // current password, gets 429 and changes nothing.
    void cambioDePasswordLimitado()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("cambio"));
        const auto cambiar = [&](const QString &actual) {
            return http_->post(QStringLiteral("/auth/cambiar-password"),
                               {{QStringLiteral("password_actual"), actual}, {QStringLiteral("password_nueva"), QStringLiteral("otra-clave-9")}},
                               n.access);
        };
        for (int i = 0; i < 5; ++i)
            QCOMPARE(cambiar(QStringLiteral("adivina-%1").arg(i)).status, 400);
        QCOMPARE(cambiar(n.password).status, 429);
        // The old password still signs in with 200. This shows the refused change did not take
        // effect and that the change-password count did not block sign-in.
        QCOMPARE(login(*http_, n.username, n.password).status, 200);
    }

    // Starts from a default Configuracion rather than the test one, with only the sign-up limit
    // set to 2 per address.
    void registrosPorDireccion()
    {
        Configuracion c;
        c.maxRegistrosDireccion = 2;
        Otro o = otro(c);
        QVERIFY(o.http);
        QVERIFY(registrarNegocio(*o.http, QStringLiteral("reg1")).idNegocio > 0);
        QVERIFY(registrarNegocio(*o.http, QStringLiteral("reg2")).idNegocio > 0);
        // The third sign-up is posted by hand instead of through registrarNegocio, so its status
        // and message can be read.
        const RespuestaHttp r = o.http->post(QStringLiteral("/auth/register"), cuerpoRegistro(QStringLiteral("reg3")));
        QCOMPARE(r.status, 429);
        QVERIFY(mensajeDe(r).contains(QStringLiteral("demasiados negocios")));
    }

    void claveSoloEnLaPuerta()
    {
        // Only the keyword door spends the address's keyword attempts. New accounts' user names
        // are compared with the keyword too (an account named like it is refused as a taken
        // name) but spend nothing: an administrator adding more accounts than the limit, and
        // sign-ups from the same office, go on; the door keeps its own count.
        Configuracion c = ServidorPrueba::configuracionPrueba();
        c.maxIntentosClave = 4;
        Otro o = otro(c);
        QVERIFY(o.http);
        const NegocioPrueba n = registrarNegocio(*o.http, QStringLiteral("oraculo"));
        QVERIFY(n.idNegocio > 0);
        // The role of the freshly registered business, read from the database. The accounts
        // created below are given this role.
        const qint64 idRol = o.srv->db().valor(QStringLiteral("SELECT id_rol FROM roles WHERE id_negocio = :n"), {{":n", n.idNegocio}}).toLongLong();
        const auto puerta = [&](const QString &clave) {
            return o.http->post(QStringLiteral("/auth/clave-acceso-super"), {{QStringLiteral("clave"), clave}});
        };

        // Sign-up applies the checks of account creation.
        QJsonObject cuerpo = cuerpoRegistro(QStringLiteral("oraculo2"));
        // Reuses the body built for "oraculo2" and swaps only the username, so each call tests one
        // name against the sign-up checks.
        const auto registrar = [&](const QString &username) {
            cuerpo.insert(QStringLiteral("username"), username);
            return o.http->post(QStringLiteral("/auth/register"), cuerpo);
        };
        // The upper-case form of an existing name is refused as taken, so names are compared
        // without regard to case.
        RespuestaHttp r = registrar(n.username.toUpper());
        QCOMPARE(r.status, 409);
        QCOMPARE(mensajeDe(r), QStringLiteral("El nombre de usuario ya está en uso"));
        // A two-letter name and a name with a tab in it are both refused as invalid with 400, not
        // as taken.
        QCOMPARE(registrar(QStringLiteral("ab")).status, 400);
        QCOMPARE(registrar(QStringLiteral("con\tespacio")).status, 400);
        // Two rounds make four comparisons against the keyword, two through sign-up and two
        // through account creation. Each is refused with the same message as any taken name.
        for (int i = 0; i < 2; ++i) {
            r = registrar(QStringLiteral("clave-super"));
            QCOMPARE(r.status, 409);
            QCOMPARE(mensajeDe(r), QStringLiteral("El nombre de usuario ya está en uso"));
            QCOMPARE(crearCuentaComo(*o.http, n, QStringLiteral("clave-super"), idRol).status, 409);
        }
        // Six accounts is more than the keyword limit of 4, yet every one is created. Account
        // creation spends none of those attempts.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(crearCuentaComo(*o.http, n, QStringLiteral("personal%1").arg(i), idRol).status, 201);
        QVERIFY(registrarNegocio(*o.http, QStringLiteral("oraculo3")).idNegocio > 0);

        // The door still has all its attempts: three wrong ones, then the right keyword.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(puerta(QStringLiteral("adivina%1").arg(i)).json.value(QStringLiteral("acceso")), QJsonValue(false));
        // If the four comparisons above had spent attempts, 4 plus these 3 wrong ones would pass
        // the limit of 4 and this would be 429. Instead the right keyword still opens the door.
        QCOMPARE(puerta(QStringLiteral("clave-super")).json.value(QStringLiteral("acceso")), QJsonValue(true));
        // Four wrong ones close it...
        for (int i = 0; i < 4; ++i)
            QCOMPARE(puerta(QStringLiteral("adivina%1").arg(i)).status, 200);
        // Once four wrong keywords have each been answered with 200, even the right one gets 429.
        QCOMPARE(puerta(QStringLiteral("clave-super")).status, 429);
        // ...and account creation goes on, the keyword still refused as a name.
        QCOMPARE(crearCuentaComo(*o.http, n, QStringLiteral("personal9"), idRol).status, 201);
        QCOMPARE(crearCuentaComo(*o.http, n, QStringLiteral("clave-super"), idRol).status, 409);
        QCOMPARE(registrar(QStringLiteral("oraculo4")).status, 201);
    }

    // The "Jefe de personal" role can manage roles and accounts but only sees clients. Each
    // refusal below is a request that would hand out a right the role does not hold.
    void sinEscaladaDentroDelNegocio()
    {
        // An account that manages roles and accounts gives nothing beyond its own rights.
        const qint64 idJefe = crearRol(a_, QStringLiteral("Jefe de personal"),
                                       matrizPermisos({{"ROLES", {"ver", "crear", "editar", "eliminar"}},
                                               {"USUARIOS", {"ver", "crear", "editar", "eliminar"}},
                                               {"CLIENTES", {"ver"}}}));
        // Two roles used as targets: one within the jefe's rights (CLIENTES ver), and one with a
        // right it lacks (REPORTES ver).
        const qint64 idVendedor = crearRol(a_, QStringLiteral("Vendedor externo"), matrizPermisos({{"CLIENTES", {"ver"}}}));
        const qint64 idContador = crearRol(a_, QStringLiteral("Contador"), matrizPermisos({{"REPORTES", {"ver"}}}));
        // The administrator role is found by its `es_admin` flag, not by its name.
        const qint64 idAdmin = srv_->db().valor(QStringLiteral("SELECT id_rol FROM roles WHERE id_negocio = :n AND es_admin = 1"),
                                                {{":n", a_.idNegocio}}).toLongLong();
        QVERIFY(idJefe > 0 && idVendedor > 0 && idContador > 0 && idAdmin > 0);
        const NegocioPrueba jefe = crearCuentaPorApi(*http_, a_, QStringLiteral("jefe_duro"), idJefe);
        const NegocioPrueba contadora = crearCuentaPorApi(*http_, a_, QStringLiteral("contadora_duro"), idContador);
        QVERIFY(!jefe.access.isEmpty() && !contadora.access.isEmpty());

        // Roles: its own cannot grow, new ones hold only what it holds, stronger ones are out of reach.
        QJsonObject mas = matrizPermisos({{"ROLES", {"ver", "crear", "editar", "eliminar"}}, {"USUARIOS", {"ver", "crear", "editar", "eliminar"}},
                                  {"CLIENTES", {"ver"}}, {"PRODUCTOS", {"ver"}}});
        // Adding PRODUCTOS ver to its own role is refused with a message that names the cause.
        RespuestaHttp r = http_->put(QStringLiteral("/api/roles/%1").arg(idJefe), {{QStringLiteral("permisos"), mas}}, jefe.access);
        QCOMPARE(r.status, 403);
        QCOMPARE(mensajeDe(r), QStringLiteral("No puedes dar permisos que tu rol no tiene"));
        // CLIENTES crear is not in the jefe's role, so a new role that holds it is refused.
        QCOMPARE(http_->post(QStringLiteral("/api/roles"), {{QStringLiteral("nombre"), QStringLiteral("Cobrador")},
                                                            {QStringLiteral("permisos"), matrizPermisos({{"CLIENTES", {"ver", "crear"}}})}},
                             jefe.access).status, 403);
        // A role holding only CLIENTES ver is a subset of the jefe's rights, so it is created.
        QCOMPARE(http_->post(QStringLiteral("/api/roles"), {{QStringLiteral("nombre"), QStringLiteral("Consulta")},
                                                            {QStringLiteral("permisos"), matrizPermisos({{"CLIENTES", {"ver"}}})}},
                             jefe.access).status, 201);
        // The Contador role holds REPORTES ver, which the jefe lacks. Even renaming or deleting it
        // is refused.
        QCOMPARE(http_->put(QStringLiteral("/api/roles/%1").arg(idContador), {{QStringLiteral("nombre"), QStringLiteral("Otro")}}, jefe.access).status, 403);
        QCOMPARE(http_->del(QStringLiteral("/api/roles/%1").arg(idContador), jefe.access).status, 403);

        // Accounts: only roles within its rights, and no hand on a stronger account.
        QCOMPARE(crearCuentaComo(*http_, jefe, QStringLiteral("contador2_duro"), idContador).status, 403);
        // The administrator role holds more than any other role, so the jefe cannot assign it.
        QCOMPARE(crearCuentaComo(*http_, jefe, QStringLiteral("jefazo_duro"), idAdmin).status, 403);
        // The Vendedor externo role holds only CLIENTES ver, which the jefe also has, so this
        // account is created.
        r = crearCuentaComo(*http_, jefe, QStringLiteral("vendedor_duro"), idVendedor);
        QCOMPARE(r.status, 201);
        const qint64 idVendedorCuenta = r.json.value(QStringLiteral("id_usuario")).toInteger();
        // An account the jefe may create still cannot be moved to a role beyond the jefe's rights.
        QCOMPARE(http_->put(QStringLiteral("/api/usuarios/%1").arg(idVendedorCuenta), {{QStringLiteral("id_rol"), idContador}}, jefe.access).status, 403);
        // Contadora holds a right the jefe lacks. Resetting her password, setting one, or deleting
        // her are all out of its reach, and the eliminable check reports that through `bloqueado`.
        QCOMPARE(http_->post(QStringLiteral("/api/usuarios/%1/resetear-password").arg(contadora.idUsuario), {}, jefe.access).status, 403);
        QCOMPARE(http_->put(QStringLiteral("/api/usuarios/%1").arg(contadora.idUsuario), {{QStringLiteral("password"), QStringLiteral("tomada-123")}},
                            jefe.access).status, 403);
        QCOMPARE(http_->get(QStringLiteral("/api/usuarios/%1/eliminable").arg(contadora.idUsuario), jefe.access)
                     .json.value(QStringLiteral("bloqueado")), QJsonValue(true));
        QStringList asignables;
        // The user list for the business also returns the roles this caller may assign. Their
        // names are collected to check which roles are offered.
        for (const QJsonValue &v : http_->get(QStringLiteral("/api/usuarios/%1").arg(a_.idNegocio), jefe.access)
                                       .json.value(QStringLiteral("roles_asignables")).toArray())
            asignables << v.toObject().value(QStringLiteral("nombre")).toString();
        // Only Vendedor externo falls within the jefe's rights. Contador and Administrador must
        // not be offered.
        QVERIFY(asignables.contains(QStringLiteral("Vendedor externo")));
        QVERIFY(!asignables.contains(QStringLiteral("Contador")));
        QVERIFY(!asignables.contains(QStringLiteral("Administrador")));

        // The administrator may do all of it.
        QCOMPARE(http_->put(QStringLiteral("/api/usuarios/%1").arg(idVendedorCuenta), {{QStringLiteral("id_rol"), idContador}}, a_.access).status, 200);
    }

    // Registration gives session A (`n.access`/`n.refresh`). A second sign-in opens session B.
    void cambioDePasswordCierraLasOtrasSesiones()
    {
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("sesiones"));
        const RespuestaHttp otra = login(*http_, n.username, n.password);
        const QString accesoB = otra.json.value(QStringLiteral("access_token")).toString();
        const QString refrescoB = otra.json.value(QStringLiteral("refresh_token")).toString();
        QCOMPARE(http_->get(QStringLiteral("/auth/verify"), accesoB).status, 200);
        QCOMPARE(http_->post(QStringLiteral("/auth/cambiar-password"),
                             {{QStringLiteral("password_actual"), n.password}, {QStringLiteral("password_nueva"), QStringLiteral("nueva-clave-2")}},
                             n.access).status, 200);
        // The session that changed it goes on; the other ends, refresh token included.
        QCOMPARE(http_->get(QStringLiteral("/auth/verify"), n.access).status, 200);
        // Session B's access token and its refresh token both stop working, while session A still
        // refreshes.
        QCOMPARE(http_->get(QStringLiteral("/auth/verify"), accesoB).status, 401);
        QCOMPARE(refrescar(*http_, refrescoB).status, 401);
        QCOMPARE(refrescar(*http_, n.refresh).status, 200);

        // The same through the account editor on one's own account.
        const RespuestaHttp c = login(*http_, n.username, QStringLiteral("nueva-clave-2"));
        // Two more sessions with the new password. C changes the password through the account
        // editor and D must be closed by it.
        const RespuestaHttp d = login(*http_, n.username, QStringLiteral("nueva-clave-2"));
        const QString accesoC = c.json.value(QStringLiteral("access_token")).toString();
        const QString accesoD = d.json.value(QStringLiteral("access_token")).toString();
        QCOMPARE(http_->put(QStringLiteral("/api/usuarios/%1").arg(n.idUsuario), {{QStringLiteral("password"), QStringLiteral("tercera-clave-3")}},
                            accesoC).status, 200);
        QCOMPARE(http_->get(QStringLiteral("/auth/verify"), accesoC).status, 200);
        QCOMPARE(http_->get(QStringLiteral("/auth/verify"), accesoD).status, 401);

        // A reset by someone else ends every session of the account.
        const qint64 idVer = crearRol(a_, QStringLiteral("Solo ver clientes"), matrizPermisos({{"CLIENTES", {"ver"}}}));
        const NegocioPrueba x = crearCuentaPorApi(*http_, a_, QStringLiteral("reseteada_duro"), idVer);
        QCOMPARE(http_->post(QStringLiteral("/api/usuarios/%1/resetear-password").arg(x.idUsuario), {}, a_.access).status, 200);
        // After a reset by someone else, neither the account's access token nor its refresh token
        // works.
        QCOMPARE(http_->get(QStringLiteral("/auth/verify"), x.access).status, 401);
        QCOMPARE(refrescar(*http_, x.refresh).status, 401);
    }

    void refrescoRepetidoDaElMismoPar()
    {
        // Within the grace, the same refresh token used again gets the same new pair back: one
        // chain, not two.
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("cadena"));
        // The same refresh token is used twice in a row. Both calls must succeed and return the
        // same pair.
        const RespuestaHttp r1 = refrescar(*http_, n.refresh);
        const RespuestaHttp r2 = refrescar(*http_, n.refresh);
        QCOMPARE(r1.status, 200);
        QCOMPARE(r2.status, 200);
        const QString acceso = r1.json.value(QStringLiteral("access_token")).toString();
        const QString refresco = r1.json.value(QStringLiteral("refresh_token")).toString();
        // The new refresh token is not empty and differs from the one used to get it.
        QVERIFY(!acceso.isEmpty() && !refresco.isEmpty() && refresco != n.refresh);
        QCOMPARE(r2.json.value(QStringLiteral("access_token")).toString(), acceso);
        QCOMPARE(r2.json.value(QStringLiteral("refresh_token")).toString(), refresco);
        QCOMPARE(http_->get(QStringLiteral("/auth/verify"), acceso).status, 200);
        // The chain goes on from the new token, to a pair of its own.
        const RespuestaHttp r3 = refrescar(*http_, refresco);
        QCOMPARE(r3.status, 200);
        QVERIFY(r3.json.value(QStringLiteral("access_token")).toString() != acceso);
        // Three refresh rows: the one from sign-up, the one shared by r1 and r2, and r3's. If r2
        // had started a chain of its own there would be four.
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM tokens t JOIN usuarios u ON u.id_usuario = t.id_usuario "
                                                 "WHERE u.username = :u AND t.tipo = 'refresco'"), {{":u", n.username}}).toLongLong(),
                 3);
    }

    // Each row is a raw INSERT and an upper-case name. The role row differs only in case from the
    // "Administrador" role seen earlier. `nombre_clave` is filled from `claves::deTexto` of the
    // name.
    void nombresUnicos_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("nombre");
        QTest::newRow("role name") << QStringLiteral("INSERT INTO roles (id_negocio, nombre, nombre_clave, permisos, creado_en) "
                                                     "VALUES (:n, :nom, :k, '{}', 'x')")
                                   << QStringLiteral("ADMINISTRADOR");
        QTest::newRow("branch name") << QStringLiteral("INSERT INTO sedes (id_negocio, nombre, nombre_clave, creado_en) VALUES (:n, :nom, :k, 'x')")
                                     << QStringLiteral("SEDE PRINCIPAL");
    }

    // The insert goes straight to the database with no API check in front of it. Only an ErrorApi
    // with status 409 counts as a refusal. If the insert succeeds, `duplicado` stays false and the
    // test fails.
    void nombresUnicos()
    {
        // The database itself keeps these names unique whatever their case, so two requests
        // racing (two server processes) cannot both store one.
        QFETCH(QString, sql);
        QFETCH(QString, nombre);
        bool duplicado = false;
        try {
            srv_->db().ejecutar(sql, {{":n", a_.idNegocio}, {":nom", nombre}, {":k", claves::deTexto(nombre)}});
        } catch (const ErrorApi &e) {
            duplicado = e.status() == 409;
        }
        QVERIFY(duplicado);
    }

    // Each row holds a method, a route, the raw bytes of the body, and whether the business's
    // access token is sent. `{n}` in a route is replaced by the business id at run time.
    void textoHostil_data()
    {
        QTest::addColumn<QByteArray>("metodo");
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<bool>("conToken");
        QTest::newRow("U+0000 in a sign-in") << QByteArray("POST") << QStringLiteral("/auth/login")
                                             << QByteArray(R"({"username":"admin\u0000x","password":"x"})") << false;
        QTest::newRow("U+0000 in a sign-up") << QByteArray("POST") << QStringLiteral("/auth/register")
                                             << QByteArray(R"({"nombre_negocio":"N\u0000"})") << false;
        QTest::newRow("U+0000 in a name") << QByteArray("POST") << QStringLiteral("/api/sedes")
                                          << QByteArray(R"({"nombre":"Sede\u0000Oculta"})") << true;
        QTest::newRow("U+0000 in a key") << QByteArray("POST") << QStringLiteral("/api/sedes")
                                         << QByteArray(R"({"nombre":"Sede Clave","x\u0000":1})") << true;
        QTest::newRow("lone surrogate") << QByteArray("POST") << QStringLiteral("/api/sedes")
                                        << QByteArray(R"({"nombre":"Sede \ud800 rota"})") << true;
        QTest::newRow("surrogates reversed") << QByteArray("POST") << QStringLiteral("/api/sedes")
                                             << QByteArray(R"({"nombre":"Sede \udc00\ud800"})") << true;
        QTest::newRow("invalid UTF-8") << QByteArray("POST") << QStringLiteral("/api/sedes")
                                       << QByteArray("{\"nombre\":\"Sede \xff\xfe\"}") << true;
        QTest::newRow("encoded surrogate") << QByteArray("POST") << QStringLiteral("/api/sedes")
                                           << QByteArray("{\"nombre\":\"Sede \xed\xa0\x80\"}") << true;
        // The rows with no body put the hostile text in the path or the query string instead.
        QTest::newRow("U+0000 in the path") << QByteArray("GET") << QStringLiteral("/api/sedes/1%00") << QByteArray() << true;
        QTest::newRow("invalid UTF-8 in a query") << QByteArray("GET") << QStringLiteral("/api/usuarios/{n}?search=%C3%28") << QByteArray() << true;
        QTest::newRow("U+0000 in a query") << QByteArray("GET") << QStringLiteral("/api/usuarios/{n}?search=a%00b") << QByteArray() << true;
    }

    // Each row's name is also used as a user name at the end, checking that sign-in still answers
    // normally afterwards.
    void textoHostil()
    {
        // Refused with 400 on both engines, nothing stored, and the server goes on serving.
        QFETCH(QByteArray, metodo);
        QFETCH(QString, ruta);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, conToken);
        // The branch count is taken before the request, to prove afterwards that nothing was
        // stored.
        const qint64 sedes = contar(QStringLiteral("sedes"));
        // The content type is always sent as JSON, so a refusal comes from the text itself and not
        // from a missing header.
        QList<QPair<QByteArray, QByteArray>> cab{{"Content-Type", "application/json"}};
        if (conToken)
            cab.append({"Authorization", "Bearer " + a_.access.toUtf8()});
        // `crudo` sends the body bytes exactly as given. The route is copied first because
        // QString::replace changes the string in place.
        const RespuestaHttp r = http_->crudo(metodo, QString(ruta).replace(QStringLiteral("{n}"), QString::number(a_.idNegocio)), cuerpo, cab);
        QCOMPARE(r.status, 400);
        QVERIFY(!mensajeDe(r).isEmpty());
        QCOMPARE(contar(QStringLiteral("sedes")), sedes);
        // A normal request right after must still get 200, so the bad input did not stop the
        // server.
        QCOMPARE(http_->get(QStringLiteral("/api/sedes/%1").arg(a_.idNegocio), a_.access).status, 200);
        // Row names are plain ASCII, so `fromLatin1` turns the data tag into a valid user name
        // that simply does not exist.
        QCOMPARE(login(*http_, QString::fromLatin1(QTest::currentDataTag()), QStringLiteral("x")).status, 400);
    }

    void numerosHostiles()
    {
        // Quantities and unit amounts are bounded so any product of them fits; a value beyond
        // the bound is refused rather than stored wrapped around, and lists keep answering.
        const auto producto = [&](const QString &nombre, const QJsonObject &extra) {
            // Every product starts from the same body, with `extra` adding or overriding the field
            // under test.
            QJsonObject c = cuerpoProducto(nombre, 1000, extra);
            return http_->post(QStringLiteral("/api/productos"), c, a_.access);
        };
        // A cost of 1e10 is beyond the per-field bound, and the message says what maximum the
        // field allows.
        RespuestaHttp r = producto(QStringLiteral("Caro"), {{QStringLiteral("costo_unitario"), 1e10}});
        QCOMPARE(r.status, 400);
        QVERIFY(mensajeDe(r).contains(QStringLiteral("admite máximo")));
        QCOMPARE(producto(QStringLiteral("Precio enorme"), {{QStringLiteral("precio_venta"), 5e12}}).status, 400);
        QCOMPARE(producto(QStringLiteral("Mucho"), {{QStringLiteral("stock_inicial"), 1e8}}).status, 400);
        // Each bound alone is fine; their product is beyond what any value may be.
        r = producto(QStringLiteral("Limite"), {{QStringLiteral("costo_unitario"), 1e9}, {QStringLiteral("stock_inicial"), 1e7}});
        // 1e9 and 1e7 each pass their own check, but 1e9 × 1e7 = 1e16 is beyond range. The request
        // is refused with 422 and a general message instead of 400.
        QCOMPARE(r.status, 422);
        QCOMPARE(mensajeDe(r), QStringLiteral("Un valor de la operación está fuera de rango"));

        // The same cost alone is accepted, so later amounts can be tested against a product that
        // costs 1e9.
        r = producto(QStringLiteral("Maquina"), {{QStringLiteral("costo_unitario"), 1e9}});
        QCOMPARE(r.status, 201);
        const qint64 id = r.json.value(QStringLiteral("id_producto")).toInteger();
        // Posts a one-line stock adjustment for product `id` with the given quantity and movement
        // type.
        const auto ajuste = [&](double cantidad, const QString &tipo) {
            return http_->post(QStringLiteral("/api/productos/ajuste/lote"),
                               {{QStringLiteral("motivo"), QStringLiteral("Conteo")},
                                {QStringLiteral("lineas"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), id},
                                                                                  {QStringLiteral("tipo_movimiento"), tipo},
                                                                                  {QStringLiteral("cantidad"), cantidad}}}}},
                               a_.access);
        };
        // 1e7 passes the quantity check, but 1e7 × 1e9 is beyond range, so 422. 2e7 is beyond the
        // quantity bound itself, so 400. 5 units fit, so 201.
        QCOMPARE(ajuste(1e7, QStringLiteral("ENTRADA")).status, 422);
        QCOMPARE(ajuste(2e7, QStringLiteral("ENTRADA")).status, 400);
        QCOMPARE(ajuste(5, QStringLiteral("ENTRADA")).status, 201);
        // The business's lowest branch id, used as the origin of the transfer below.
        const QString sede = QString::number(srv_->db().valor(QStringLiteral("SELECT MIN(id_sede) FROM sedes WHERE id_negocio = :n"),
                                                              {{":n", a_.idNegocio}}).toLongLong());
        // A transfer of 1e8 units to a branch id 1000 above the origin is refused with 400.
        QCOMPARE(http_->post(QStringLiteral("/api/sedes/traslado"),
                             {{QStringLiteral("id_producto"), id}, {QStringLiteral("id_sede_origen"), sede.toLongLong()},
                              {QStringLiteral("id_sede_destino"), sede.toLongLong() + 1000}, {QStringLiteral("cantidad"), 1e8}},
                             a_.access).status, 400);
        // After the refusals, the adjustment, product and inventory lists must all still answer
        // with 200.
        QCOMPARE(http_->get(QStringLiteral("/api/productos/ajustes/%1").arg(a_.idNegocio), a_.access).status, 200);
        QCOMPARE(http_->get(QStringLiteral("/api/productos/%1").arg(a_.idNegocio), a_.access).status, 200);
        QCOMPARE(http_->get(QStringLiteral("/api/productos/inventario/%1").arg(a_.idNegocio), a_.access).status, 200);
        // No kardex row of the business holds a negative cost, so no wrapped-around value was
        // stored.
        QVERIFY(srv_->db().valor(QStringLiteral("SELECT MIN(costo) FROM kardex WHERE id_negocio = :n"), {{":n", a_.idNegocio}}).toLongLong() >= 0);

        // A branch's stock has a ceiling too.
        const qint64 barato = sembrarProducto(*http_, a_, cuerpoProducto(QStringLiteral("Tornillo"), 100));
        QVERIFY(barato > 0);
        // Adds units to the cheap product through the same batch endpoint and returns only the
        // status.
        const auto sumar = [&](double cantidad) {
            return http_->post(QStringLiteral("/api/productos/ajuste/lote"),
                               {{QStringLiteral("motivo"), QStringLiteral("Compra")},
                                {QStringLiteral("lineas"), QJsonArray{QJsonObject{{QStringLiteral("id_producto"), barato},
                                                                                  {QStringLiteral("tipo_movimiento"), QStringLiteral("ENTRADA")},
                                                                                  {QStringLiteral("cantidad"), cantidad}}}}},
                               a_.access).status;
        };
        // Five entries of 1e7 bring the branch to 5e7. A single extra unit is then refused with
        // 422.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(sumar(1e7), 201);
        QCOMPARE(sumar(1), 422);
    }

    // Figures and dates a business would never state are refused by name, whatever the endpoint:
    // money up to a million millions of pesos, dates from 1900 to 2100.
    void limitesDeCifrasYFechas_data()
    {
        // Each row gives an endpoint, a body, the expected status, and the field name the refusal
        // must mention. The field name is empty for accepted rows.
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QJsonObject>("cuerpo");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("campo"); // named in the refusal
        // Builds an employee body with one field under test. The static counter keeps rising for
        // the whole process, so no two rows share a document number, even when the data function
        // runs again for the second engine.
        const auto empleado = [](const char *clave, const QJsonValue &v) {
            static int n = 0;
            return QJsonObject{{QStringLiteral("nombres"), QStringLiteral("Cifra")}, {QStringLiteral("apellidos"), QStringLiteral("Límite")},
                               {QStringLiteral("numero_documento"), QStringLiteral("LIM-%1").arg(++n)}, {QLatin1String(clave), v}};
        };
        const QString empleados = QStringLiteral("/api/empleados");
        // 1e13 and -2e12 are refused and 1e12 is accepted. The bound of 1.000.000.000.000 is
        // inclusive, and it holds for negative values too.
        QTest::newRow("salario de 10^13") << empleados << empleado("salario_base", 1e13) << 400 << "salario base";
        QTest::newRow("salario negativo enorme") << empleados << empleado("salario_base", -2e12) << 400 << "salario base";
        QTest::newRow("salario de 10^12") << empleados << empleado("salario_base", 1e12) << 201 << "";
        // Dates are inclusive too: 2100-12-31 and 1900-01-01 are accepted, while 2101-01-01 and
        // 1899-12-31 are refused.
        QTest::newRow("ingreso 9999-12-31") << empleados << empleado("fecha_ingreso", QStringLiteral("9999-12-31")) << 400 << "fecha de ingreso";
        QTest::newRow("ingreso 2101-01-01") << empleados << empleado("fecha_ingreso", QStringLiteral("2101-01-01")) << 400 << "fecha de ingreso";
        QTest::newRow("ingreso 2100-12-31") << empleados << empleado("fecha_ingreso", QStringLiteral("2100-12-31")) << 201 << "";
        QTest::newRow("nacimiento 1899-12-31") << empleados << empleado("fecha_nacimiento", QStringLiteral("1899-12-31")) << 400
                                               << "fecha de nacimiento";
        QTest::newRow("nacimiento 1900-01-01") << empleados << empleado("fecha_nacimiento", QStringLiteral("1900-01-01")) << 201 << "";
        QTest::newRow("base de caja de 10^13") << QStringLiteral("/api/caja/abrir") << QJsonObject{{QStringLiteral("base_inicial"), 1e13}} << 400
                                               << "base inicial";
        // The amount arrives as a string of digits and is still refused, and the refusal names
        // "monto".
        QTest::newRow("pago de 10^13") << QStringLiteral("/api/compras/pagar")
                                       << QJsonObject{{QStringLiteral("id_cxp"), 1}, {QStringLiteral("monto"), QStringLiteral("10000000000000")},
                                                      {QStringLiteral("metodo_pago"), QStringLiteral("Transferencia")}}
                                       << 400 << "monto";
        QTest::newRow("contrato desde 9999") << QStringLiteral("/api/contratos")
                                             << QJsonObject{{QStringLiteral("periodicidad"), QStringLiteral("mensual")}, {QStringLiteral("dia_corte"), 1},
                                                            {QStringLiteral("fecha_inicio"), QStringLiteral("9999-12-31")}}
                                             << 400 << "fecha de inicio";
    }

    void limitesDeCifrasYFechas()
    {
        QFETCH(QString, ruta);
        QFETCH(QJsonObject, cuerpo);
        QFETCH(int, status);
        QFETCH(QString, campo);
        const RespuestaHttp r = http_->post(ruta, cuerpo, a_.access);
        // On a mismatch, the failure shows the actual status and the raw body.
        QVERIFY2(r.status == status, qPrintable(QStringLiteral("%1 %2").arg(r.status).arg(QString::fromUtf8(r.cuerpo))));
        // Refusals must name the field and also state one of the two bounds, either the money
        // limit or the year range.
        if (!campo.isEmpty()) {
            QVERIFY2(mensajeDe(r).contains(campo), qPrintable(mensajeDe(r)));
            QVERIFY2(mensajeDe(r).contains(QStringLiteral("1.000.000.000.000")) || mensajeDe(r).contains(QStringLiteral("entre 1900 y 2100")),
                     qPrintable(mensajeDe(r)));
        }
    }

    // The data folder, the database with its WAL and shared-memory files and the key file are the
    // owner's only; an existing database others can read is warned about at start.
    void archivosPrivados()
    {
        // Under PostgreSQL there are no database files on disk to check.
        if (motor_ == ServidorPrueba::Motor::PostgreSQL)
            QSKIP("files of SQLite's");
        // True only if the path exists, the owner can read it, and neither the group nor others
        // have any bit set.
        const auto privado = [](const QString &ruta) {
            const QFile::Permissions p = QFile::permissions(ruta);
            const QFile::Permissions ajenos = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                                              | QFile::ExeOther;
            return QFileInfo::exists(ruta) && (p & QFile::ReadOwner) && !(p & ajenos);
        };
        QTemporaryDir dir;
        // This folder does not exist yet. Reading the configuration with `--data-dir` is expected
        // to create it, since `privado` requires the folder to exist.
        const QString carpeta = dir.filePath(QStringLiteral("nueva/orvane"));
        QString error;
        // The list is read like a command line, with the program name first.
        const Configuracion c = Configuracion::desdeEntorno({QStringLiteral("orvane-server"), QStringLiteral("--data-dir"), carpeta}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(privado(carpeta));
        {
            // A write is done so that SQLite's WAL and shared-memory files exist while the
            // connection is open inside this block.
            BaseDatos db(QStringLiteral("sqlite:") + carpeta + QStringLiteral("/orvane.db"), QStringLiteral("prueba-privados"));
            db.ejecutar(QStringLiteral("CREATE TABLE t (x INTEGER)"));
            db.ejecutar(QStringLiteral("INSERT INTO t (x) VALUES (:x)"), {{":x", 1}});
            for (const char *sufijo : {"", "-wal", "-shm"})
                QVERIFY2(privado(carpeta + QStringLiteral("/orvane.db") + QLatin1String(sufijo)), sufijo);
            // Building the services with this configuration leaves `fe_clave.key` in the data
            // folder, and it must be private too.
            const Servicios srv(c);
            QVERIFY(privado(carpeta + QStringLiteral("/fe_clave.key")));
        }

        // Static so that the capture-free lambda below, which must convert to a QtMessageHandler
        // function pointer, can reach it. It is cleared because the test runs once per engine.
        static QStringList avisos;
        avisos.clear();
        const QString abierta = dir.filePath(QStringLiteral("abierta.db"));
        {
            // Creates an empty file, then opens it to group and others before BaseDatos opens it.
            QFile f(abierta);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::setPermissions(abierta, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        // Collects every message while the open database is created, then puts the previous
        // handler back before the check.
        const QtMessageHandler previo = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { avisos << m; });
        {
            BaseDatos db(QStringLiteral("sqlite:") + abierta, QStringLiteral("prueba-abierta"));
        }
        qInstallMessageHandler(previo);
        QVERIFY2(avisos.join(QLatin1Char('\n')).contains(QStringLiteral("can be read by other users")), qPrintable(avisos.join(QLatin1Char('\n'))));
    }

    // The request log: one line per request with its route's pattern, status, time and business,
    // and nothing of the request's own data (token, ids, query values, body).
    void registroDeSolicitudes()
    {
        QTemporaryDir dir;
        Configuracion c = ServidorPrueba::configuracionPrueba();
        // The log path lives in a temporary folder that is removed when the test ends.
        c.registroSolicitudes = dir.filePath(QStringLiteral("solicitudes.log"));
        Otro o = otro(c);
        QVERIFY(o.http);
        const NegocioPrueba n = registrarNegocio(*o.http, QStringLiteral("bitacora"));
        QVERIFY(n.idNegocio > 0);
        // The requests carry data that must not reach the log: the search word "Secreto", a
        // made-up employee id, an unknown route, and a wrong password.
        QCOMPARE(o.http->get(QStringLiteral("/api/empleados/%1?search=Secreto&page=1").arg(n.idNegocio), n.access).status, 200);
        QCOMPARE(o.http->get(QStringLiteral("/api/empleados/987654/eliminable"), n.access).status, 404);
        QCOMPARE(o.http->get(QStringLiteral("/api/no-existe/123"), n.access).status, 404);
        QVERIFY(login(*o.http, n.username, QStringLiteral("ClaveEquivocada-1")).status >= 400);

        QFile f(c.registroSolicitudes);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(f.readAll());
        // The log itself must not be readable by the group or by others.
        QVERIFY(!(QFile::permissions(c.registroSolicitudes) & (QFile::ReadGroup | QFile::ReadOther)));
        const QStringList lineas = texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // At least five lines: the sign-up, the three GETs, and the sign-in.
        QVERIFY(lineas.size() >= 5);
        // Each line is a UTC timestamp with milliseconds, the method, a route with no spaces, a
        // three-digit status, the duration with one decimal in ms, and the business id.
        static const QRegularExpression forma(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z (GET|POST|PUT|PATCH|DELETE) \\S+ \\d{3} "
                                                             "\\d+\\.\\dms negocio=\\d+$"));
        for (const QString &l : lineas)
            QVERIFY2(forma.match(l).hasMatch(), qPrintable(l));
        const QString negocio = QStringLiteral(" negocio=%1").arg(n.idNegocio);
        // `section(' ', 1)` drops the timestamp so the prefix can start at the method. The suffix
        // is compared against the end of the line.
        const auto hay = [&](const QString &inicio, const QString &fin) {
            return std::any_of(lineas.begin(), lineas.end(), [&](const QString &l) { return l.section(QLatin1Char(' '), 1).startsWith(inicio) && l.endsWith(fin); });
        };
        // The sign-up carries no token, so its line shows business 0.
        QVERIFY(hay(QStringLiteral("POST /auth/register 201 "), QStringLiteral(" negocio=0")));
        // The route is logged as its pattern with `<id_negocio>`, not with the number or the query
        // string.
        QVERIFY(hay(QStringLiteral("GET /api/empleados/<id_negocio> 200 "), negocio));
        QVERIFY(hay(QStringLiteral("GET /api/empleados/<id_empleado>/eliminable 404 "), negocio));
        // A route that matches no pattern is logged as "-".
        QVERIFY(hay(QStringLiteral("GET - 404 "), QStringLiteral(" negocio=0")));
        // The prefix ends in "4", so any 4xx status for the failed sign-in matches.
        QVERIFY(hay(QStringLiteral("POST /auth/login 4"), QStringLiteral(" negocio=0")));
        // None of the tokens, the credentials, the search word, the id or the unknown path may
        // appear anywhere in the log.
        for (const QString &secreto : {n.access, n.refresh, n.password, n.username, QStringLiteral("Secreto"), QStringLiteral("987654"),
                                       QStringLiteral("ClaveEquivocada"), QStringLiteral("no-existe")})
            QVERIFY2(!texto.contains(secreto), qPrintable(secreto));
    }

    // The log keeps the lines of a turn of the event loop and writes them together: none is lost
    // or cut, whether they go out at the end of the turn, because many piled up, or because the
    // server stops before the turn ends.
    void registroSinPerderLineas()
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath(QStringLiteral("solicitudes.log"));
        // Reads the whole file, or returns nothing if it cannot be opened yet.
        const auto lineas = [&] {
            QFile f(ruta);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // Held in a unique_ptr so it can be destroyed in the middle of the test to act like a
        // server stopping.
        auto registro = std::make_unique<RegistroSolicitudes>(ruta);
        QVERIFY(registro->activo());
        // The fourth argument is printed in ms with one decimal: 149'999 becomes 0.1 and
        // 12'360'000 becomes 12.4, which fits nanoseconds divided by a million. An empty route is
        // printed as "-".
        registro->anotar(QStringLiteral("GET"), QStringLiteral("/api/sedes/<id_negocio>"), 200, 149'999, 7);
        registro->anotar(QStringLiteral("POST"), QString(), 404, 12'360'000, 0);
        // QTRY_COMPARE processes events until both lines are on disk, which is when the turn of
        // the event loop ends.
        QTRY_COMPARE(lineas().count('\n'), 2);
        const QList<QByteArray> dos = lineas().split('\n');
        QVERIFY2(dos.at(0).endsWith(" GET /api/sedes/<id_negocio> 200 0.1ms negocio=7"), dos.at(0).constData());
        QVERIFY2(dos.at(1).endsWith(" POST - 404 12.4ms negocio=0"), dos.at(1).constData());

        // More than a turn keeps: written as they pile up, whole lines only.
        constexpr int kMuchas = 5000;
        // 5000 lines are noted in one turn, without the event loop running in between.
        for (int i = 0; i < kMuchas; ++i)
            registro->anotar(QStringLiteral("GET"), QStringLiteral("/auth/verify"), 200, i, i);
        // Read before the turn ends: some lines are already out (more than 2), the file ends on a
        // newline so no line is cut, and not all 5002 lines are there yet.
        const QByteArray aMedias = lineas();
        QVERIFY(aMedias.count('\n') > 2);
        QVERIFY(aMedias.endsWith('\n'));
        QVERIFY(aMedias.count('\n') < 2 + kMuchas);
        // The server stops before the turn ends: what is pending is written as it goes.
        registro.reset();
        const QList<QByteArray> todas = lineas().split('\n');
        // 5002 lines each end in a newline, so the split gives one empty piece after the last, for
        // 5003 pieces.
        QCOMPARE(todas.size(), 2 + kMuchas + 1);
        // Line i carries business id i, so every line is present and in order.
        for (int i = 0; i < kMuchas; ++i)
            QVERIFY2(todas.at(2 + i).endsWith(QByteArray(" negocio=") + QByteArray::number(i)), todas.at(2 + i).constData());
    }
};

int main(int argc, char **argv)
{
    // The QTRY macros and the log's end-of-turn writes need an event loop, so a core application
    // exists before any test runs.
    QCoreApplication app(argc, argv);
    // Runs the whole class once for each available engine and returns the combined exit status.
    return ejecutarEnCadaMotor<PruebaEndurecimiento>(argc, argv);
}

#include "tst_endurecimiento.moc"
