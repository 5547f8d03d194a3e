// The server keeps who holds each access token between requests (core/llamantes.h). Whatever
// changes who a caller is or what it may do answers from the very next request all the same: a
// role losing or gaining a right, another role, a deactivated account or business, a password
// changed by the account itself or replaced by an administrator. Also when the change goes
// through another server process on the same database. The branch list, kept per business, follows
// every change of a branch the same way. On SQLite, and on PostgreSQL when one is available.
#include "suite_servidor.h"
#include "core/base_datos.h"
#include "core/servicios.h"

#include <QJsonArray>
#include <functional>

class PruebaAccesos : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    int negocios_ = 0;

    qint64 crearRol(const NegocioPrueba &n, const QString &nombre, const QJsonObject &permisos)
    {
        const RespuestaHttp r = http_->post(QStringLiteral("/api/roles/"),
                                            {{QStringLiteral("id_negocio"), n.idNegocio}, {QStringLiteral("nombre"), nombre},
                                             {QStringLiteral("permisos"), permisos}},
                                            n.access);
        if (r.status != 201)
            qWarning() << "role refused" << r.status << r.cuerpo;
        return r.json.value(QStringLiteral("id_rol")).toInteger();
    }

    static QString lista(const NegocioPrueba &n) { return QStringLiteral("/api/productos/%1").arg(n.idNegocio); }

private slots:
    void initTestCase() { iniciar(); }

    void alSiguientePedido_data()
    {
        QTest::addColumn<QString>("cambio");
        QTest::addColumn<int>("antes");   // the account's list before the change
        QTest::addColumn<int>("despues"); // and on the very next request after it
        QTest::newRow("el rol pierde el derecho") << QStringLiteral("quitar derecho") << 200 << 403;
        QTest::newRow("el rol gana el derecho") << QStringLiteral("dar derecho") << 403 << 200;
        QTest::newRow("otro rol para la cuenta") << QStringLiteral("otro rol") << 200 << 403;
        QTest::newRow("cuenta desactivada") << QStringLiteral("desactivar") << 200 << 401;
        QTest::newRow("contraseña reemplazada por el administrador") << QStringLiteral("resetear") << 200 << 401;
        QTest::newRow("contraseña cambiada desde otra sesión") << QStringLiteral("cambiar password") << 200 << 401;
        QTest::newRow("negocio desactivado") << QStringLiteral("desactivar negocio") << 200 << 401;
    }

    void alSiguientePedido()
    {
        QFETCH(QString, cambio);
        QFETCH(int, antes);
        QFETCH(int, despues);
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("acc%1").arg(++negocios_));
        QVERIFY(n.idNegocio > 0);
        const QJsonObject conDerecho = matrizPermisos({{"PRODUCTOS", {"ver"}}});
        const QJsonObject sinDerecho = matrizPermisos({{"VENTAS", {"ver"}}});
        const qint64 rol = crearRol(n, QStringLiteral("Bodega norte"), cambio == QStringLiteral("dar derecho") ? sinDerecho : conDerecho);
        const qint64 otroRol = crearRol(n, QStringLiteral("Caja"), sinDerecho);
        QVERIFY(rol > 0 && otroRol > 0);
        const NegocioPrueba cuenta = crearCuentaPorApi(*http_, n, QStringLiteral("bodega%1").arg(negocios_), rol);
        QVERIFY(!cuenta.access.isEmpty());

        // Twice: the second one is answered with the caller the first one kept.
        QCOMPARE(http_->get(lista(n), cuenta.access).status, antes);
        QCOMPARE(http_->get(lista(n), cuenta.access).status, antes);
        QVERIFY(srv_->servidor().servicios().llamantes.entradas() > 0);

        const QString usuario = QStringLiteral("/api/usuarios/%1").arg(cuenta.idUsuario);
        if (cambio == QStringLiteral("quitar derecho")) {
            QCOMPARE(http_->put(QStringLiteral("/api/roles/%1").arg(rol), {{QStringLiteral("permisos"), sinDerecho}}, n.access).status, 200);
        } else if (cambio == QStringLiteral("dar derecho")) {
            QCOMPARE(http_->put(QStringLiteral("/api/roles/%1").arg(rol), {{QStringLiteral("permisos"), conDerecho}}, n.access).status, 200);
        } else if (cambio == QStringLiteral("otro rol")) {
            QCOMPARE(http_->put(usuario, {{QStringLiteral("id_rol"), otroRol}}, n.access).status, 200);
        } else if (cambio == QStringLiteral("desactivar")) {
            QCOMPARE(http_->put(usuario, {{QStringLiteral("activo"), false}}, n.access).status, 200);
        } else if (cambio == QStringLiteral("resetear")) {
            QCOMPARE(http_->post(usuario + QStringLiteral("/resetear-password"), {}, n.access).status, 200);
        } else if (cambio == QStringLiteral("cambiar password")) {
            // The account signs in again elsewhere and changes its password there: that session
            // goes on, every other one ends.
            const RespuestaHttp otra = http_->post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), cuenta.username},
                                                                                  {QStringLiteral("password"), cuenta.password}});
            const QString acceso = otra.json.value(QStringLiteral("access_token")).toString();
            QVERIFY(!acceso.isEmpty());
            QCOMPARE(http_->get(lista(n), acceso).status, 200);
            QCOMPARE(http_->post(QStringLiteral("/auth/cambiar-password"), {{QStringLiteral("password_actual"), cuenta.password},
                                                                             {QStringLiteral("password_nueva"), QStringLiteral("otra-clave-9")}},
                                 acceso).status, 200);
            QCOMPARE(http_->get(lista(n), acceso).status, 200);
        } else if (cambio == QStringLiteral("desactivar negocio")) {
            // Straight in the database, as no request does it: the trigger sees every change.
            srv_->db().ejecutar(QStringLiteral("UPDATE negocios SET activo = 0 WHERE id_negocio = :n"), {{":n", n.idNegocio}});
        }
        QCOMPARE(http_->get(lista(n), cuenta.access).status, despues);
    }

    void sesionAlDia()
    {
        // The session record that verification sends is kept with the caller, and follows a
        // renamed role and a changed business setting at once.
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("acc-sesion"));
        const qint64 rol = crearRol(n, QStringLiteral("Bodega norte"), matrizPermisos({{"PRODUCTOS", {"ver"}}}));
        const NegocioPrueba cuenta = crearCuentaPorApi(*http_, n, QStringLiteral("bodega_sesion"), rol);
        const auto sesion = [&] { return http_->get(QStringLiteral("/auth/verify"), cuenta.access).json.value(QStringLiteral("usuario")).toObject(); };
        QCOMPARE(sesion().value(QStringLiteral("rol")).toString(), QStringLiteral("Bodega norte"));
        QCOMPARE(sesion().value(QStringLiteral("rol")).toString(), QStringLiteral("Bodega norte"));
        QCOMPARE(http_->put(QStringLiteral("/api/roles/%1").arg(rol), {{QStringLiteral("nombre"), QStringLiteral("Almacén")}}, n.access).status, 200);
        QCOMPARE(sesion().value(QStringLiteral("rol")).toString(), QStringLiteral("Almacén"));
        srv_->db().ejecutar(QStringLiteral("UPDATE negocios SET config = :c WHERE id_negocio = :n"),
                            {{":c", QStringLiteral("{\"inventario_permitir_negativo\": true}")}, {":n", n.idNegocio}});
        QCOMPARE(sesion().value(QStringLiteral("ajustes_operativos")).toObject().value(QStringLiteral("inventario_permitir_negativo")),
                 QJsonValue(true));
    }

    void tokenVencido()
    {
        // A kept caller still expires with its token, by the server's clock.
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("acc-vence"));
        QCOMPARE(http_->get(lista(n), n.access).status, 200);
        Reloj &reloj = srv_->servidor().servicios().reloj;
        reloj.avanzar(ServidorPrueba::configuracionPrueba().ttlAccesoSeg + 5);
        const int status = http_->get(lista(n), n.access).status;
        reloj.soltar();
        QCOMPARE(status, 401);
    }

    void otroProceso()
    {
        // Two server processes on one database: an account deactivated through one is refused
        // by the other on its very next request, though that one kept the caller.
        DosProcesos dos;
        const QString error = dos.iniciar(motor_, QStringLiteral("acc-dos"));
        if (error == QStringLiteral("no database"))
            QSKIP("no database for child processes");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        ClienteHttp uno(dos.uno.url()), otro(dos.dos.url());
        const NegocioPrueba &n = dos.negocio;
        const RespuestaHttp r = uno.post(QStringLiteral("/api/roles/"), {{QStringLiteral("id_negocio"), n.idNegocio},
                                                                         {QStringLiteral("nombre"), QStringLiteral("Bodega norte")},
                                                                         {QStringLiteral("permisos"), matrizPermisos({{"PRODUCTOS", {"ver"}}})}},
                                         n.access);
        QCOMPARE(r.status, 201);
        const NegocioPrueba cuenta = crearCuentaPorApi(uno, n, QStringLiteral("bodega_dos"), r.json.value(QStringLiteral("id_rol")).toInteger());
        QCOMPARE(otro.get(lista(n), cuenta.access).status, 200);
        QCOMPARE(otro.get(lista(n), cuenta.access).status, 200);
        QCOMPARE(uno.put(QStringLiteral("/api/usuarios/%1").arg(cuenta.idUsuario), {{QStringLiteral("activo"), false}}, n.access).status, 200);
        QCOMPARE(otro.get(lista(n), cuenta.access).status, 401);
    }

    // The branch list is kept per business with the version of its branches (core/llamantes.h):
    // a branch created, renamed, edited, deactivated or activated again through another server
    // process on the same database shows in this one's very next list, as in the list of the
    // process that made the change.
    void sedesDeOtroProceso()
    {
        DosProcesos dos;
        const QString error = dos.iniciar(motor_, QStringLiteral("acc-sedes"));
        if (error == QStringLiteral("no database"))
            QSKIP("no database for child processes");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        ClienteHttp uno(dos.uno.url()), otro(dos.dos.url());
        const NegocioPrueba &n = dos.negocio;
        const QString lista = QStringLiteral("/api/sedes/%1").arg(n.idNegocio);
        qint64 sede = 0;
        const auto editar = [&](const QJsonObject &cuerpo) { return uno.put(QStringLiteral("/api/sedes/%1").arg(sede), cuerpo, n.access).status; };
        struct Cambio {
            const char *nombre;
            std::function<int()> hacer;
            QByteArray muestra; // in the list after it
        };
        const QList<Cambio> cambios = {
            {"nueva", [&] {
                 const RespuestaHttp r = uno.post(QStringLiteral("/api/sedes"), {{QStringLiteral("nombre"), QStringLiteral("Norte")}}, n.access);
                 sede = r.json.value(QStringLiteral("id_sede")).toInteger();
                 return r.status;
             }, "\"multisede\":true"},
            {"renombrada", [&] { return editar({{QStringLiteral("nombre"), QStringLiteral("Norte Ñ")}}); }, "\"nombre\":\"Norte Ñ\""},
            {"dirección y teléfono", [&] {
                 return editar({{QStringLiteral("direccion"), QStringLiteral("Carrera 7 # 8-9")}, {QStringLiteral("telefono"), QStringLiteral("6045551234")}});
             }, "\"direccion\":\"Carrera 7 # 8-9\""},
            {"desactivada", [&] { return editar({{QStringLiteral("activo"), false}}); }, "\"multisede\":false"},
            {"activa otra vez", [&] { return editar({{QStringLiteral("activo"), true}}); }, "\"multisede\":true"},
        };
        for (const Cambio &c : cambios) {
            // Twice: the second one is answered from the list the first one kept.
            const QByteArray antes = otro.get(lista, n.access).cuerpo;
            QCOMPARE(otro.get(lista, n.access).cuerpo, antes);
            QVERIFY2(c.hacer() < 300, c.nombre);
            const QByteArray despues = otro.get(lista, n.access).cuerpo;
            QVERIFY2(despues != antes && despues.contains(c.muestra), c.nombre);
            QCOMPARE(despues, uno.get(lista, n.access).cuerpo);
        }
        QVERIFY(otro.get(lista, n.access).cuerpo.contains("\"total\":2}"));
    }

    // The same for a change written straight into the database by another connection (no
    // request does that, the triggers see it all the same), and for a branch of another business,
    // which leaves this one's list as it was.
    void sedesCambiadasEnLaBase_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QByteArray>("muestra");
        QTest::newRow("nueva") << QStringLiteral("INSERT INTO sedes (id_negocio, nombre, nombre_clave, es_principal, creado_en) "
                                                 "VALUES (:n, 'Bodega', 'bodega', 0, '2026-01-01T00:00:00')")
                               << QByteArray("\"nombre\":\"Bodega\"");
        QTest::newRow("renombrada") << QStringLiteral("UPDATE sedes SET nombre = 'Centro', nombre_clave = 'centro' WHERE id_negocio = :n")
                                    << QByteArray("\"nombre\":\"Centro\"");
        QTest::newRow("teléfono") << QStringLiteral("UPDATE sedes SET telefono = '6041112233' WHERE id_negocio = :n")
                                  << QByteArray("\"telefono\":\"6041112233\"");
        QTest::newRow("desactivada") << QStringLiteral("UPDATE sedes SET activo = 0 WHERE id_negocio = :n") << QByteArray("\"activo\":false");
    }
    void sedesCambiadasEnLaBase()
    {
        QFETCH(QString, sql);
        QFETCH(QByteArray, muestra);
        const NegocioPrueba n = registrarNegocio(*http_, QStringLiteral("acc%1").arg(++negocios_));
        const NegocioPrueba vecino = registrarNegocio(*http_, QStringLiteral("acc%1").arg(++negocios_));
        QVERIFY(n.idNegocio > 0 && vecino.idNegocio > 0);
        const QString lista = QStringLiteral("/api/sedes/%1").arg(n.idNegocio);
        const QByteArray antes = http_->get(lista, n.access).cuerpo;
        QCOMPARE(http_->get(lista, n.access).cuerpo, antes);
        BaseDatos otra(srv_->urlBaseDatos(), QStringLiteral("acc-otra-conexion-%1").arg(negocios_));
        otra.ejecutar(sql, {{":n", vecino.idNegocio}});
        QCOMPARE(http_->get(lista, n.access).cuerpo, antes);
        otra.ejecutar(sql, {{":n", n.idNegocio}});
        const QByteArray despues = http_->get(lista, n.access).cuerpo;
        QVERIFY2(despues != antes && despues.contains(muestra), despues.constData());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaAccesos>(argc, argv);
}

#include "tst_accesos.moc"
