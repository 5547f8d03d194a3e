// Business administration over real HTTP: roles and their matrix driving the session record,
// accounts (create, edit, delete-or-deactivate, temporary passwords), the business record and
// logo, and the super administrator's console. Runs on SQLite, and on PostgreSQL when available.
#include "common/secciones.h"
#include "modulos/roles_sistema.h"
#include "suite_servidor.h"
#include "common/secciones.h"
#include "core/base_datos.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
// Flattens a JSON array into its string items, keeping their order. A value that is not an array
// gives an empty list, and a non-string item becomes an empty string. Tests compare the result
// with exact lists, so the order the server sends matters.
QStringList textos(const QJsonValue &v)
{
    QStringList l;
    for (const QJsonValue &x : v.toArray())
        l.append(x.toString());
    return l;
}

// A 1x1 PNG and the start of a JPEG, as data URIs.
const QString kPng = QStringLiteral("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
}

// QtTest runs the private slots in the order they are declared, and they share one server and
// database. Later slots depend on what earlier ones leave behind. cuentaInvalida expects
// "clave-super" to still be the access keyword, and palabraClave later replaces it.
// superReseteaPassword updates b_ before superCambiaModo uses it. The console counts in
// consolaDeSuper assume the slots that register extra businesses run last.
class PruebaAdministracion : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // Super administrator token from initTestCase. It is used by every console test and by the
    // keyword test.
    QString super_;
    // Id of the role in business a_ flagged es_admin. It serves as the default role for new
    // accounts and as the protected role in several checks.
    qint64 idRolAdminA_ = 0;
    // A custom role of business b_. It is used to show that a_ can neither assign, edit nor delete
    // a role of another business.
    qint64 idRolB_ = 0;
    // An employee row of business b_, inserted straight into the database. It is used to show that
    // an account of a_ cannot be bound to it.
    qint64 idEmpleadoB_ = 0;

    // Posts to the regular sign-in route without a bearer token. Callers read only the status or
    // the returned user and token.
    RespuestaHttp login(const QString &usuario, const QString &password)
    {
        return http_->post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), usuario}, {QStringLiteral("password"), password}});
    }

    // Creates a role in business n using n's own token. If the server refuses it, the warning
    // prints the status and body. The missing "id_rol" then reads as 0, which the callers' `> 0`
    // checks catch.
    qint64 crearRol(const NegocioPrueba &n, const QString &nombre, const QJsonObject &permisos)
    {
        const RespuestaHttp r = http_->post(QStringLiteral("/api/roles/"),
                                            {{QStringLiteral("id_negocio"), n.idNegocio}, {QStringLiteral("nombre"), nombre},
                                             {QStringLiteral("descripcion"), QStringLiteral("Rol de prueba")},
                                             {QStringLiteral("permisos"), permisos}},
                                            n.access);
        if (r.status != 201)
            qWarning() << "role refused" << r.status << r.cuerpo;
        // A refused request has no "id_rol", so toInteger yields 0 rather than failing here.
        return r.json.value(QStringLiteral("id_rol")).toInteger();
    }

    // Creates an account through the API and signs it in.
    NegocioPrueba crearCuenta(const NegocioPrueba &n, const QString &username, qint64 idRol)
    {
        // Delegates to the shared helper so that every account made here has a token. This also
        // means the account has signed in once, which eliminarODesactivar relies on when it
        // expects deactivation rather than deletion.
        return crearCuentaPorApi(*http_, n, username, idRol);
    }

    // Finds one role in the business's role list by id. It returns an empty object when the role
    // is absent, and the tests use that to confirm a deletion.
    QJsonObject rolDeLista(const NegocioPrueba &n, qint64 idRol)
    {
        // The list route is keyed by business id, not role id, so the whole list is fetched and
        // scanned.
        const RespuestaHttp r = http_->get(QStringLiteral("/api/roles/%1").arg(n.idNegocio), n.access);
        for (const QJsonValue &v : r.json.value(QStringLiteral("roles")).toArray())
            if (v.toObject().value(QStringLiteral("id_rol")).toInteger() == idRol)
                return v.toObject();
        return {};
    }

    // Counts audit rows for one action, entity and record straight from the database. Tests expect
    // exactly 1, which proves that each change writes a single audit entry and that refused
    // attempts write none.
    qint64 auditorias(const QString &accion, const QString &entidad, qint64 idRegistro)
    {
        // The record id is bound as its decimal text, while the other two parameters are plain
        // strings.
        return srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE accion = :a AND entidad = :e AND id_registro = :r"),
                                {{":a", accion}, {":e", entidad}, {":r", QString::number(idRegistro)}}).toLongLong();
    }

private slots:
    // Sets up the shared state that later slots read: the super token, the administrator role of
    // a_, a custom role of b_ and an employee of b_.
    void initTestCase()
    {
        iniciar({{QStringLiteral("admon")}, {QStringLiteral("vecino"), QStringLiteral("restaurante")}});
        // A failed super sign-in stops the whole suite at the next check, since every console test
        // needs this token.
        const RespuestaHttp s = http_->post(QStringLiteral("/auth/superlogin"), {{QStringLiteral("username"), QStringLiteral("root")},
                                                                                {QStringLiteral("password"), QStringLiteral("raiz-segura-1")}});
        QCOMPARE(s.status, 200);
        super_ = s.json.value(QStringLiteral("access_token")).toString();
        // Scans a_'s roles for the one flagged es_admin. If more than one were flagged, the last
        // one would win. The check that follows fails if none is found.
        for (const QJsonValue &r : http_->get(QStringLiteral("/api/roles/%1").arg(a_.idNegocio), a_.access).json.value(QStringLiteral("roles")).toArray())
            if (r.toObject().value(QStringLiteral("es_admin")).toBool())
                idRolAdminA_ = r.toObject().value(QStringLiteral("id_rol")).toInteger();
        QVERIFY(idRolAdminA_ > 0);
        // The role is built with b_'s own token, so it exists as a role of b_. The aislamiento
        // slot later checks that its name stays the same after requests from a_.
        idRolB_ = crearRol(b_, QStringLiteral("Mesero terraza"), matrizPermisos({{"SALON", {"ver"}}}));
        QVERIFY(idRolB_ > 0);
        // Inserted directly rather than through the API, because only its id is needed, as the
        // employee of another business in cuentaInvalida.
        idEmpleadoB_ = srv_->db().insertar(QStringLiteral("INSERT INTO empleados (id_negocio, nombres, creado_en) VALUES (:n, 'Luis', :c) "
                                                          "RETURNING id_empleado"),
                                           {{":n", b_.idNegocio}, {":c", QStringLiteral("2026-01-01T08:00:00")}});
    }

    // Checks the permission catalogue: the exact number of sections, the four actions in order,
    // and the required fields of each section. It also checks that the catalogue covers every
    // section of every business mode.
    void catalogo()
    {
        const RespuestaHttp r = http_->get(QStringLiteral("/api/roles/catalogo"), a_.access);
        QCOMPARE(r.status, 200);
        const QJsonArray secc = r.json.value(QStringLiteral("secciones")).toArray();
        // The exact count pins the catalogue size, so adding or removing a section means changing
        // this number.
        QCOMPARE(secc.size(), 33);
        QCOMPARE(textos(r.json.value(QStringLiteral("acciones"))),
                 QStringList({QStringLiteral("ver"), QStringLiteral("crear"), QStringLiteral("editar"), QStringLiteral("eliminar")}));
        // Indexes the sections by code so the spot checks below can look them up directly. A
        // repeated code would silently keep only the last entry.
        QHash<QString, QJsonObject> porCodigo;
        for (const QJsonValue &v : secc) {
            const QJsonObject o = v.toObject();
            // Each section needs a non-empty label, group and action list, or the client could not
            // render the matrix.
            QVERIFY(!o.value(QStringLiteral("label")).toString().isEmpty());
            QVERIFY(!o.value(QStringLiteral("grupo")).toString().isEmpty());
            QVERIFY(!o.value(QStringLiteral("acciones")).toArray().isEmpty());
            porCodigo.insert(o.value(QStringLiteral("codigo")).toString(), o);
        }
        // Every section of every business mode is there, the service agenda included (read-only).
        for (const QString &modo : secciones::modos())
            for (const QString &s : secciones::delModo(modo))
                QVERIFY2(porCodigo.contains(s), qPrintable(s));
        QCOMPARE(porCodigo.value(QStringLiteral("AGENDA_SERVICIOS")).value(QStringLiteral("label")).toString(), QStringLiteral("Agenda"));
        QCOMPARE(porCodigo.value(QStringLiteral("AGENDA_SERVICIOS")).value(QStringLiteral("grupo")).toString(), QStringLiteral("OPERACIONES"));
        // This section is exposed for viewing only, so its action list is just "ver".
        QCOMPARE(textos(porCodigo.value(QStringLiteral("AGENDA_SERVICIOS")).value(QStringLiteral("acciones"))), QStringList{QStringLiteral("ver")});
        QCOMPARE(porCodigo.value(QStringLiteral("USUARIOS")).value(QStringLiteral("label")).toString(), QStringLiteral("Usuarios y Accesos"));
        QCOMPARE(porCodigo.value(QStringLiteral("ROLES")).value(QStringLiteral("grupo")).toString(), QStringLiteral("PERSONAL / RRHH"));
        QCOMPARE(porCodigo.value(QStringLiteral("VENTAS")).value(QStringLiteral("label")).toString(), QStringLiteral("Ventas (POS)"));
        // The start section also offers only "ver".
        QCOMPARE(textos(porCodigo.value(QStringLiteral("INICIO")).value(QStringLiteral("acciones"))), QStringList{QStringLiteral("ver")});
    }

    // Shows that a role's matrix decides what an account's session contains, both at sign-in and
    // after the role is edited while the session is open.
    void rolGobiernaLaSesion()
    {
        // A role with a matrix (SALON is not a section of a "comercio" business).
        const qint64 idRol = crearRol(a_, QStringLiteral("Caja principal"),
                                      matrizPermisos({{"VENTAS", {"ver", "crear"}}, {"CLIENTES", {"ver"}}, {"SALON", {"ver"}}}));
        // A zero id here would mean the server refused the role. crearRol has already printed the
        // reason.
        QVERIFY(idRol > 0);
        QCOMPARE(auditorias(QStringLiteral("CREAR"), QStringLiteral("ROL"), idRol), 1);
        QJsonObject rol = rolDeLista(a_, idRol);
        QCOMPARE(rol.value(QStringLiteral("es_sistema")), QJsonValue(false));
        QCOMPARE(rol.value(QStringLiteral("usuarios_count")).toInteger(), 0);
        // Only CLIENTES and VENTAS remain, because SALON is dropped for this business's mode. The
        // comparison is order-sensitive, so it also fixes the order in which the server lists
        // sections.
        QCOMPARE(textos(rol.value(QStringLiteral("secciones"))), QStringList({QStringLiteral("CLIENTES"), QStringLiteral("VENTAS")}));

        // An account holding it signs in with exactly those sections and actions.
        const NegocioPrueba cajero = crearCuenta(a_, QStringLiteral("cajero_admon"), idRol);
        QVERIFY(!cajero.access.isEmpty());
        QCOMPARE(auditorias(QStringLiteral("CREAR"), QStringLiteral("USUARIO"), cajero.idUsuario), 1);
        // The sign-in response carries the permissions object with "es_admin", "secciones" and a
        // per-section action map under "permisos".
        QJsonObject p = cajero.usuario.value(QStringLiteral("permisos")).toObject();
        QCOMPARE(p.value(QStringLiteral("es_admin")), QJsonValue(false));
        QCOMPARE(textos(p.value(QStringLiteral("secciones"))), QStringList({QStringLiteral("CLIENTES"), QStringLiteral("VENTAS")}));
        QCOMPARE(textos(p.value(QStringLiteral("permisos")).toObject().value(QStringLiteral("VENTAS"))),
                 QStringList({QStringLiteral("ver"), QStringLiteral("crear")}));
        // The role has no USUARIOS entry, so the account list is refused with 403.
        QCOMPARE(http_->get(QStringLiteral("/api/usuarios/%1").arg(a_.idNegocio), cajero.access).status, 403);
        // The count of accounts holding the role goes from 0 to 1 once the cashier account exists.
        QCOMPARE(rolDeLista(a_, idRol).value(QStringLiteral("usuarios_count")).toInteger(), 1);

        // Editing the role changes what the next verification and the next request see.
        const RespuestaHttp e = http_->put(QStringLiteral("/api/roles/%1").arg(idRol),
                                           {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("nombre"), QStringLiteral("Caja principal")},
                                            {QStringLiteral("descripcion"), QString()},
                                            {QStringLiteral("permisos"), matrizPermisos({{"VENTAS", {"ver"}}, {"USUARIOS", {"ver"}}})}},
                                           a_.access);
        QCOMPARE(e.status, 200);
        QCOMPARE(auditorias(QStringLiteral("EDITAR"), QStringLiteral("ROL"), idRol), 1);
        // The cashier's token was issued before the edit. The new sections appearing here show
        // that permissions are read on each request, not fixed into the token.
        const RespuestaHttp v = http_->get(QStringLiteral("/auth/verify"), cajero.access);
        QCOMPARE(v.status, 200);
        p = v.json.value(QStringLiteral("usuario")).toObject().value(QStringLiteral("permisos")).toObject();
        QCOMPARE(textos(p.value(QStringLiteral("secciones"))), QStringList({QStringLiteral("VENTAS"), QStringLiteral("USUARIOS")}));
        QCOMPARE(textos(p.value(QStringLiteral("permisos")).toObject().value(QStringLiteral("VENTAS"))), QStringList{QStringLiteral("ver")});
        // With USUARIOS "ver" now granted, the same token reaches the account list that returned
        // 403 earlier.
        QCOMPARE(http_->get(QStringLiteral("/api/usuarios/%1").arg(a_.idNegocio), cajero.access).status, 200);
        // The role still has no ROLES rights, so editing any role, including its own, is refused.
        QCOMPARE(http_->put(QStringLiteral("/api/roles/%1").arg(idRol), {{QStringLiteral("descripcion"), QStringLiteral("x")}}, cajero.access).status, 403);
    }

    // The administrator role is marked as a system role and cannot be renamed, re-permissioned or
    // deleted, even by the business's own administrator.
    void rolDelSistemaProtegido()
    {
        const QJsonObject rol = rolDeLista(a_, idRolAdminA_);
        QCOMPARE(rol.value(QStringLiteral("es_sistema")), QJsonValue(true));
        // The administrator role shows every section of the mode.
        QVERIFY(textos(rol.value(QStringLiteral("secciones"))).contains(QStringLiteral("ROLES")));
        const RespuestaHttp e = http_->put(QStringLiteral("/api/roles/%1").arg(idRolAdminA_),
                                           {{QStringLiteral("nombre"), QStringLiteral("Jefe")}, {QStringLiteral("permisos"), QJsonObject()}}, a_.access);
        QCOMPARE(e.status, 403);
        // The refusal message mentions that the role belongs to the system, which separates this
        // case from a plain lack of rights.
        QVERIFY(mensajeDe(e).contains(QStringLiteral("del sistema")));
        QCOMPARE(http_->del(QStringLiteral("/api/roles/%1").arg(idRolAdminA_), a_.access).status, 403);
        // After both refused attempts, the role keeps its name.
        QCOMPARE(rolDeLista(a_, idRolAdminA_).value(QStringLiteral("nombre")).toString(), QStringLiteral("Administrador"));
    }

    // A role that is held by an account is refused with 409 and left in place. Once the account
    // moves to another role, deleting it succeeds and is audited.
    void rolEnUsoNoSeElimina()
    {
        const qint64 idRol = crearRol(a_, QStringLiteral("Bodega central"), matrizPermisos({{"INVENTARIO", {"ver", "editar"}}}));
        const NegocioPrueba u = crearCuenta(a_, QStringLiteral("bodega_admon"), idRol);
        QVERIFY(u.idUsuario > 0);
        const RespuestaHttp r = http_->del(QStringLiteral("/api/roles/%1").arg(idRol), a_.access);
        QCOMPARE(r.status, 409);
        // The message includes the number of holders, here "1 usuario asignado". The failure
        // output prints the actual message.
        QVERIFY2(mensajeDe(r).contains(QStringLiteral("1 usuario asignado")), qPrintable(mensajeDe(r)));
        QVERIFY(rolDeLista(a_, idRol).contains(QStringLiteral("id_rol")));
        // Once no account holds it, it goes.
        QCOMPARE(http_->put(QStringLiteral("/api/usuarios/%1").arg(u.idUsuario), {{QStringLiteral("id_rol"), idRolAdminA_}}, a_.access).status, 200);
        const RespuestaHttp d = http_->del(QStringLiteral("/api/roles/%1").arg(idRol), a_.access);
        QCOMPARE(d.status, 200);
        QCOMPARE(d.json.value(QStringLiteral("success")), QJsonValue(true));
        // An empty object from rolDeLista means the role no longer appears in the list.
        QVERIFY(rolDeLista(a_, idRol).isEmpty());
        QCOMPARE(auditorias(QStringLiteral("ELIMINAR"), QStringLiteral("ROL"), idRol), 1);
    }

    // Each row is a role creation body for business a_, with the status expected and a fragment of
    // the error message.
    void rolInvalido_data()
    {
        QTest::addColumn<QJsonObject>("cuerpo");
        QTest::addColumn<int>("esperado");
        QTest::addColumn<QString>("texto");
        // A role with no "permisos" key is accepted up to the name checks, so the name rows test
        // the name only.
        const QJsonValue n(a_.idNegocio);
        QTest::newRow("blank name") << QJsonObject{{QStringLiteral("id_negocio"), n}, {QStringLiteral("nombre"), QStringLiteral("   ")}}
                                    << 400 << QStringLiteral("El nombre del rol es obligatorio");
        // The reserved-name check applies to the lowercase form too, so the match does not depend
        // on case.
        QTest::newRow("reserved name") << QJsonObject{{QStringLiteral("id_negocio"), n}, {QStringLiteral("nombre"), QStringLiteral("administrador")}}
                                       << 409 << QStringLiteral("reservado");
        // The name "cajero" is expected to clash with a role that already exists in a_.
        QTest::newRow("duplicate name") << QJsonObject{{QStringLiteral("id_negocio"), n}, {QStringLiteral("nombre"), QStringLiteral("cajero")}}
                                        << 409 << QStringLiteral("Ya existe un rol con ese nombre");
        QTest::newRow("unknown section") << QJsonObject{{QStringLiteral("id_negocio"), n}, {QStringLiteral("nombre"), QStringLiteral("X1")},
                                                        {QStringLiteral("permisos"), matrizPermisos({{"BODEGA", {"ver"}}})}}
                                         << 400 << QStringLiteral("Sección desconocida");
        // REPORTES exists but does not list "crear" among its actions, so the whole matrix is
        // refused.
        QTest::newRow("unsupported action") << QJsonObject{{QStringLiteral("id_negocio"), n}, {QStringLiteral("nombre"), QStringLiteral("X2")},
                                                           {QStringLiteral("permisos"), matrizPermisos({{"REPORTES", {"ver", "crear"}}})}}
                                            << 400 << QStringLiteral("no admite la acción crear");
        // The actions for a section must be a JSON list. A bare string is refused.
        QTest::newRow("actions not a list") << QJsonObject{{QStringLiteral("id_negocio"), n}, {QStringLiteral("nombre"), QStringLiteral("X3")},
                                                           {QStringLiteral("permisos"), QJsonObject{{QStringLiteral("VENTAS"), QStringLiteral("ver")}}}}
                                            << 400 << QStringLiteral("lista de acciones");
        // An empty expected text always matches, since every string contains the empty string.
        // This row checks only the 403 status.
        QTest::newRow("other business") << QJsonObject{{QStringLiteral("id_negocio"), b_.idNegocio}, {QStringLiteral("nombre"), QStringLiteral("X4")}}
                                        << 403 << QString();
    }

    // Sends each invalid body and checks the status and message. The role count before and after
    // must match, so a refusal must not leave a partial row.
    void rolInvalido()
    {
        QFETCH(QJsonObject, cuerpo);
        QFETCH(int, esperado);
        QFETCH(QString, texto);
        const qint64 antes = srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM roles")).toLongLong();
        const RespuestaHttp r = http_->post(QStringLiteral("/api/roles"), cuerpo, a_.access);
        QCOMPARE(r.status, esperado);
        QVERIFY2(mensajeDe(r).contains(texto), qPrintable(mensajeDe(r)));
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM roles")).toLongLong(), antes);
    }

    // Each row lists the fields that override an otherwise valid account body, with the status
    // expected and a message fragment.
    void cuentaInvalida_data()
    {
        QTest::addColumn<QJsonObject>("cambios");
        QTest::addColumn<int>("esperado");
        QTest::addColumn<QString>("texto");
        // The username clashes with an existing account even though the case differs, so usernames
        // compare without case.
        QTest::newRow("name taken, other case") << QJsonObject{{QStringLiteral("username"), QStringLiteral("ADMIN_ADMON")}} << 409
                                                << QStringLiteral("ya está en uso");
        // Usernames are unique across businesses, not just within one.
        QTest::newRow("name taken in another business") << QJsonObject{{QStringLiteral("username"), b_.username}} << 409
                                                        << QStringLiteral("ya está en uso");
        // A username equal to the current super access keyword counts as taken. palabraClave later
        // shows that this follows the keyword when it changes.
        QTest::newRow("name is the access keyword") << QJsonObject{{QStringLiteral("username"), QStringLiteral("clave-super")}} << 409
                                                    << QStringLiteral("ya está en uso");
        QTest::newRow("blank in name") << QJsonObject{{QStringLiteral("username"), QStringLiteral("juan perez")}} << 400
                                       << QStringLiteral("espacios");
        QTest::newRow("short password") << QJsonObject{{QStringLiteral("password"), QStringLiteral("abc")}} << 400
                                        << QStringLiteral("al menos 6");
        QTest::newRow("missing full name") << QJsonObject{{QStringLiteral("nombre_completo"), QStringLiteral(" ")}} << 400
                                           << QStringLiteral("nombre completo");
        // A role or employee of another business reads as not found, with 404, rather than
        // forbidden.
        QTest::newRow("role of another business") << QJsonObject{{QStringLiteral("id_rol"), idRolB_}} << 404 << QStringLiteral("rol");
        QTest::newRow("employee of another business") << QJsonObject{{QStringLiteral("id_empleado"), idEmpleadoB_}} << 404
                                                      << QStringLiteral("empleado");
        // Changing id_negocio to business b_ while using a_'s token is refused with 403. The empty
        // text matches any message.
        QTest::newRow("another business") << QJsonObject{{QStringLiteral("id_negocio"), b_.idNegocio}} << 403 << QString();
    }

    // Builds a valid body and lets the row's fields replace matching keys. It then checks that the
    // refused request created no account.
    void cuentaInvalida()
    {
        QFETCH(QJsonObject, cambios);
        QFETCH(int, esperado);
        QFETCH(QString, texto);
        QJsonObject cuerpo{{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("username"), QStringLiteral("nueva_cuenta")},
                           {QStringLiteral("password"), QStringLiteral("clave-cuenta-1")},
                           {QStringLiteral("nombre_completo"), QStringLiteral("Nueva Cuenta")}, {QStringLiteral("id_rol"), idRolAdminA_}};
        // QJsonObject::insert replaces an existing key, so each row's field overrides the default
        // value.
        for (auto it = cambios.begin(); it != cambios.end(); ++it)
            cuerpo.insert(it.key(), it.value());
        const qint64 antes = srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM usuarios")).toLongLong();
        const RespuestaHttp r = http_->post(QStringLiteral("/api/usuarios/"), cuerpo, a_.access);
        QCOMPARE(r.status, esperado);
        QVERIFY2(mensajeDe(r).contains(texto), qPrintable(mensajeDe(r)));
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM usuarios")).toLongLong(), antes);
    }

    // An account can be linked to an employee of the same business, and the link shows in the
    // response. A second account for the same employee is refused with 409.
    void cuentaDeEmpleado()
    {
        // The employee is inserted directly, so the test controls its business and needs no
        // employee API.
        const qint64 emp = srv_->db().insertar(QStringLiteral("INSERT INTO empleados (id_negocio, nombres, creado_en) VALUES (:n, 'Marta', :c) "
                                                              "RETURNING id_empleado"),
                                               {{":n", a_.idNegocio}, {":c", QStringLiteral("2026-01-01T08:00:00")}});
        QJsonObject cuerpo{{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("username"), QStringLiteral("marta_admon")},
                           {QStringLiteral("password"), QStringLiteral("clave-cuenta-1")},
                           {QStringLiteral("nombre_completo"), QStringLiteral("Marta")}, {QStringLiteral("id_rol"), idRolAdminA_},
                           {QStringLiteral("id_empleado"), emp}};
        const RespuestaHttp r = http_->post(QStringLiteral("/api/usuarios/"), cuerpo, a_.access);
        QCOMPARE(r.status, 201);
        QCOMPARE(r.json.value(QStringLiteral("usuario")).toObject().value(QStringLiteral("id_empleado")).toInteger(), emp);
        // One account per employee.
        cuerpo.insert(QStringLiteral("username"), QStringLiteral("marta_dos"));
        const RespuestaHttp otra = http_->post(QStringLiteral("/api/usuarios/"), cuerpo, a_.access);
        QCOMPARE(otra.status, 409);
        QVERIFY(mensajeDe(otra).contains(QStringLiteral("ya tiene una cuenta")));
    }

    // Checks the paginated account list: totals, case-insensitive order by username, the fields of
    // each row, search, state filter, paging, and which roles each caller may assign.
    void listaDeCuentas()
    {
        const qint64 idRol = crearRol(a_, QStringLiteral("Auditor"), matrizPermisos({{"USUARIOS", {"ver"}}, {"AUDITORIA", {"ver"}}}));
        const NegocioPrueba auditor = crearCuenta(a_, QStringLiteral("zeta_auditor"), idRol);
        QVERIFY(!auditor.access.isEmpty());
        // Asks for every state, sorted by username ascending. With limit 20 all accounts fit on
        // one page, so "total" equals the number of rows returned.
        RespuestaHttp r = http_->get(QStringLiteral("/api/usuarios/%1?page=1&limit=20&estado=TODOS&sort_by=USUARIO&order=asc").arg(a_.idNegocio),
                                     a_.access);
        QCOMPARE(r.status, 200);
        const QJsonArray usuarios = r.json.value(QStringLiteral("usuarios")).toArray();
        QCOMPARE(r.json.value(QStringLiteral("total")).toInteger(), usuarios.size());
        QCOMPARE(r.json.value(QStringLiteral("total_pages")).toInteger(), 1);
        QStringList nombres;
        for (const QJsonValue &v : usuarios)
            nombres << v.toObject().value(QStringLiteral("username")).toString();
        QStringList ordenados = nombres;
        // The server's order must match a sort that ignores case. For example, "zeta_auditor" must
        // come after "admon...".
        std::sort(ordenados.begin(), ordenados.end(), [](const QString &x, const QString &y) { return x.toLower() < y.toLower(); });
        QCOMPARE(nombres, ordenados);
        QJsonObject admin;
        QJsonObject aud;
        for (const QJsonValue &v : usuarios) {
            if (v.toObject().value(QStringLiteral("id_usuario")).toInteger() == a_.idUsuario)
                admin = v.toObject();
            if (v.toObject().value(QStringLiteral("id_usuario")).toInteger() == auditor.idUsuario)
                aud = v.toObject();
        }
        // "rol" carries a key form of the role, such as "administrador" or "auditor", next to its
        // display name.
        QCOMPARE(admin.value(QStringLiteral("rol")).toString(), QStringLiteral("administrador"));
        QCOMPARE(admin.value(QStringLiteral("rol_nombre")).toString(), QStringLiteral("Administrador"));
        QCOMPARE(admin.value(QStringLiteral("activo")), QJsonValue(true));
        // Each account gets a code starting with "USR-". The last access time is an ISO timestamp,
        // detected by its 'T' separator.
        QVERIFY(admin.value(QStringLiteral("codigo_comercial")).toString().startsWith(QStringLiteral("USR-")));
        QVERIFY(admin.value(QStringLiteral("ultimo_acceso")).toString().contains(QLatin1Char('T')));
        QCOMPARE(aud.value(QStringLiteral("rol")).toString(), QStringLiteral("auditor"));
        QCOMPARE(aud.value(QStringLiteral("id_rol")).toInteger(), idRol);

        // The administrator may give every role; the first is a custom one.
        QJsonArray asignables = r.json.value(QStringLiteral("roles_asignables")).toArray();
        QVERIFY(asignables.size() >= 2);
        // The administrator role is always listed last and a custom role comes first.
        // rolesDelSistemaDeUnNegocioNuevo relies on the same order.
        QVERIFY(asignables.first().toObject().value(QStringLiteral("id_rol")).toInteger() != idRolAdminA_);
        QCOMPARE(asignables.last().toObject().value(QStringLiteral("id_rol")).toInteger(), idRolAdminA_);

        // Search, state filter, paging and descending order.
        r = http_->get(QStringLiteral("/api/usuarios/%1?search=ZETA").arg(a_.idNegocio), a_.access);
        QCOMPARE(r.json.value(QStringLiteral("total")).toInteger(), 1);
        // %25 is a URL-encoded '%'. It matching nothing shows that the search text is taken
        // literally and not as a wildcard.
        r = http_->get(QStringLiteral("/api/usuarios/%1?search=%25").arg(a_.idNegocio), a_.access);
        QCOMPARE(r.json.value(QStringLiteral("total")).toInteger(), 0);
        // No account of a_ has been deactivated yet at this point, so the inactive filter returns
        // 0. eliminarODesactivar, which runs later, would change that.
        r = http_->get(QStringLiteral("/api/usuarios/%1?estado=INACTIVOS").arg(a_.idNegocio), a_.access);
        QCOMPARE(r.json.value(QStringLiteral("total")).toInteger(), 0);
        // With one row per page, the page count equals the account count. For example, 6 accounts
        // at limit 1 give 6 pages, and page 2 holds exactly one row.
        r = http_->get(QStringLiteral("/api/usuarios/%1?page=2&limit=1&sort_by=CODIGO&order=desc").arg(a_.idNegocio), a_.access);
        QCOMPARE(r.json.value(QStringLiteral("usuarios")).toArray().size(), 1);
        QCOMPARE(r.json.value(QStringLiteral("total_pages")).toInteger(), usuarios.size());
        // An unknown state value is refused with 400 rather than ignored.
        QCOMPARE(http_->get(QStringLiteral("/api/usuarios/%1?estado=RAROS").arg(a_.idNegocio), a_.access).status, 400);

        // A non-administrator never gets the administrator role to give.
        r = http_->get(QStringLiteral("/api/usuarios/%1").arg(a_.idNegocio), auditor.access);
        QCOMPARE(r.status, 200);
        for (const QJsonValue &v : r.json.value(QStringLiteral("roles_asignables")).toArray())
            QVERIFY(v.toObject().value(QStringLiteral("id_rol")).toInteger() != idRolAdminA_);
    }

    // An account with full USUARIOS rights but no administrator role can add ordinary accounts. It
    // cannot hand out the administrator role, act on the administrator's account, or touch roles.
    void derechosDeQuienNoEsAdministrador()
    {
        const qint64 idRol = crearRol(a_, QStringLiteral("Coordinador"),
                                      matrizPermisos({{"USUARIOS", {"ver", "crear", "editar", "eliminar"}}, {"CLIENTES", {"ver"}}}));
        const NegocioPrueba coord = crearCuenta(a_, QStringLiteral("coord_admon"), idRol);
        QVERIFY(!coord.access.isEmpty());
        const qint64 idOtro = crearRol(a_, QStringLiteral("Mensajero"), matrizPermisos({{"CLIENTES", {"ver"}}}));
        // Creates plain accounts with roles within its own rights...
        QJsonObject cuerpo{{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("username"), QStringLiteral("mensajero_admon")},
                           {QStringLiteral("password"), QStringLiteral("clave-cuenta-1")},
                           {QStringLiteral("nombre_completo"), QStringLiteral("Mensajero")}, {QStringLiteral("id_rol"), idOtro}};
        // A role granting only CLIENTES "ver" is within the coordinator's own rights, so the
        // account is created.
        QCOMPARE(http_->post(QStringLiteral("/api/usuarios"), cuerpo, coord.access).status, 201);
        // ...but neither gives the administrator role nor touches an administrator's account.
        cuerpo.insert(QStringLiteral("username"), QStringLiteral("jefe_falso"));
        cuerpo.insert(QStringLiteral("id_rol"), idRolAdminA_);
        // The same body with the administrator role is refused, so the new account is not created.
        QCOMPARE(http_->post(QStringLiteral("/api/usuarios"), cuerpo, coord.access).status, 403);
        // Raising its own role is refused with 422, the own-account rule, rather than 403.
        QCOMPARE(http_->put(QStringLiteral("/api/usuarios/%1").arg(coord.idUsuario), {{QStringLiteral("id_rol"), idRolAdminA_}}, coord.access).status, 422);
        QCOMPARE(http_->post(QStringLiteral("/api/usuarios/%1/resetear-password").arg(a_.idUsuario), {}, coord.access).status, 403);
        QCOMPARE(http_->del(QStringLiteral("/api/usuarios/%1").arg(a_.idUsuario), coord.access).status, 403);
        // The eligibility route still answers, and it reports the administrator's account as
        // blocked for this caller.
        const RespuestaHttp el = http_->get(QStringLiteral("/api/usuarios/%1/eliminable").arg(a_.idUsuario), coord.access);
        QCOMPARE(el.json.value(QStringLiteral("bloqueado")), QJsonValue(true));
        // Without rights on roles, no role changes.
        QCOMPARE(http_->post(QStringLiteral("/api/roles"), {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("nombre"), QStringLiteral("Nuevo")}},
                             coord.access).status, 403);
        QCOMPARE(http_->get(QStringLiteral("/api/roles/%1").arg(a_.idNegocio), coord.access).status, 403);
    }

    // An administrator cannot deactivate, delete, reset the password of or change the role of
    // their own account. Editing their own name with the role and active flag unchanged is
    // accepted.
    void cuentaPropia()
    {
        const QString ruta = QStringLiteral("/api/usuarios/%1").arg(a_.idUsuario);
        // Sending activo=false together with an unchanged role is enough for a 422.
        RespuestaHttp r = http_->put(ruta, {{QStringLiteral("nombre_completo"), QStringLiteral("Ana")}, {QStringLiteral("id_rol"), idRolAdminA_},
                                            {QStringLiteral("activo"), false}}, a_.access);
        QCOMPARE(r.status, 422);
        QVERIFY(mensajeDe(r).contains(QStringLiteral("propia cuenta")));
        QCOMPARE(http_->del(ruta, a_.access).status, 422);
        QCOMPARE(http_->post(ruta + QStringLiteral("/resetear-password"), {}, a_.access).status, 422);
        const qint64 otroRol = crearRol(a_, QStringLiteral("Temporal"), matrizPermisos({{"VENTAS", {"ver"}}}));
        // Moving to a different role is refused for one's own account, even for an administrator.
        QCOMPARE(http_->put(ruta, {{QStringLiteral("id_rol"), otroRol}}, a_.access).status, 422);
        r = http_->get(ruta + QStringLiteral("/eliminable"), a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("bloqueado")), QJsonValue(true));
        QCOMPARE(r.json.value(QStringLiteral("puede_eliminar")), QJsonValue(false));
        // Editing one's own name is fine.
        r = http_->put(ruta, {{QStringLiteral("nombre_completo"), QStringLiteral("Ana María Gómez")}, {QStringLiteral("id_rol"), idRolAdminA_},
                              {QStringLiteral("activo"), true}}, a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("usuario")).toObject().value(QStringLiteral("nombre_completo")).toString(), QStringLiteral("Ana María Gómez"));
    }

    // Deleting an account removes it only if it has no recorded activity. Otherwise it is
    // deactivated: its sessions end, sign-in is refused, and further deletion is blocked. Both
    // paths are audited as ELIMINAR, and reactivation is an ordinary edit.
    void eliminarODesactivar()
    {
        const qint64 idRol = crearRol(a_, QStringLiteral("Ayudante"), matrizPermisos({{"CLIENTES", {"ver"}}}));
        // Never used: deleted for good.
        const RespuestaHttp c = http_->post(QStringLiteral("/api/usuarios/"),
                                            {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("username"), QStringLiteral("sin_uso")},
                                             {QStringLiteral("password"), QStringLiteral("clave-cuenta-1")},
                                             {QStringLiteral("nombre_completo"), QStringLiteral("Sin Uso")}, {QStringLiteral("id_rol"), idRol}},
                                            a_.access);
        QCOMPARE(c.status, 201);
        const qint64 idNueva = c.json.value(QStringLiteral("id_usuario")).toInteger();
        RespuestaHttp e = http_->get(QStringLiteral("/api/usuarios/%1/eliminable").arg(idNueva), a_.access);
        QCOMPARE(e.json.value(QStringLiteral("puede_eliminar")), QJsonValue(true));
        QCOMPARE(e.json.value(QStringLiteral("bloqueado")), QJsonValue(false));
        QCOMPARE(e.json.value(QStringLiteral("nombre")).toString(), QStringLiteral("Sin Uso"));
        RespuestaHttp d = http_->del(QStringLiteral("/api/usuarios/%1").arg(idNueva), a_.access);
        QCOMPARE(d.status, 200);
        QCOMPARE(d.json.value(QStringLiteral("eliminado")), QJsonValue(true));
        QCOMPARE(d.json.value(QStringLiteral("message")).toString(), QStringLiteral("Cuenta eliminada"));
        // The row is truly gone, since the query returns no value.
        QVERIFY(!srv_->db().valor(QStringLiteral("SELECT 1 FROM usuarios WHERE id_usuario = :u"), {{":u", idNueva}}).isValid());

        // Signed in once: deactivated, signed out, then blocked.
        const NegocioPrueba usada = crearCuenta(a_, QStringLiteral("con_uso"), idRol);
        e = http_->get(QStringLiteral("/api/usuarios/%1/eliminable").arg(usada.idUsuario), a_.access);
        QCOMPARE(e.json.value(QStringLiteral("puede_eliminar")), QJsonValue(false));
        QCOMPARE(e.json.value(QStringLiteral("bloqueado")), QJsonValue(false));
        QCOMPARE(e.json.value(QStringLiteral("motivo")).toString(), QStringLiteral("Tiene actividad registrada"));
        d = http_->del(QStringLiteral("/api/usuarios/%1").arg(usada.idUsuario), a_.access);
        QCOMPARE(d.status, 200);
        QCOMPARE(d.json.value(QStringLiteral("desactivado")), QJsonValue(true));
        QCOMPARE(d.json.value(QStringLiteral("message")).toString(), QStringLiteral("Cuenta desactivada"));
        // The token issued before deactivation now gets 401.
        QCOMPARE(http_->get(QStringLiteral("/auth/verify"), usada.access).status, 401);
        // Signing in with the correct password returns 403 for an inactive account. A wrong
        // password gives 400, as reseteoDePassword shows.
        QCOMPARE(login(usada.username, usada.password).status, 403);
        e = http_->get(QStringLiteral("/api/usuarios/%1/eliminable").arg(usada.idUsuario), a_.access);
        // After deactivation, the eligibility route reports the account as blocked.
        QCOMPARE(e.json.value(QStringLiteral("bloqueado")), QJsonValue(true));
        // A deactivation still writes exactly one ELIMINAR audit row.
        QCOMPARE(auditorias(QStringLiteral("ELIMINAR"), QStringLiteral("USUARIO"), usada.idUsuario), 1);
        // Reactivating is an edit.
        const RespuestaHttp re = http_->put(QStringLiteral("/api/usuarios/%1").arg(usada.idUsuario), {{QStringLiteral("activo"), true}}, a_.access);
        QCOMPARE(re.status, 200);
        QCOMPARE(re.json.value(QStringLiteral("usuario")).toObject().value(QStringLiteral("activo")), QJsonValue(true));
        // After reactivation, the original password works again.
        QCOMPARE(login(usada.username, usada.password).status, 200);
    }

    // An administrator's reset issues a temporary password, audits it without recording it, and
    // ends old sessions and the old password. The temporary password only allows changing the
    // password. A deactivated account is refused a reset.
    void reseteoDePassword()
    {
        const qint64 idRol = crearRol(a_, QStringLiteral("Vendedor de mostrador"), matrizPermisos({{"VENTAS", {"ver", "crear"}}}));
        const NegocioPrueba v = crearCuenta(a_, QStringLiteral("vendedor_admon"), idRol);
        const RespuestaHttp r = http_->post(QStringLiteral("/api/usuarios/%1/resetear-password").arg(v.idUsuario), {}, a_.access);
        QCOMPARE(r.status, 200);
        const QString temporal = r.json.value(QStringLiteral("password_temporal")).toString();
        // The temporary password must be at least 8 characters long.
        QVERIFY(temporal.size() >= 8);
        QCOMPARE(auditorias(QStringLiteral("RESETEAR_PASSWORD"), QStringLiteral("USUARIO"), v.idUsuario), 1);
        // Searches every audit detail for the temporary password to show that it is never written
        // to the log.
        QVERIFY(!srv_->db().valor(QStringLiteral("SELECT 1 FROM auditoria WHERE detalle LIKE :t"), {{":t", QLatin1Char('%') + temporal + QLatin1Char('%')}}).isValid());
        // The old password and the open sessions stop working at once.
        QCOMPARE(http_->get(QStringLiteral("/auth/verify"), v.access).status, 401);
        // The old password now gives 400, the status for a wrong password.
        QCOMPARE(login(v.username, v.password).status, 400);
        // The temporary password signs in, but only to change it.
        const RespuestaHttp l = login(v.username, temporal);
        QCOMPARE(l.status, 200);
        QCOMPARE(l.json.value(QStringLiteral("usuario")).toObject().value(QStringLiteral("debe_cambiar_password")), QJsonValue(true));
        const QString token = l.json.value(QStringLiteral("access_token")).toString();
        // While a change is pending, other routes answer 403 and set "debe_cambiar_password", so
        // the client can tell this apart from a missing right.
        for (const QString &ruta : {QStringLiteral("/api/roles/catalogo"), QStringLiteral("/api/negocio/%1").arg(a_.idNegocio)}) {
            const RespuestaHttp p = http_->get(ruta, token);
            QCOMPARE(p.status, 403);
            QCOMPARE(p.json.value(QStringLiteral("debe_cambiar_password")), QJsonValue(true));
        }
        // Verification still works, so the client can load the user and show the change form.
        QCOMPARE(http_->get(QStringLiteral("/auth/verify"), token).status, 200);
        QCOMPARE(http_->post(QStringLiteral("/auth/cambiar-password"), {{QStringLiteral("password_actual"), temporal},
                                                                       {QStringLiteral("password_nueva"), QStringLiteral("mi-clave-nueva-1")}},
                             token).status, 200);
        // The token that was limited before now passes. The pending flag is read per request, so
        // no new sign-in is needed.
        QCOMPARE(http_->get(QStringLiteral("/api/roles/catalogo"), token).status, 200);
        // A deactivated account gets no temporary password.
        QCOMPARE(http_->put(QStringLiteral("/api/usuarios/%1").arg(v.idUsuario), {{QStringLiteral("activo"), false}}, a_.access).status, 200);
        // Once deactivated, the account is refused a reset with 422.
        QCOMPARE(http_->post(QStringLiteral("/api/usuarios/%1/resetear-password").arg(v.idUsuario), {}, a_.access).status, 422);
    }

    // Each row aims one of a_'s requests at a record of business b_. Routes keyed by business id
    // answer 403, and routes keyed by a record id answer 404, as if the record did not exist.
    void aislamiento_data()
    {
        QTest::addColumn<QByteArray>("metodo");
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QJsonObject>("cuerpo");
        QTest::addColumn<int>("esperado");
        // The ids are turned into text so the paths can be joined with +.
        const QString nb = QString::number(b_.idNegocio);
        const QString ub = QString::number(b_.idUsuario);
        const QString rb = QString::number(idRolB_);
        QTest::newRow("accounts list") << QByteArray("GET") << QStringLiteral("/api/usuarios/") + nb << QJsonObject() << 403;
        QTest::newRow("roles list") << QByteArray("GET") << QStringLiteral("/api/roles/") + nb << QJsonObject() << 403;
        QTest::newRow("account edit") << QByteArray("PUT") << QStringLiteral("/api/usuarios/") + ub
                                      << QJsonObject{{QStringLiteral("nombre_completo"), QStringLiteral("X")}} << 404;
        QTest::newRow("account delete") << QByteArray("DELETE") << QStringLiteral("/api/usuarios/") + ub << QJsonObject() << 404;
        QTest::newRow("account eligibility") << QByteArray("GET") << QStringLiteral("/api/usuarios/%1/eliminable").arg(ub) << QJsonObject() << 404;
        QTest::newRow("account reset") << QByteArray("POST") << QStringLiteral("/api/usuarios/%1/resetear-password").arg(ub) << QJsonObject() << 404;
        QTest::newRow("role edit") << QByteArray("PUT") << QStringLiteral("/api/roles/") + rb
                                   << QJsonObject{{QStringLiteral("nombre"), QStringLiteral("X")}} << 404;
        QTest::newRow("role delete") << QByteArray("DELETE") << QStringLiteral("/api/roles/") + rb << QJsonObject() << 404;
        QTest::newRow("business record") << QByteArray("GET") << QStringLiteral("/api/negocio/") + nb << QJsonObject() << 403;
        QTest::newRow("business record write") << QByteArray("PUT") << QStringLiteral("/api/negocio/") + nb
                                               << QJsonObject{{QStringLiteral("nombre_negocio"), QStringLiteral("X")}} << 403;
        QTest::newRow("logo read") << QByteArray("GET") << QStringLiteral("/api/negocio/%1/logo").arg(nb) << QJsonObject() << 403;
        // A null logo would clear b_'s logo if the request were allowed.
        QTest::newRow("logo write") << QByteArray("PUT") << QStringLiteral("/api/negocio/%1/logo").arg(nb)
                                    << QJsonObject{{QStringLiteral("logo"), QJsonValue::Null}} << 403;
    }

    // Uses the raw request so that the method comes from the row. An empty body sends no bytes.
    void aislamiento()
    {
        QFETCH(QByteArray, metodo);
        QFETCH(QString, ruta);
        QFETCH(QJsonObject, cuerpo);
        QFETCH(int, esperado);
        // An empty row body means no payload, not "{}".
        const QByteArray datos = cuerpo.isEmpty() ? QByteArray() : QJsonDocument(cuerpo).toJson(QJsonDocument::Compact);
        const RespuestaHttp r = http_->crudo(metodo, ruta, datos, {{"Content-Type", "application/json"},
                                                                   {"Authorization", "Bearer " + a_.access.toUtf8()}});
        QCOMPARE(r.status, esperado);
        // Nothing of the other business changed.
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT nombre_completo FROM usuarios WHERE id_usuario = :u"), {{":u", b_.idUsuario}}).toString(),
                 QStringLiteral("Ana María Gómez"));
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT nombre FROM roles WHERE id_rol = :r"), {{":r", idRolB_}}).toString(), QStringLiteral("Mesero terraza"));
    }

    // Reads and edits the business record, checks its validation rules, and shows who may read it
    // and who may write it.
    void fichaDelNegocio()
    {
        const QString ruta = QStringLiteral("/api/negocio/%1").arg(a_.idNegocio);
        RespuestaHttp r = http_->get(ruta, a_.access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("nombre_negocio")).toString(), QStringLiteral("Negocio admon"));
        QCOMPARE(r.json.value(QStringLiteral("tipo_persona")).toString(), QStringLiteral("juridica"));
        // The NIT is kept so it can later be shown to be unchanged by an edit that does not send
        // it.
        const QString nit = r.json.value(QStringLiteral("nit")).toString();
        r = http_->put(ruta, {{QStringLiteral("nombre_negocio"), QStringLiteral("Ferretería Central")}, {QStringLiteral("tipo_persona"), QStringLiteral("natural")},
                              {QStringLiteral("sector"), QStringLiteral("otro")}, {QStringLiteral("email_negocio"), QStringLiteral("caja@central.co")},
                              {QStringLiteral("telefono_negocio"), QStringLiteral("6041234567")}, {QStringLiteral("departamento"), QStringLiteral("Antioquia")},
                              {QStringLiteral("ciudad"), QJsonValue::Null}, {QStringLiteral("direccion"), QStringLiteral("Carrera 1 # 2-3")}},
                       a_.access);
        QCOMPARE(r.status, 200);
        const QJsonObject f = r.json.value(QStringLiteral("negocio")).toObject();
        QCOMPARE(f.value(QStringLiteral("nombre_negocio")).toString(), QStringLiteral("Ferretería Central"));
        QCOMPARE(f.value(QStringLiteral("tipo_persona")).toString(), QStringLiteral("natural"));
        QCOMPARE(f.value(QStringLiteral("ciudad")), QJsonValue(QJsonValue::Null));
        // The NIT was not sent in the edit and is returned unchanged.
        QCOMPARE(f.value(QStringLiteral("nit")).toString(), nit);
        QCOMPARE(http_->get(ruta, a_.access).json.value(QStringLiteral("email_negocio")).toString(), QStringLiteral("caja@central.co"));
        // Exactly one EDITAR audit row exists for the business after this single successful edit.
        QCOMPARE(auditorias(QStringLiteral("EDITAR"), QStringLiteral("NEGOCIO"), a_.idNegocio), 1);

        r = http_->put(ruta, {{QStringLiteral("nombre_negocio"), QStringLiteral("  ")}}, a_.access);
        QCOMPARE(r.status, 400);
        QCOMPARE(mensajeDe(r), QStringLiteral("La razón social / nombre comercial es obligatorio"));
        // A one-character NIT is refused.
        QCOMPARE(http_->put(ruta, {{QStringLiteral("nit"), QStringLiteral("1")}}, a_.access).status, 400);
        // The business mode cannot be changed through this route. superCambiaModo changes it
        // through the console instead.
        QCOMPARE(http_->put(ruta, {{QStringLiteral("negocio_modo"), QStringLiteral("restaurante")}}, a_.access).status, 400);
        // An email without an '@' is refused.
        QCOMPARE(http_->put(ruta, {{QStringLiteral("email_negocio"), QStringLiteral("sin-arroba")}}, a_.access).status, 400);

        // Reading is for everyone in the business; writing needs the settings right.
        const qint64 idRol = crearRol(a_, QStringLiteral("Consulta"), matrizPermisos({{"CONFIGURACION", {"ver"}}}));
        const NegocioPrueba consulta = crearCuenta(a_, QStringLiteral("consulta_admon"), idRol);
        // CONFIGURACION "ver" is enough to read the record but not to edit it or set the logo.
        QCOMPARE(http_->get(ruta, consulta.access).status, 200);
        QCOMPARE(http_->put(ruta, {{QStringLiteral("nombre_negocio"), QStringLiteral("Otro")}}, consulta.access).status, 403);
        QCOMPARE(http_->put(ruta + QStringLiteral("/logo"), {{QStringLiteral("logo"), kPng}}, consulta.access).status, 403);
    }

    // The rows run in order against the same business, so each one starts from the logo the
    // previous row left. A refused row must leave that logo unchanged.
    void logo_data()
    {
        QTest::addColumn<QJsonValue>("logo");
        QTest::addColumn<int>("esperado");
        QTest::newRow("png") << QJsonValue(kPng) << 200;
        // A JPEG data URI made of base64 over a few raw bytes. It is accepted.
        QTest::newRow("jpeg") << QJsonValue(QStringLiteral("data:image/jpeg;base64,") + QString::fromLatin1(QByteArray("\xFF\xD8\xFF\xE0rest").toBase64())) << 200;
        // GIF is refused even when well formed, so only the PNG and JPEG rows are accepted.
        QTest::newRow("gif") << QJsonValue(QStringLiteral("data:image/gif;base64,R0lGODlhAQABAAAAACw=")) << 400;
        // The label says PNG but the bytes do not match, so the server checks the content, not
        // just the label.
        QTest::newRow("png label, other bytes") << QJsonValue(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray("hola").toBase64())) << 400;
        QTest::newRow("not base64") << QJsonValue(QStringLiteral("data:image/png;base64,%%%")) << 400;
        // The header is 8 bytes, plus 300 × 1024 = 307200 filler bytes, for 307208 bytes in all.
        // That is just over 300 KiB.
        QByteArray grande("\x89PNG\r\n\x1a\n");
        grande.append(QByteArray(300 * 1024, 'a'));
        QTest::newRow("over 300 KB") << QJsonValue(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(grande.toBase64())) << 400;
        // A non-string value is refused.
        QTest::newRow("a number") << QJsonValue(5) << 400;
        // Null removes the logo, so the next read returns null.
        QTest::newRow("removed") << QJsonValue(QJsonValue::Null) << 200;
    }

    // Reads the logo, sends the row's value, then reads it again. The stored logo must equal the
    // sent value if the request succeeded and the earlier value if it was refused.
    void logo()
    {
        QFETCH(QJsonValue, logo);
        QFETCH(int, esperado);
        const QString ruta = QStringLiteral("/api/negocio/%1/logo").arg(a_.idNegocio);
        const QJsonValue antes = http_->get(ruta, a_.access).json.value(QStringLiteral("logo"));
        const RespuestaHttp r = http_->put(ruta, {{QStringLiteral("logo"), logo}}, a_.access);
        QCOMPARE(r.status, esperado);
        const RespuestaHttp g = http_->get(ruta, a_.access);
        QCOMPARE(g.status, 200);
        // A refused upload must not touch the stored logo, even partly.
        QCOMPARE(g.json.value(QStringLiteral("logo")), esperado == 200 ? logo : antes);
        // On success, the write response also echoes the stored logo.
        if (esperado == 200)
            QCOMPARE(r.json.value(QStringLiteral("logo")), logo);
    }

    // Each row is a console route that a business token must not reach.
    void consolaSoloParaSuper_data()
    {
        QTest::addColumn<QByteArray>("metodo");
        QTest::addColumn<QString>("ruta");
        const QString n = QString::number(a_.idNegocio);
        QTest::newRow("metrics") << QByteArray("GET") << QStringLiteral("/api/superadmin/metricas");
        QTest::newRow("businesses") << QByteArray("GET") << QStringLiteral("/api/superadmin/negocios");
        QTest::newRow("one business") << QByteArray("GET") << QStringLiteral("/api/superadmin/negocios/") + n;
        QTest::newRow("super accounts") << QByteArray("GET") << QStringLiteral("/api/superadmin/superusuarios");
        QTest::newRow("new super account") << QByteArray("POST") << QStringLiteral("/api/superadmin/superusuarios");
        QTest::newRow("keyword flag") << QByteArray("GET") << QStringLiteral("/api/superadmin/configuracion");
        QTest::newRow("keyword") << QByteArray("PUT") << QStringLiteral("/api/superadmin/configuracion");
        // The mode route is included so that a business token cannot switch a business's mode.
        QTest::newRow("business mode") << QByteArray("PUT") << QStringLiteral("/api/superadmin/negocios/%1/modo").arg(n);
        QTest::newRow("account reset") << QByteArray("POST")
                                       << QStringLiteral("/api/superadmin/negocios/%1/usuarios/%2/resetear-password").arg(n).arg(a_.idUsuario);
    }

    // Each console route answers 403 to a business administrator and 401 with no token. GET routes
    // answer 200 to the super token.
    void consolaSoloParaSuper()
    {
        QFETCH(QByteArray, metodo);
        QFETCH(QString, ruta);
        // One body carries the fields any of the write routes might read. It is sent only with a
        // business token or with no token, so a new super account, keyword or mode is never
        // created here.
        const QByteArray cuerpo = metodo == "GET" ? QByteArray() : QByteArray("{\"modo\":\"servicios\",\"clave_secreta_super\":\"otra-clave-1\","
                                                                              "\"password_actual\":\"clave-segura-1\",\"username\":\"intruso\","
                                                                              "\"password\":\"clave-intruso-1\"}");
        // The lambda sends the same method, path and body with a given bearer token.
        const auto con = [&](const QString &token) {
            return http_->crudo(metodo, ruta, cuerpo, {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}});
        };
        QCOMPARE(con(a_.access).status, 403);
        QCOMPARE(http_->crudo(metodo, ruta, cuerpo, {{"Content-Type", "application/json"}}).status, 401);
        // Write routes are not sent with the super token, which keeps this test from changing
        // console state.
        if (metodo == "GET")
            QCOMPARE(con(super_).status, 200);
    }

    // Checks the console's metrics, its business list and detail, and managing super administrator
    // accounts. The counts depend on only a_ and b_ existing at this point.
    void consolaDeSuper()
    {
        RespuestaHttp r = http_->get(QStringLiteral("/api/superadmin/metricas"), super_);
        QCOMPARE(r.status, 200);
        // The count is 2 only because the slots that register more businesses are declared after
        // this one.
        QCOMPARE(r.json.value(QStringLiteral("total_negocios")).toInteger(), 2);
        // The user total must match the database row count at this moment.
        QCOMPARE(r.json.value(QStringLiteral("total_usuarios")).toInteger(),
                 srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM usuarios")).toLongLong());
        QVERIFY(r.json.value(QStringLiteral("total_empleados")).toInteger() >= 3);

        r = http_->get(QStringLiteral("/api/superadmin/negocios"), super_);
        const QJsonArray negocios = r.json.value(QStringLiteral("negocios")).toArray();
        QCOMPARE(negocios.size(), 2);
        QJsonObject resumenB;
        for (const QJsonValue &v : negocios)
            if (v.toObject().value(QStringLiteral("id_negocio")).toInteger() == b_.idNegocio)
                resumenB = v.toObject();
        // b_ is still in restaurante mode here, because superCambiaModo runs later.
        QCOMPARE(resumenB.value(QStringLiteral("negocio_modo")).toString(), QStringLiteral("restaurante"));
        QCOMPARE(resumenB.value(QStringLiteral("usuarios")).toInteger(), 1);
        // b_ has two employees, and idEmpleadoB_ from initTestCase is one of them.
        QCOMPARE(resumenB.value(QStringLiteral("empleados")).toInteger(), 2);
        QVERIFY(resumenB.contains(QStringLiteral("nit")) && resumenB.contains(QStringLiteral("ciudad")) && resumenB.contains(QStringLiteral("tipo_persona")));

        r = http_->get(QStringLiteral("/api/superadmin/negocios/%1").arg(b_.idNegocio), super_);
        QCOMPARE(r.status, 200);
        const QJsonArray cuentas = r.json.value(QStringLiteral("usuarios_lista")).toArray();
        QCOMPARE(cuentas.size(), 1);
        QCOMPARE(cuentas.first().toObject().value(QStringLiteral("username")).toString(), b_.username);
        QCOMPARE(cuentas.first().toObject().value(QStringLiteral("rol_nombre")).toString(), QStringLiteral("Administrador"));
        // An id with no business behind it gives 404.
        QCOMPARE(http_->get(QStringLiteral("/api/superadmin/negocios/999999"), super_).status, 404);

        // Super-administrator accounts.
        r = http_->post(QStringLiteral("/api/superadmin/superusuarios"), {{QStringLiteral("username"), QStringLiteral("soporte")},
                                                                         {QStringLiteral("password"), QStringLiteral("soporte-seguro-1")}}, super_);
        QCOMPARE(r.status, 201);
        const qint64 idSoporte = r.json.value(QStringLiteral("superusuario")).toObject().value(QStringLiteral("id_usuario")).toInteger();
        QVERIFY(idSoporte > 0);
        // Super administrator usernames also compare without case.
        QCOMPARE(http_->post(QStringLiteral("/api/superadmin/superusuarios"), {{QStringLiteral("username"), QStringLiteral("SOPORTE")},
                                                                              {QStringLiteral("password"), QStringLiteral("soporte-seguro-1")}}, super_).status, 409);
        // A super account without a password is refused.
        QCOMPARE(http_->post(QStringLiteral("/api/superadmin/superusuarios"), {{QStringLiteral("username"), QStringLiteral("tercero")}}, super_).status, 400);
        r = http_->put(QStringLiteral("/api/superadmin/superusuarios/%1").arg(idSoporte), {{QStringLiteral("nombre_completo"), QStringLiteral("Mesa de ayuda")}}, super_);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("superusuario")).toObject().value(QStringLiteral("nombre_completo")).toString(), QStringLiteral("Mesa de ayuda"));
        // An edit with no fields is refused with 400.
        QCOMPARE(http_->put(QStringLiteral("/api/superadmin/superusuarios/%1").arg(idSoporte), {}, super_).status, 400);
        r = http_->get(QStringLiteral("/api/superadmin/superusuarios"), super_);
        QStringList nombres;
        for (const QJsonValue &v : r.json.value(QStringLiteral("superusuarios")).toArray())
            nombres << v.toObject().value(QStringLiteral("username")).toString();
        // The list has only root and soporte, in that order. The console write checks earlier
        // created no "intruso" account.
        QCOMPARE(nombres, QStringList({QStringLiteral("root"), QStringLiteral("soporte")}));
        // The new super account can sign in through the super sign-in route.
        QCOMPARE(http_->post(QStringLiteral("/auth/superlogin"), {{QStringLiteral("username"), QStringLiteral("soporte")},
                                                                  {QStringLiteral("password"), QStringLiteral("soporte-seguro-1")}}).status, 200);
    }

    // The super administrator resets an account's password within a named business, confirmed by
    // the super administrator's own password. The result behaves like an administrator's reset.
    void superReseteaPassword()
    {
        const QString ruta = QStringLiteral("/api/superadmin/negocios/%1/usuarios/%2/resetear-password").arg(b_.idNegocio).arg(b_.idUsuario);
        // The super administrator's own password confirms; a wrong one is a refusal, not an expired session.
        RespuestaHttp r = http_->post(ruta, {{QStringLiteral("password_actual"), QStringLiteral("no-es-esta")}}, super_);
        QCOMPARE(r.status, 400);
        QCOMPARE(mensajeDe(r), QStringLiteral("Tu contraseña de superusuario no es correcta"));
        // A missing confirmation is treated like a wrong one, with 400.
        QCOMPARE(http_->post(ruta, {}, super_).status, 400);
        // The account must belong to the business of the path.
        QCOMPARE(http_->post(QStringLiteral("/api/superadmin/negocios/%1/usuarios/%2/resetear-password").arg(a_.idNegocio).arg(b_.idUsuario),
                             {{QStringLiteral("password_actual"), QStringLiteral("raiz-segura-1")}}, super_).status, 404);
        r = http_->post(ruta, {{QStringLiteral("password_actual"), QStringLiteral("raiz-segura-1")}}, super_);
        QCOMPARE(r.status, 200);
        const QString temporal = r.json.value(QStringLiteral("password_temporal")).toString();
        QVERIFY(!temporal.isEmpty());
        // Exactly one reset audit row exists for b_, so the refused attempts above wrote none.
        QCOMPARE(srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM auditoria WHERE accion = 'RESETEAR_PASSWORD' AND id_negocio = :n"),
                                  {{":n", b_.idNegocio}}).toLongLong(), 1);
        const RespuestaHttp l = login(b_.username, temporal);
        QCOMPARE(l.status, 200);
        QCOMPARE(l.json.value(QStringLiteral("usuario")).toObject().value(QStringLiteral("debe_cambiar_password")), QJsonValue(true));
        const QString token = l.json.value(QStringLiteral("access_token")).toString();
        // While the change is pending, even the catalogue is refused for b_'s administrator.
        QCOMPARE(http_->get(QStringLiteral("/api/roles/catalogo"), token).status, 403);
        QCOMPARE(http_->post(QStringLiteral("/auth/cambiar-password"), {{QStringLiteral("password_actual"), temporal},
                                                                       {QStringLiteral("password_nueva"), b_.password + QStringLiteral("x")}},
                             token).status, 200);
        // b_ keeps the new token and password so that later slots, starting with superCambiaModo,
        // can still act as b_'s owner.
        b_.access = token;
        b_.password += QStringLiteral("x");
    }

    // The super administrator switches b_ from restaurante to servicios. The owner's very next
    // verification and config read both follow the new mode.
    void superCambiaModo()
    {
        const QString ruta = QStringLiteral("/api/superadmin/negocios/%1/modo").arg(b_.idNegocio);
        // An unknown mode is refused and b_ keeps its mode.
        QCOMPARE(http_->put(ruta, {{QStringLiteral("modo"), QStringLiteral("bodega")}}, super_).status, 400);
        const RespuestaHttp r = http_->put(ruta, {{QStringLiteral("modo"), QStringLiteral("servicios")}}, super_);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("negocio_modo")).toString(), QStringLiteral("servicios"));
        // The owner's next verification follows the new mode and its sections.
        const QJsonObject u = http_->get(QStringLiteral("/auth/verify"), b_.access).json.value(QStringLiteral("usuario")).toObject();
        QCOMPARE(u.value(QStringLiteral("ajustes_operativos")).toObject().value(QStringLiteral("negocio_modo")).toString(), QStringLiteral("servicios"));
        const QStringList secc = textos(u.value(QStringLiteral("permisos")).toObject().value(QStringLiteral("secciones")));
        // The sections now come from the servicios mode. ORDENES_SERVICIO is present and SALON
        // from restaurante is gone.
        QVERIFY(secc.contains(QStringLiteral("ORDENES_SERVICIO")));
        QVERIFY(!secc.contains(QStringLiteral("SALON")));
        QCOMPARE(http_->get(QStringLiteral("/api/negocio/%1/config").arg(b_.idNegocio), b_.access).json.value(QStringLiteral("negocio_modo")).toString(),
                 QStringLiteral("servicios"));
    }

    // Replaces the super access keyword. It is never echoed, it is stored as an Argon2id hash with
    // spaces trimmed, and it cannot equal an existing username. The old keyword stops opening
    // access and becomes usable as a username.
    void palabraClave()
    {
        const QString ruta = QStringLiteral("/api/superadmin/configuracion");
        RespuestaHttp r = http_->get(ruta, super_);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("clave_secreta_configurada")), QJsonValue(true));
        // The raw body must not contain the current keyword, even though the route reports that
        // one is set.
        QVERIFY(!r.cuerpo.contains("clave-super"));
        QCOMPARE(http_->put(ruta, {{QStringLiteral("clave_secreta_super"), QStringLiteral("   ")}}, super_).status, 400);
        QCOMPARE(http_->put(ruta, {{QStringLiteral("clave_secreta_super"), QStringLiteral("abc")}}, super_).status, 400);
        // A keyword equal to an existing username is refused with 409. This mirrors the username
        // rule in cuentaInvalida.
        QCOMPARE(http_->put(ruta, {{QStringLiteral("clave_secreta_super"), a_.username}}, super_).status, 409);

        // The surrounding spaces are dropped, so "puerta-nueva-7" is the value checked below.
        r = http_->put(ruta, {{QStringLiteral("clave_secreta_super"), QStringLiteral("  puerta-nueva-7 ")}}, super_);
        QCOMPARE(r.status, 200);
        // The response does not echo the new keyword.
        QVERIFY(!r.cuerpo.contains("puerta-nueva-7"));
        const QString guardada = srv_->db().valor(QStringLiteral("SELECT valor FROM ajustes_servidor WHERE clave = 'clave_acceso_super'")).toString();
        // Only the hash is stored. The "$argon2id$" prefix identifies its format.
        QVERIFY(guardada.startsWith(QStringLiteral("$argon2id$")));
        // Asks the public keyword route whether a value opens super access and returns its
        // "acceso" flag.
        const auto acceso = [&](const QString &clave) {
            return http_->post(QStringLiteral("/auth/clave-acceso-super"), {{QStringLiteral("clave"), clave}}).json.value(QStringLiteral("acceso"));
        };
        QCOMPARE(acceso(QStringLiteral("puerta-nueva-7")), QJsonValue(true));
        // The previous keyword no longer opens access.
        QCOMPARE(acceso(QStringLiteral("clave-super")), QJsonValue(false));
        // The old keyword is free as a user name again; the new one is not.
        QCOMPARE(crearCuenta(a_, QStringLiteral("clave-super"), idRolAdminA_).idUsuario > 0, true);
        // The new keyword is now refused as a username with 409.
        QCOMPARE(http_->post(QStringLiteral("/api/usuarios"), {{QStringLiteral("id_negocio"), a_.idNegocio},
                                                               {QStringLiteral("username"), QStringLiteral("puerta-nueva-7")},
                                                               {QStringLiteral("password"), QStringLiteral("clave-cuenta-1")},
                                                               {QStringLiteral("nombre_completo"), QStringLiteral("X")},
                                                               {QStringLiteral("id_rol"), idRolAdminA_}}, a_.access).status, 409);
    }

    // (Last: they register businesses of their own, which the console counts would see.)
    // A new business starts with staff roles of the system beside its administrator, narrowed to its
    // mode; a new account's default role is the cashier's, never the administrator's.
    void rolesDelSistemaDeUnNegocioNuevo_data()
    {
        // Each row gives a mode and the full sorted list of role names a new business of that mode
        // should start with.
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QStringList>("roles");
        QTest::newRow("comercio") << "comercio" << QStringList{"Administrador", "Bodega", "Cajero", "Vendedor"};
        QTest::newRow("servicios") << "servicios" << QStringList{"Administrador", "Cajero", "Técnico", "Vendedor"};
        QTest::newRow("restaurante") << "restaurante"
                                     << QStringList{"Administrador", "Bodega", "Cajero", "Cocina", "Mesero", "Vendedor"};
    }
    // Registers a fresh business per mode. All its roles must be system roles, limited to that
    // mode's sections, and only the administrator may hold ROLES or USUARIOS. The cashier comes
    // first among the assignable roles and the administrator last.
    void rolesDelSistemaDeUnNegocioNuevo()
    {
        QFETCH(QString, modo);
        QFETCH(QStringList, roles);
        // The username is "sis" plus the first four letters of the mode, for example "siscome",
        // "sisserv" or "sisrest", so each row gets its own name.
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("sis") + modo.left(4), modo);
        QStringList nombres;
        for (const QJsonValue &v : http_->get(QStringLiteral("/api/roles/%1").arg(n.idNegocio), n.access).json.value(QStringLiteral("roles")).toArray()) {
            const QJsonObject r = v.toObject();
            QVERIFY(r.value(QStringLiteral("es_sistema")).toBool());
            nombres << r.value(QStringLiteral("nombre")).toString();
            // Narrowed to the mode: no section of another mode.
            const QStringList secc = textos(r.value(QStringLiteral("secciones")));
            // Each section of each role must belong to the business's own mode. The failure
            // message names the role and the section.
            for (const QString &s : secc)
                QVERIFY2(secciones::delModo(modo).contains(s), qPrintable(r.value(QStringLiteral("nombre")).toString() + QLatin1Char(' ') + s));
            // Staff roles never get account or role management.
            if (!r.value(QStringLiteral("es_admin")).toBool())
                QVERIFY(!secc.contains(QStringLiteral("ROLES")) && !secc.contains(QStringLiteral("USUARIOS")));
        }
        // Sorting makes the comparison independent of the order the server lists roles in. The
        // expected lists are already sorted.
        nombres.sort();
        QCOMPARE(nombres, roles);
        const QJsonArray asignables = http_->get(QStringLiteral("/api/usuarios/%1").arg(n.idNegocio), n.access).json
                                          .value(QStringLiteral("roles_asignables")).toArray();
        // The cashier is offered first, which makes it the default choice for a new account.
        QCOMPARE(asignables.first().toObject().value(QStringLiteral("nombre")).toString(), QStringLiteral("Cajero"));
        QCOMPARE(asignables.last().toObject().value(QStringLiteral("nombre")).toString(), QStringLiteral("Administrador"));
        // A cashier account signs in with the cashier's sections only.
        const QJsonObject cajero = asignables.first().toObject();
        // Account creation with the cashier role taken from the list must succeed for every mode.
        const RespuestaHttp c = http_->post(QStringLiteral("/api/usuarios/"),
                                            {{"id_negocio", n.idNegocio}, {"username", QStringLiteral("caja") + modo.left(4)},
                                             {"password", "Caja-segura-1"}, {"nombre_completo", "Caja Uno"},
                                             {"id_rol", cajero.value(QStringLiteral("id_rol"))}},
                                            n.access);
        QCOMPARE(c.status, 201);
    }

    // Businesses created before system roles existed get them once when the server starts; a name
    // the business already uses is left as it is.
    void rolesDelSistemaParaNegociosExistentes()
    {
        // With no mode given, the business is expected to get the comercio role set, which the
        // final list below reflects.
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("antiguo"));
        BaseDatos &db = srv_->db();
        // Removes every non-administrator role to imitate a business from before system roles,
        // keeping only its administrator.
        db.ejecutar(QStringLiteral("DELETE FROM roles WHERE id_negocio = :n AND es_admin = 0"), {{":n", n.idNegocio}});
        // Adds the business's own "cajero" role, whose name clashes with the system cashier role.
        db.ejecutar(QStringLiteral("INSERT INTO roles (id_negocio, nombre, nombre_clave, descripcion, es_admin, es_sistema, permisos, creado_en) "
                                   "VALUES (:n, 'cajero', 'cajero', 'propio', 0, 0, '{}', '2026-01-01T08:00:00')"), {{":n", n.idNegocio}});
        // Clearing the flag lets the seeding step run again in this database.
        db.ejecutar(QStringLiteral("DELETE FROM ajustes_servidor WHERE clave = 'roles_sistema_sembrados'"));
        // Seeds the missing system roles into existing businesses and marks the run in
        // ajustes_servidor.
        roles_sistema::completarNegociosExistentes(db);
        // The second call must add nothing. Duplicates would show up as repeated names below.
        roles_sistema::completarNegociosExistentes(db);   // once only
        QStringList nombres;
        for (const QJsonValue &v : db.filas(QStringLiteral("SELECT nombre FROM roles WHERE id_negocio = :n ORDER BY nombre"), {{":n", n.idNegocio}}))
            nombres << v.toObject().value(QStringLiteral("nombre")).toString();
        // Bodega and Vendedor are added, the business's own "cajero" is kept, and no second
        // cashier appears because that name is already used.
        QCOMPARE(nombres, (QStringList{"Administrador", "Bodega", "Vendedor", "cajero"}));
    }
};

// Builds the Qt core application the suite needs.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Runs the whole suite once for each database engine, as the file's header describes, and
    // returns the combined result.
    return ejecutarEnCadaMotor<PruebaAdministracion>(argc, argv);
}

#include "tst_administracion.moc"
