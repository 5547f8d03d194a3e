// The session record's derived values: administrator and super tests, section access and the
// (section, action) check, business modes and their sections, the greeting, and the two record
// updates of the session holder.
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "utils/modo_negocio.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

// Checks the functions that derive rights, business mode, visible sections, the role catalogue,
// the greeting and ids from a session record built from JSON text, and the session holder's two
// in-place updates. Most tests are table-driven: a `_data` slot adds rows of inputs and expected
// values, and the matching slot reads them with QFETCH and compares them with what the free
// functions return for a SesionActual. Registering SesionActual as a metatype is what lets it be a
// column type. A default SesionActual stands for "signed out", and most tables end with a row for
// it.
Q_DECLARE_METATYPE(SesionActual)

namespace {
// Parses the text and passes the top-level object to UsuarioSesion::fromJson; text that is not a
// JSON object gives an empty object, so a bad literal yields a session with no fields, not a
// crash.
SesionActual sesion(const char *json)
{
    return UsuarioSesion::fromJson(QJsonDocument::fromJson(json).object());
}

// Turns UTF-8 literals into a QStringList so that expected lists can be compared with QCOMPARE
// against QStringList results, accented labels included.
QStringList lista(std::initializer_list<const char *> l)
{
    QStringList out;
    for (const char *s : l)
        out.append(QString::fromUtf8(s));
    return out;
}
}

class TstPermisos : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a session, a section and an action, and expects three answers: acceder
    // (section access), puede (the action check) and admin. In the admin rows, acceder follows
    // only the listed sections while puede is true everywhere. For example, adminFlag on
    // NOMINA/eliminar gives acceder false but puede true.
    void permisos_data()
    {
        QTest::addColumn<SesionActual>("s");
        QTest::addColumn<QString>("seccion");
        QTest::addColumn<QString>("accion");
        QTest::addColumn<bool>("acceder");
        QTest::addColumn<bool>("puede");
        QTest::addColumn<bool>("admin");

        const SesionActual soloVer = sesion(R"({"rol":"cajero","permisos":{"secciones":["VENTAS"],"permisos":{"VENTAS":["ver"]}}})");
        QTest::newRow("only ver: VENTAS ver") << soloVer << "VENTAS" << "ver" << true << true << false;
        QTest::newRow("only ver: VENTAS crear") << soloVer << "VENTAS" << "crear" << true << false << false;
        QTest::newRow("only ver: CLIENTES") << soloVer << "CLIENTES" << "ver" << false << false << false;
        // Action names are matched exactly: "Ver" fails where "ver" passes, although the section
        // itself is still open.
        QTest::newRow("action case matters") << soloVer << "VENTAS" << "Ver" << true << false << false;

        const SesionActual adminFlag = sesion(R"({"rol":"gerente","permisos":{"es_admin":true,"secciones":["VENTAS"],"permisos":{}}})");
        QTest::newRow("admin by flag acts anywhere") << adminFlag << "NOMINA" << "eliminar" << false << true << true;
        QTest::newRow("admin by flag opens listed") << adminFlag << "VENTAS" << "crear" << true << true << true;

        const SesionActual adminRol = sesion(R"({"rol":"Administrador","permisos":{"secciones":[],"permisos":{}}})");
        // The role counts as administrator whatever its letter case, even with empty section and
        // action lists.
        QTest::newRow("admin by role, any case") << adminRol << "COMPRAS" << "crear" << false << true << true;

        // Only a JSON boolean es_admin makes an admin; the string "true" leaves the user with only
        // the listed access.
        const SesionActual flagTexto = sesion(R"({"rol":"cajero","permisos":{"es_admin":"true","secciones":["VENTAS"]}})");
        QTest::newRow("admin flag as text is not admin") << flagTexto << "VENTAS" << "crear" << true << false << false;

        const SesionActual sinPermisos = sesion(R"({"rol":"cajero"})");
        QTest::newRow("no permisos: no section") << sinPermisos << "VENTAS" << "ver" << false << false << false;
        // With no permisos map every section is closed, INICIO included, so no section is open by
        // default.
        QTest::newRow("no permisos: not even INICIO") << sinPermisos << "INICIO" << "ver" << false << false << false;

        const SesionActual sinPermisosAdmin = sesion(R"({"rol":"administrador"})");
        QTest::newRow("no permisos, admin role acts") << sinPermisosAdmin << "VENTAS" << "crear" << false << true << true;

        const SesionActual superU = sesion(R"({"permisos":{"es_superusuario":true,"secciones":["INICIO"],"permisos":{}}})");
        // A superuser passes every action check but esAdmin stays false, so "super" and "admin"
        // are separate tests.
        QTest::newRow("super acts anywhere") << superU << "ROLES" << "eliminar" << false << true << false;

        // A matrix entry that is not an array grants no actions, while the section list alone
        // still grants access.
        const SesionActual matrizRara = sesion(R"({"rol":"x","permisos":{"secciones":["VENTAS"],"permisos":{"VENTAS":"ver"}}})");
        QTest::newRow("matrix value not a list") << matrizRara << "VENTAS" << "ver" << true << false << false;

        QTest::newRow("signed out") << SesionActual() << "VENTAS" << "ver" << false << false << false;
    }

    void permisos()
    {
        QFETCH(SesionActual, s);
        QFETCH(QString, seccion);
        QFETCH(QString, accion);
        QFETCH(bool, acceder);
        QFETCH(bool, puede);
        QFETCH(bool, admin);
        QCOMPARE(puedeAcceder(s, seccion), acceder);
        QCOMPARE(::puede(s, seccion, accion), puede);
        QCOMPARE(esAdmin(s), admin);
    }

    // The role comes back lower-cased. Non-string section entries turn into text (3 becomes "3").
    // A null matrix value keeps its key with an empty action list. A permisos value that is not an
    // object means the permissions count as not loaded.
    void valoresDerivados()
    {
        const SesionActual s = sesion(R"({"rol":"Cajero Principal","permisos":{"es_superusuario":false,"secciones":["VENTAS",3],
                                          "permisos":{"VENTAS":["ver","crear"],"CLIENTES":null}}})");
        QCOMPARE(rol(s), QStringLiteral("cajero principal"));
        QVERIFY(permisosCargados(s));
        QVERIFY(!esSuper(s));
        QCOMPARE(::permisos(s), lista({"VENTAS", "3"}));
        const auto m = permisosMatrix(s);
        QCOMPARE(m.value(QStringLiteral("VENTAS")), lista({"ver", "crear"}));
        QVERIFY(m.contains(QStringLiteral("CLIENTES")));
        QVERIFY(m.value(QStringLiteral("CLIENTES")).isEmpty());
        QCOMPARE(rol(SesionActual()), QString());
        QVERIFY(!permisosCargados(sesion(R"({"permisos":[1]})")));
    }

    // Only an exact, lower-case, known mode name is taken; anything else, a missing settings map
    // or a non-object map falls back to "comercio". The negative-stock flag is true only for a
    // JSON boolean true.
    void modoYAjustes_data()
    {
        QTest::addColumn<SesionActual>("s");
        QTest::addColumn<QString>("modo");
        QTest::addColumn<bool>("negativo");
        QTest::newRow("restaurant") << sesion(R"({"ajustes_operativos":{"negocio_modo":"restaurante","inventario_permitir_negativo":true}})")
                                    << "restaurante" << true;
        QTest::newRow("upper case is not a mode") << sesion(R"({"ajustes_operativos":{"negocio_modo":"RESTAURANTE"}})") << "comercio" << false;
        QTest::newRow("unknown mode") << sesion(R"({"ajustes_operativos":{"negocio_modo":"fabrica"}})") << "comercio" << false;
        QTest::newRow("no settings") << sesion(R"({})") << "comercio" << false;
        QTest::newRow("settings not a map") << sesion(R"({"ajustes_operativos":"x"})") << "comercio" << false;
        QTest::newRow("negative as text") << sesion(R"({"ajustes_operativos":{"negocio_modo":"servicios","inventario_permitir_negativo":"true"}})")
                                          << "servicios" << false;
        QTest::newRow("signed out") << SesionActual() << "comercio" << false;
    }

    void modoYAjustes()
    {
        QFETCH(SesionActual, s);
        QFETCH(QString, modo);
        QFETCH(bool, negativo);
        QCOMPARE(modoNegocio(s), modo);
        QCOMPARE(permiteInventarioNegativo(s), negativo);
    }

    // Section counts per mode are 26, 22, 30 and 30, out of 33 sections in total (see
    // reglasDeModo). Each listed section is checked one by one, and its name is the failure
    // message.
    void seccionesPorModo_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<int>("cuantas");
        QTest::addColumn<QStringList>("tiene");
        QTest::addColumn<QStringList>("notiene");
        QTest::newRow("comercio") << "comercio" << 26 << lista({"INICIO", "TARIFAS_ICA", "PRODUCTOS", "AJUSTE_INVENTARIO"})
                                  << lista({"SERVICIOS", "ORDENES_SERVICIO", "SALON", "CONTRATOS"});
        QTest::newRow("servicios") << "servicios" << 22 << lista({"SERVICIOS", "ORDENES_SERVICIO", "AGENDA_SERVICIOS", "CONTRATOS"})
                                   << lista({"PRODUCTOS", "INVENTARIO", "SALON", "COCINA"});
        QTest::newRow("comercio_servicios") << "comercio_servicios" << 30 << lista({"PRODUCTOS", "SERVICIOS", "CONTRATOS", "COMPRAS"})
                                            << lista({"SALON", "CUENTAS_MESA", "COCINA"});
        QTest::newRow("restaurante") << "restaurante" << 30 << lista({"SALON", "CUENTAS_MESA", "COCINA", "SERVICIOS", "PRODUCTOS"})
                                     << lista({"ORDENES_SERVICIO", "AGENDA_SERVICIOS", "CONTRATOS"});
    }

    void seccionesPorModo()
    {
        QFETCH(QString, modo);
        QFETCH(int, cuantas);
        QFETCH(QStringList, tiene);
        QFETCH(QStringList, notiene);
        QVERIFY(esModoNegocioValido(modo));
        QCOMPARE(modo_negocio::seccionesDelModo(modo).size(), cuantas);
        for (const QString &s : tiene)
            QVERIFY2(visiblePorModoNegocio(s, modo), qPrintable(s));
        for (const QString &s : notiene)
            QVERIFY2(!visiblePorModoNegocio(s, modo), qPrintable(s));
    }

    // An unknown mode such as "otro" filters nothing by mode, so SALON shows, but a section that
    // does not exist stays hidden. Only SERVICIOS under restaurante gets another label ("Carta");
    // every other pair gives an empty optional.
    void reglasDeModo()
    {
        QVERIFY(!esModoNegocioValido(std::nullopt));
        QVERIFY(!esModoNegocioValido(QStringLiteral("Comercio")));
        QVERIFY(!visiblePorModoNegocio(QStringLiteral("SALON"), QStringLiteral("servicios")));
        QVERIFY(visiblePorModoNegocio(QStringLiteral("SALON"), QStringLiteral("otro")));
        QVERIFY(!visiblePorModoNegocio(QStringLiteral("ORDENES_SERVICIO"), QStringLiteral("restaurante")));
        QVERIFY(!visiblePorModoNegocio(QStringLiteral("NO_EXISTE"), QStringLiteral("otro")));
        QCOMPARE(rotuloSeccionEnModo(QStringLiteral("SERVICIOS"), QStringLiteral("restaurante")), std::optional<QString>(QStringLiteral("Carta")));
        QCOMPARE(rotuloSeccionEnModo(QStringLiteral("SERVICIOS"), QStringLiteral("servicios")), std::optional<QString>());
        QCOMPARE(rotuloSeccionEnModo(QStringLiteral("PRODUCTOS"), QStringLiteral("restaurante")), std::optional<QString>());
        QCOMPARE(modo_negocio::modos().size(), 4);
        QCOMPARE(modo_negocio::modos().at(2).etiqueta, QStringLiteral("Comercio y Servicios"));
        QCOMPARE(modo_negocio::todasLasSecciones().size(), 33);
    }

    // The catalogue keeps input order, drops entries with no codigo, drops sections the mode
    // hides, and relabels by mode. Under restaurante, the five entries become VENTAS, SERVICIOS
    // relabelled "Carta" and SALON. Under servicios they become VENTAS, SERVICIOS (label
    // unchanged) and ORDENES_SERVICIO. The first result equals its input object as a whole, so
    // extra keys such as grupo are kept.
    void catalogoDeRoles()
    {
        const QList<QJsonObject> entradas{
            {{"codigo", "VENTAS"}, {"label", "Ventas (POS)"}, {"grupo", "VENTAS"}},
            {{"codigo", "SERVICIOS"}, {"label", "Servicios"}},
            {{"codigo", "ORDENES_SERVICIO"}, {"label", "Órdenes"}},
            {{"label", "sin código"}},
            {{"codigo", "SALON"}, {"label", "Salón"}},
        };
        const auto r = catalogoRolesDelModo(entradas, QStringLiteral("restaurante"));
        QCOMPARE(r.size(), 3);
        QCOMPARE(r[0], entradas[0]);
        QCOMPARE(r[1].value("label").toString(), QStringLiteral("Carta"));
        QCOMPARE(r[2].value("codigo").toString(), QStringLiteral("SALON"));
        const auto s = catalogoRolesDelModo(entradas, QStringLiteral("servicios"));
        QCOMPARE(s.size(), 3);
        QCOMPARE(s[1].value("label").toString(), QStringLiteral("Servicios"));
    }

    // Gender is matched without regard to case and picks Bienvenida, Bienvenido or Hola. The name
    // part is the text before the first blank, so " Ana" gives an empty name. A missing name
    // becomes "Usuario". Signed out gives the neutral "Bienvenido/a" with no name.
    void saludo_data()
    {
        QTest::addColumn<SesionActual>("s");
        QTest::addColumn<QString>("texto");
        QTest::newRow("feminine, capitalised") << sesion(R"({"nombre_completo":"María José Ruiz","genero":"Femenino"})") << "Bienvenida, María";
        QTest::newRow("masculine") << sesion(R"({"nombre_completo":"Juan Pérez","genero":"masculino"})") << "Bienvenido, Juan";
        QTest::newRow("gender missing") << sesion(R"({"nombre_completo":"Ana Gómez Ruiz"})") << "Hola, Ana";
        QTest::newRow("other gender") << sesion(R"({"nombre_completo":"Alex","genero":"otro"})") << "Hola, Alex";
        QTest::newRow("name missing") << sesion(R"({"genero":"femenino"})") << "Bienvenida, Usuario";
        QTest::newRow("leading blank") << sesion(R"({"nombre_completo":" Ana"})") << "Hola, ";
        QTest::newRow("signed out") << SesionActual() << "Bienvenido/a";
    }

    void saludo()
    {
        QFETCH(SesionActual, s);
        QFETCH(QString, texto);
        QCOMPARE(::saludo(s), texto);
    }

    // Both record updates do nothing and emit nothing when there is no session. With a session,
    // actualizarAjusteOperativo creates ajustes_operativos holding only the stock flag, so the
    // mode still falls back to "comercio". Setting the password flag again when it is already set
    // emits no change.
    void notificadorDeSesion()
    {
        AmbitoRaiz ambito;
        AuthNotifier &auth = ambito.auth();
        QSignalSpy cambios(&auth, &NotificadorBase::changed);
        auth.marcarDebeCambiarPassword();
        auth.actualizarAjusteOperativo(true);
        QVERIFY(!auth.haySesion());
        QCOMPARE(cambios.size(), 0);

        auth.setUsuario(UsuarioSesion::fromJson({{"id_usuario", 5}, {"campo_nuevo", "se conserva"}}));
        QCOMPARE(cambios.size(), 1);
        auth.actualizarAjusteOperativo(true);
        QCOMPARE(auth.usuario()->json.value("ajustes_operativos").toObject(), (QJsonObject{{"inventario_permitir_negativo", true}}));
        QCOMPARE(auth.modoNegocio(), QStringLiteral("comercio"));
        QVERIFY(auth.permiteInventarioNegativo());
        auth.marcarDebeCambiarPassword();
        QVERIFY(auth.usuario()->debeCambiarPassword());
        const int antes = cambios.size();
        auth.marcarDebeCambiarPassword();
        QCOMPARE(cambios.size(), antes);
        // Keys the program does not read pass through.
        QCOMPARE(auth.usuario()->toJson().value("campo_nuevo").toString(), QStringLiteral("se conserva"));
        // The record was built without id_negocio, so the id is empty, even after both updates.
        QCOMPARE(auth.idNegocio(), std::optional<qint64>());
    }

    // Ids are read only from JSON integers: "12" as text and 1.5 give an empty id, while a
    // negative integer such as -1 is kept.
    void idsEnteros()
    {
        QCOMPARE(sesion(R"({"id_negocio":12})")->idNegocio(), std::optional<qint64>(12));
        QCOMPARE(sesion(R"({"id_negocio":"12"})")->idNegocio(), std::optional<qint64>());
        QCOMPARE(sesion(R"({"id_negocio":1.5})")->idNegocio(), std::optional<qint64>());
        QCOMPARE(sesion(R"({"id_usuario":-1})")->idUsuario(), std::optional<qint64>(-1));
    }
};

QTEST_MAIN(TstPermisos)
#include "tst_permisos.moc"
