// The super administrator's side, driven with real clicks and typing against the real server:
// the keyword door to the super sign-in, the console with its figures and businesses, entering a
// business and coming back, resetting an account's password, changing a business type, creating
// a super-administrator account, leaving, and a restart that forgets the super session. Also the
// session record used to enter a business, the business search and the service's request bodies.
#include "apoyo_perdida.h"
#include "apoyo_suite.h"
#include "servidor_simulado.h"

#include "orvane_app.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/superadmin_provider.h"
#include "screens/espacio_trabajo.h"
#include "screens/pagina_bienvenida.h"
#include "screens/super_console_screen.h"
#include "screens/super_login_screen.h"
#include "services/superadmin_service.h"
#include "services/token_service.h"
#include "utils/constantes.h"
#include "widgets/app_shell.h"
#include "widgets/login_form.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_text_field.h"

#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>

namespace {
// Ejecucion is one running app for one test: it owns the root scope and the app window built over
// it, and its destructor tears both down in a set order so no widget or dialog reaches the next
// test.
struct Ejecucion {
    // The scope is declared first so it exists before the app, whose constructor takes it by
    // reference.
    std::unique_ptr<AmbitoRaiz> ambito = std::make_unique<AmbitoRaiz>();
    std::unique_ptr<OrvaneApp> app;

    Ejecucion()
    {
        // The app is built in the body, after the scope member is ready, then sized and shown so
        // every test and every capture works on the same 1280 by 800 window.
        app = std::make_unique<OrvaneApp>(*ambito);
        app->resize(1280, 800);
        app->show();
    }
    ~Ejecucion()
    {
        // Closes the open modals from the topmost down, each with an empty result; the loop ends
        // when superior finds none left on the app.
        while (AppModal *m = AppModal::superior(app.get()))
            m->cerrarCon({});
        // The app goes before the scope because it was built over a reference to it; the other
        // order would leave the app's widgets pointing at a destroyed scope while they close.
        app.reset();
        ambito.reset();
        // Runs the deleteLater deletions queued during teardown now, so half-closed widgets are
        // not left for the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The page on top of the navigator stack; the typed form gives null when the top is another
    // type, which lets QTRY macros wait for a given screen to appear.
    QWidget *tope() const { return app->navegador().actual(); }
    template<class T>
    T *tope() const { return qobject_cast<T *>(tope()); }
    AppModal *modal() const { return AppModal::superior(app.get()); }
    // Null when no modal is open or when the topmost modal's body is not a T.
    template<class T>
    T *cuerpo() const { return modal() ? qobject_cast<T *>(modal()->cuerpo()) : nullptr; }
    SuperAdminNotifier &superAdmin() const { return ambito->de<SuperAdminNotifier>(); }
};

// Reads a figure on a business card from the child named "stat_" plus the key, for example
// "stat_usuarios", then its "valor" label; an empty string when that stat widget is absent.
QString valorStat(NegocioCard *c, const QString &clave)
{
    auto *w = c->findChild<QWidget *>(QStringLiteral("stat_") + clave);
    return w ? w->findChild<QLabel *>(QStringLiteral("valor"))->text() : QString();
}

QString nombreDe(NegocioCard *c)
{
    return c->findChild<QLabel *>(QStringLiteral("nombreNegocio"))->text();
}

// Linear search over the cards now shown, matching the displayed name exactly; the first match
// wins and null means the card is filtered out or missing.
NegocioCard *tarjeta(SuperConsoleScreen *s, const QString &nombre)
{
    for (NegocioCard *c : s->tarjetas())
        if (nombreDe(c) == nombre)
            return c;
    return nullptr;
}

// The texts of the super-account chips in the console's order, for example {"@root"}.
QStringList textosChips(SuperConsoleScreen *s)
{
    QStringList t;
    for (ChipConsola *c : s->chipsSuperusuarios())
        t << c->texto();
    return t;
}

// A body that is not JSON or not an object parses to an empty object, so its key list is empty.
QJsonObject cuerpoJson(const PeticionSimulada &p)
{
    return QJsonDocument::fromJson(p.cuerpo).object();
}
}

// The businesses alfa_ and beta_ are registered once for the whole run and shared by every test;
// the password reset test stores alfa's new temporary password back into alfa_.
class TstSuperadmin : public SuitePantallas {
    Q_OBJECT

    NegocioPrueba alfa_, beta_;

    // From the start page, through the keyword, to the super sign-in, then to the console.
    SuperConsoleScreen *abrirConsola(Ejecucion &e)
    {
        // The steps run inside a void lambda because the QVERIFY and QTRY macros leave their
        // function with a bare return on failure, which cannot compile in a function returning a
        // pointer; after a failure the call below returns whatever screen is on top, possibly
        // null.
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(e.tope<PaginaBienvenida>(), 10000);
            // The welcome page shows its sign-in form only after "opcionIniciarSesion" is pressed.
            pulsar(hijo<QWidget>(e.tope(), QStringLiteral("opcionIniciarSesion")));
            QTRY_VERIFY(e.tope<PaginaBienvenida>()->loginForm());
            LoginForm *f = e.tope<PaginaBienvenida>()->loginForm();
            // Typing the keyword as the user name of the ordinary form is what leads to the super
            // sign-in screen awaited below.
            escribir(f->campoUsuario(), QStringLiteral("clave-super"));
            pulsar(f->botonIngresar());
            QTRY_VERIFY_WITH_TIMEOUT(e.tope<SuperLoginScreen>(), 10000);
            SuperLoginScreen *s = e.tope<SuperLoginScreen>();
            // Trimmed before they are sent, the password included.
            escribir(s->campoUsuario(), QStringLiteral(" root "));
            escribir(s->campoPassword(), QStringLiteral(" raiz-segura-1 "));
            pulsar(s->botonAutenticar());
            QTRY_VERIFY_WITH_TIMEOUT(e.tope<SuperConsoleScreen>(), 10000);
            // Waits until loading has stopped and figures are held, so callers find the cards,
            // figures and chips already filled.
            QTRY_VERIFY_WITH_TIMEOUT(!e.superAdmin().state().isLoading && e.superAdmin().state().metricas, 10000);
        }();
        return e.tope<SuperConsoleScreen>();
    }

private slots:
    void initTestCase()
    {
        // Starts the real server for this suite; on failure fallo_ holds the reason printed with
        // the verdict.
        QVERIFY2(iniciar(QStringLiteral("superadmin"), configuracionIngresosRepetidos()), qPrintable(fallo_));
        // alfa is registered without a mode argument and beta as "servicios"; later tests expect
        // alfa in "comercio" and beta in "servicios".
        alfa_ = registrarNegocio(*http_, QStringLiteral("alfa"));
        beta_ = registrarNegocio(*http_, QStringLiteral("beta"), QStringLiteral("servicios"));
        QVERIFY(alfa_.idNegocio > 0 && beta_.idNegocio > 0);
    }

    void init()
    {
        // Each test starts with no stored token and no cached one, and with the address set back
        // to the real server, since the scripted tests point it at their own server.
        esperar(TokenService::deleteToken());
        TokenService::descartarCache();
        constantes::fijarDireccionServidor(srv_->url());
    }

    // Stops the server started in initTestCase.
    void cleanupTestCase() { terminar(); }

    // ---- the session record of a visit and the search

    void contextoDeVisita_data()
    {
        QTest::addColumn<QJsonObject>("negocio");
        QTest::addColumn<QString>("modo");
        QTest::newRow("con modo") << QJsonObject{{"id_negocio", 7}, {"nombre_negocio", "Taller Uno"}, {"nit", "900-1"},
                                                 {"tipo_persona", "juridica"}, {"negocio_modo", "servicios"}, {"ciudad", "Cali"},
                                                 {"usuarios", 3}}
                                  << "servicios";
        // A business with only id and name: the expected mode falls back to "comercio" and the
        // missing fields are copied as null.
        QTest::newRow("sin modo") << QJsonObject{{"id_negocio", 8}, {"nombre_negocio", "Tienda"}} << "comercio";
    }

    void contextoDeVisita()
    {
        QFETCH(QJsonObject, negocio);
        QFETCH(QString, modo);
        // The session record used when the super administrator enters the given business.
        const UsuarioSesion u = contextoImpersonacion(negocio);
        const QJsonObject &o = u.json;
        const QStringList claves = o.keys();
        // Compared as sets so key order does not matter, while any extra or missing key still
        // fails.
        QCOMPARE(QSet<QString>(claves.begin(), claves.end()),
                 (QSet<QString>{"id_usuario", "id_negocio", "username", "nombre_completo", "nombre_negocio", "nit", "tipo_persona",
                                "es_impersonado", "ajustes_operativos", "permisos"}));
        // The record carries user id -1 and the fixed identity "root" / "Superusuario" whatever
        // the business.
        QCOMPARE(o.value("id_usuario").toInteger(), -1);
        QCOMPARE(o.value("id_negocio"), negocio.value("id_negocio"));
        QCOMPARE(o.value("username").toString(), QStringLiteral("root"));
        QCOMPARE(o.value("nombre_completo").toString(), QStringLiteral("Superusuario"));
        QCOMPARE(o.value("nombre_negocio"), negocio.value("nombre_negocio"));
        // Missing values are copied as nothing.
        QCOMPARE(o.value("nit").isNull(), !negocio.contains("nit"));
        QVERIFY(u.esImpersonado());
        // Copied into SesionActual to check the session helpers on the same record.
        SesionActual s = u;
        QCOMPARE(modoNegocio(s), modo);
        QVERIFY(esSuper(s));
        QVERIFY(esAdmin(s));
        // The USUARIOS "eliminar" check passes even though the per-section permission map asserted
        // further down is empty.
        QVERIFY(puede(s, QStringLiteral("USUARIOS"), QStringLiteral("eliminar")));
        const QJsonObject p = o.value("permisos").toObject();
        QCOMPARE(p.value("rol").toString(), QStringLiteral("superusuario"));
        // Exactly 32 sections from INICIO to AUDITORIA, and AGENDA_SERVICIOS is left out even for
        // the business in "servicios" mode.
        QCOMPARE(p.value("secciones").toArray().size(), 32);
        QVERIFY(!p.value("secciones").toArray().contains(QStringLiteral("AGENDA_SERVICIOS")));
        QCOMPARE(p.value("secciones").toArray().first().toString(), QStringLiteral("INICIO"));
        QCOMPARE(p.value("secciones").toArray().last().toString(), QStringLiteral("AUDITORIA"));
        QCOMPARE(p.value("permisos").toObject(), QJsonObject{});
        // Keys that a normal user's session would carry are absent from the visit record.
        QVERIFY(!o.contains("id_sede") && !o.contains("rol") && !o.contains("debe_cambiar_password"));
    }

    void busquedaDeNegocios_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("nombres");
        // Text of spaces only counts as empty: every business comes back in its input order.
        QTest::newRow("vacia") << "   " << QStringList{"FERRETERÍA LA 14", "Salón Bella", "Sin NIT"};
        // Matching ignores case: "ferre" finds the upper-case name.
        QTest::newRow("minusculas encuentran mayusculas") << "ferre" << QStringList{"FERRETERÍA LA 14"};
        // The text is trimmed and also searched in the NIT: "4455" sits inside "800445566-2".
        QTest::newRow("digitos del nit") << " 4455 " << QStringList{"Salón Bella"};
        // "la" matches "LA" in the first name and the end of "Bella" in the second, so one text
        // can match several names.
        QTest::newRow("parte del nombre") << "la" << QStringList{"FERRETERÍA LA 14", "Salón Bella"};
        // No match gives an empty list, not all businesses.
        QTest::newRow("nada") << "xyz" << QStringList{};
    }

    void busquedaDeNegocios()
    {
        QFETCH(QString, texto);
        QFETCH(QStringList, nombres);
        const QList<QJsonObject> negocios = {{{"nombre_negocio", "FERRETERÍA LA 14"}, {"nit", "900111222-1"}},
                                             {{"nombre_negocio", "Salón Bella"}, {"nit", "800445566-2"}},
                                             {{"nombre_negocio", "Sin NIT"}}};
        QStringList r;
        for (const QJsonObject &n : SuperConsoleScreen::filtrar(negocios, texto))
            r << n.value("nombre_negocio").toString();
        QCOMPARE(r, nombres);
    }

    void lineaNit_data()
    {
        QTest::addColumn<QJsonObject>("negocio");
        QTest::addColumn<QString>("texto");
        // The card's NIT line has the form "NIT <nit> · <city>", with "-" standing for each
        // missing value.
        QTest::newRow("completa") << QJsonObject{{"nit", "900-1"}, {"ciudad", "Cali"}} << "NIT 900-1 · Cali";
        QTest::newRow("sin ciudad") << QJsonObject{{"nit", "900-1"}} << "NIT 900-1 · -";
        QTest::newRow("sin nada") << QJsonObject{} << "NIT - · -";
    }

    void lineaNit()
    {
        QFETCH(QJsonObject, negocio);
        QFETCH(QString, texto);
        QCOMPARE(NegocioCard::textoNit(negocio), texto);
    }

    // ---- the service against scripted answers

    void ingresoSinTokenDeAcceso()
    {
        // A local scripted server; the service is pointed at it for this test only, and init
        // points it back at the real server afterwards.
        ServidorSimulado sim;
        constantes::fijarDireccionServidor(sim.url());
        QByteArray respuesta;
        // The answer is captured by reference, so each request gets whatever respuesta holds when
        // it arrives.
        sim.responder([&](const PeticionSimulada &) { return ServidorSimulado::json(200, respuesta); });
        // A 200 answer without "access_token" counts as a failure with the connection message, and
        // no super token is kept.
        respuesta = "{\"usuario\":{\"username\":\"root\"}}";
        ResultadoServicio r = esperar(SuperAdminService::superLogin(QStringLiteral("root"), QStringLiteral("x")));
        QVERIFY(!r.exito());
        QCOMPARE(r.valor("mensaje").toString(), QStringLiteral("No se pudo conectar con el servidor"));
        QVERIFY(!TokenService::hasSuperToken());
        // Only the access token when no refresh token comes: the session still works.
        respuesta = "{\"access_token\":\"a1\",\"usuario\":{\"username\":\"root\"}}";
        r = esperar(SuperAdminService::superLogin(QStringLiteral("root"), QStringLiteral("x")));
        QVERIFY(r.exito());
        QCOMPARE(r.data().value("username").toString(), QStringLiteral("root"));
        QVERIFY(TokenService::hasSuperToken());
        QCOMPARE(esperar(TokenService::getToken()), std::optional<QString>(QStringLiteral("a1")));
        // The first recorded request is the first sign-in: it goes to "/auth/superlogin" as JSON
        // with no authorization header.
        const PeticionSimulada p = sim.peticiones().first();
        QCOMPARE(p.ruta, QByteArray("/auth/superlogin"));
        QVERIFY(!p.tiene("authorization"));
        QCOMPARE(p.cabecera("content-type"), QByteArray("application/json"));
        // A body that is not JSON.
        TokenService::clearSuperToken();
        // A non-JSON body gives the same connection message as the answer without a token.
        respuesta = "<html>";
        r = esperar(SuperAdminService::superLogin(QStringLiteral("root"), QStringLiteral("x")));
        QCOMPARE(r.valor("mensaje").toString(), QStringLiteral("No se pudo conectar con el servidor"));
        QVERIFY(!TokenService::hasSuperToken());
    }

    void cuerposDeLasCuentas_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QStringList>("claves");
        QTest::newRow("todo") << "ana" << "clave-1234" << "Ana" << QStringList{"nombre_completo", "password", "username"};
        QTest::newRow("sin password") << "ana" << "" << "Ana" << QStringList{"nombre_completo", "username"};
        QTest::newRow("solo nombre") << "" << "" << "Ana" << QStringList{"nombre_completo"};
        QTest::newRow("nada") << "" << "" << "" << QStringList{};
    }

    void cuerposDeLasCuentas()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, password);
        QFETCH(QString, nombre);
        QFETCH(QStringList, claves);
        ServidorSimulado sim;
        constantes::fijarDireccionServidor(sim.url());
        // POST answers 201 with an empty object; every other method gets a 400 whose error text
        // the result must carry.
        sim.responder([](const PeticionSimulada &p) {
            if (p.metodo == "POST")
                return ServidorSimulado::json(201, "{}");
            return ServidorSimulado::json(400, "{\"error\":\"No hay cambios para guardar\"}");
        });
        // The super token is what the service sends as the Bearer value, checked below as "Bearer
        // s".
        TokenService::saveSuperToken(QStringLiteral("s"));
        // Account id 5 goes into the path of the PUT.
        const ResultadoServicio r = esperar(SuperAdminService::actualizarSuperusuario(5, usuario, password, nombre));
        QCOMPARE(r.texto(), QStringLiteral("No hay cambios para guardar"));
        // value(0) yields a default-built request when none was recorded, so a missing PUT fails
        // on the key comparison rather than crashing.
        const PeticionSimulada p = sim.de("PUT", "/api/superadmin/superusuarios/5").value(0);
        // Sorted so only the set of keys counts: an empty user name, password or name is left out
        // of the body, and the "nada" row sends an empty object.
        QStringList enviadas = cuerpoJson(p).keys();
        enviadas.sort();
        QCOMPARE(enviadas, claves);
        QCOMPARE(p.cabecera("authorization"), QByteArray("Bearer s"));
        // A new account without a name sends user name and password only.
        const ResultadoServicio c = esperar(SuperAdminService::crearSuperusuario(QStringLiteral("ana"), QStringLiteral("x"), QString(), QString()));
        QVERIFY(c.exito());
        // The creation succeeds on the 201, yet with the empty answer body its text is the default
        // "Error al crear superusuario".
        QCOMPARE(c.texto(), QStringLiteral("Error al crear superusuario"));
        QStringList nuevas = cuerpoJson(sim.de("POST", "/api/superadmin/superusuarios").value(0)).keys();
        nuevas.sort();
        QCOMPARE(nuevas, (QStringList{"password", "username"}));
        // The super token is cleared so the next test does not start signed in.
        TokenService::clearSuperToken();
    }

    void recargaConLecturasFallidas()
    {
        ServidorSimulado sim;
        constantes::fijarDireccionServidor(sim.url());
        bool falla = false;
        // While falla is set every path answers 500; otherwise each console read gets a fixed
        // answer, and any other path gets the keyword flag.
        sim.responder([&](const PeticionSimulada &p) {
            if (falla)
                return ServidorSimulado::json(500, "{\"error\":\"x\"}");
            if (p.ruta == "/api/superadmin/metricas")
                return ServidorSimulado::json(200, "{\"total_negocios\":2,\"total_usuarios\":5,\"total_empleados\":1}");
            if (p.ruta == "/api/superadmin/negocios")
                return ServidorSimulado::json(200, "{\"negocios\":[{\"id_negocio\":1,\"nombre_negocio\":\"A\"}]}");
            if (p.ruta == "/api/superadmin/superusuarios")
                return ServidorSimulado::json(200, "{\"superusuarios\":[{\"id_usuario\":1,\"username\":\"root\"}]}");
            return ServidorSimulado::json(200, "{\"clave_secreta_configurada\":true}");
        });
        TokenService::saveSuperToken(QStringLiteral("s"));
        AmbitoRaiz ambito;
        SuperAdminNotifier &n = ambito.de<SuperAdminNotifier>();
        // One console load makes four reads in order, metrics first and configuration fourth, as
        // the checks below show.
        esperar(n.cargarConsola());
        QCOMPARE(n.state().metricas->value("total_usuarios").toInt(), 5);
        QCOMPARE(n.state().negocios.size(), 1);
        QVERIFY(n.state().claveAccesoSuperConfigurada);
        QCOMPARE(sim.peticiones().size(), 4);
        QCOMPARE(sim.peticiones().at(0).ruta, QByteArray("/api/superadmin/metricas"));
        QCOMPARE(sim.peticiones().at(3).ruta, QByteArray("/api/superadmin/configuracion"));
        QVERIFY(n.state().carga.lista());
        QVERIFY(!n.state().superusuariosFallidos);
        // A failed reload keeps what was shown before and says the read failed (the console shows
        // the failure with "Reintentar", never "no businesses").
        falla = true;
        esperar(n.cargarConsola());
        // The figures, businesses and accounts from the first load survive the failed reload.
        QCOMPARE(n.state().metricas->value("total_usuarios").toInt(), 5);
        QCOMPARE(n.state().negocios.size(), 1);
        QCOMPARE(n.state().superusuarios.size(), 1);
        // The failure is recorded both in superusuariosFallidos and in the load status.
        QVERIFY(n.state().superusuariosFallidos);
        QVERIFY(n.state().carga.fallo());
        // Unlike the other values, the keyword flag drops to false after the failed read.
        QVERIFY(!n.state().claveAccesoSuperConfigurada);
        QVERIFY(!n.state().isLoading);
        // Leaving clears the super token and the held figures.
        n.salir();
        QVERIFY(!TokenService::hasSuperToken());
        QVERIFY(!n.state().metricas);
    }

    // While the sign-in runs the button spins and ignores presses; the console shows its loader
    // while no figures are held; the failures of the business actions.
    void esperasYFallosConRespuestasGuionadas()
    {
        ServidorSimulado sim;
        constantes::fijarDireccionServidor(sim.url());
        // Held answers with their path; the test calls the stored callback later, deciding when
        // the app receives each answer.
        QList<std::pair<QByteArray, ServidorSimulado::Contestar>> retenidas;
        bool retener = true;
        sim.manejar([&](const PeticionSimulada &p, ServidorSimulado::Contestar c) {
            // While retener is set, the sign-in and the metrics read are kept unanswered.
            if (retener && (p.ruta == "/auth/superlogin" || p.ruta == "/api/superadmin/metricas")) {
                retenidas.append({p.ruta, c});
                return;
            }
            if (p.ruta == "/auth/superlogin")
                c(ServidorSimulado::json(200, "{\"access_token\":\"a\",\"refresh_token\":\"r\",\"usuario\":{\"username\":\"root\"}}"));
            else if (p.ruta == "/api/superadmin/metricas")
                c(ServidorSimulado::json(200, "{\"total_negocios\":2}"));
            else if (p.ruta == "/api/superadmin/negocios")
                c(ServidorSimulado::json(200, "{\"negocios\":[{\"id_negocio\":9,\"nombre_negocio\":\"Sin cuentas\"},"
                                              "{\"id_negocio\":10,\"nombre_negocio\":\"Perdido\",\"negocio_modo\":\"servicios\"}]}"));
            else if (p.ruta == "/api/superadmin/negocios/9")
                c(ServidorSimulado::json(200, "{\"id_negocio\":9,\"usuarios_lista\":[]}"));
            else if (p.ruta == "/api/superadmin/negocios/10/modo")
                c(ServidorSimulado::json(400, "{\"error\":\"El tipo de negocio no es válido\"}"));
            else if (p.ruta == "/api/superadmin/negocios/10")
                c(ServidorSimulado::json(404, "{\"error\":\"Negocio no encontrado\"}"));
            else
                c(ServidorSimulado::json(200, "{}"));
        });
        AmbitoRaiz ambito;
        VentanaPrueba v;
        // A plain page under the sign-in screen, so the stack has a bottom page beneath the
        // screens pushed next.
        v.navegador->push(new QWidget);
        auto *s = new SuperLoginScreen(ambito);
        v.navegador->push(s);
        escribir(s->campoUsuario(), QStringLiteral("root"));
        escribir(s->campoPassword(), QStringLiteral("x"));
        pulsar(s->botonAutenticar());
        // The sign-in request is now held, so the screen must be in its waiting state.
        QTRY_COMPARE(retenidas.size(), 1);
        QVERIFY(s->entrando());
        QVERIFY(s->botonAutenticar()->isLoading());
        QVERIFY(ambito.de<SuperAdminNotifier>().state().isLoading);
        // Return and a second press while the request is held must not send again.
        QTest::keyClick(s->campoPassword()->lineEdit(), Qt::Key_Return);
        pulsar(s->botonAutenticar());
        // Lets any extra request leave before counting, so a count of one proves both were
        // ignored.
        QCoreApplication::processEvents();
        QCOMPARE(sim.contar("POST", "/auth/superlogin"), 1);
        // Releases the held sign-in with an access token and no refresh token.
        retenidas.takeFirst().second(ServidorSimulado::json(200, "{\"access_token\":\"a\",\"usuario\":{\"username\":\"root\"}}"));
        QTRY_VERIFY(v.tope<SuperConsoleScreen>());
        SuperConsoleScreen *c = v.tope<SuperConsoleScreen>();
        QVERIFY(ambito.de<SuperAdminNotifier>().state().autenticado);
        // The first load: the loader and "—" while the figures are on their way.
        QTRY_COMPARE(retenidas.size(), 1);
        QVERIFY(c->muestraCargador());
        // Without figures the first figure reads "—".
        QCOMPARE(c->kpis().at(0)->value(), QStringLiteral("—"));
        // Cleared before the release so every later read is answered at once.
        retener = false;
        retenidas.takeFirst().second(ServidorSimulado::json(200, "{\"total_negocios\":2}"));
        QTRY_VERIFY(!c->muestraCargador());
        QTRY_COMPARE(c->tarjetas().size(), 2);
        QCOMPARE(c->kpis().at(0)->value(), QStringLiteral("2"));
        // The metrics answer held only total_negocios, so the second figure shows "0".
        QCOMPARE(c->kpis().at(1)->value(), QStringLiteral("0"));
        // The configuration path got an empty object, so the keyword chip shows as not configured.
        QCOMPARE(c->chipClave()->texto(), QStringLiteral("Palabra clave sin configurar (ver logs del servidor)"));
        // The accounts read got an empty object, so no account chips are shown.
        QVERIFY(c->chipsSuperusuarios().isEmpty());

        // A business without accounts, and one whose detail cannot be read: a toast, no dialog.
        pulsar(hijo<QWidget>(tarjeta(c, QStringLiteral("Sin cuentas")), QStringLiteral("resetNegocio")));
        QTRY_VERIFY(hayToast(QStringLiteral("Este negocio no tiene cuentas registradas"), OrvaneToast::Variante::error));
        QVERIFY(!AppModal::superior(&v.ventana));
        // The detail of business 10 answers 404: also a toast and no modal.
        pulsar(hijo<QWidget>(tarjeta(c, QStringLiteral("Perdido")), QStringLiteral("resetNegocio")));
        QTRY_VERIFY(hayToast(QStringLiteral("No se pudo cargar el negocio"), OrvaneToast::Variante::error));
        QVERIFY(!AppModal::superior(&v.ventana));

        // A refused type change keeps the current mode and shows the server's text; the console is
        // not reloaded.
        const int cargas = sim.contar("GET", "/api/superadmin/negocios");
        pulsar(hijo<QWidget>(tarjeta(c, QStringLiteral("Perdido")), QStringLiteral("tipoNegocio")));
        QTRY_VERIFY(AppModal::superior(&v.ventana));
        auto *t = qobject_cast<TipoNegocioBody *>(AppModal::superior(&v.ventana)->cuerpo());
        QCOMPARE(t->modoActual(), QStringLiteral("servicios"));
        // The selector opens on the current mode, so confirming at once sends "servicios"
        // unchanged.
        pulsar(t->botonCambiar());
        QTRY_VERIFY(qobject_cast<SelectorTipoNegocio *>(AppModal::superior(&v.ventana)->cuerpo()));
        // Confirming without changing sends the current code again.
        pulsar(qobject_cast<SelectorTipoNegocio *>(AppModal::superior(&v.ventana)->cuerpo())->botonConfirmar());
        QTRY_VERIFY(hayToast(QStringLiteral("El tipo de negocio no es válido"), OrvaneToast::Variante::error));
        QCOMPARE(cuerpoJson(sim.de("PUT", "/api/superadmin/negocios/10/modo").value(0)).value("modo").toString(),
                 QStringLiteral("servicios"));
        QCOMPARE(t->modoActual(), QStringLiteral("servicios"));
        QVERIFY(t->botonCambiar()->isEnabled());
        QCOMPARE(sim.contar("GET", "/api/superadmin/negocios"), cargas);
        // Closed with an empty result so the next card press starts with no modal.
        AppModal::superior(&v.ventana)->cerrarCon({});
        QTRY_VERIFY(!AppModal::superior(&v.ventana));

        // Entering a business without a mode opens it as "comercio".
        pulsar(hijo<QWidget>(tarjeta(c, QStringLiteral("Sin cuentas")), QStringLiteral("entrarNegocio")));
        QTRY_VERIFY(v.tope<EspacioTrabajo>());
        QCOMPARE(ambito.auth().modoNegocio(), QStringLiteral("comercio"));
        QCOMPARE(ambito.auth().idNegocio(), std::optional<qint64>(9));
        // Popping the workspace must bring back the same console instance, not a new one.
        v.navegador->pop();
        QTRY_COMPARE(v.tope<SuperConsoleScreen>(), c);
        TokenService::clearSuperToken();
    }

    // ---- the screens against the real server

    void ingresoRechazado()
    {
        Ejecucion e;
        QTRY_VERIFY_WITH_TIMEOUT(e.tope<PaginaBienvenida>(), 10000);
        // The sign-in screen is pushed straight over the welcome page, without going through the
        // keyword.
        e.app->navegador().push(new SuperLoginScreen(*e.ambito));
        SuperLoginScreen *s = e.tope<SuperLoginScreen>();
        // Showing the super sign-in switches the app to the dark theme.
        QTRY_VERIFY(AppTheme::oscuro());
        // Both empty: sent as they are, and the server's refusal shows.
        pulsar(s->botonAutenticar());
        QTRY_COMPARE(s->error(), QStringLiteral("Usuario y contraseña son obligatorios"));
        escribir(s->campoUsuario(), QStringLiteral("root"));
        escribir(s->campoPassword(), QStringLiteral("otra-clave"));
        // The eye changes only the hiding.
        QCOMPARE(s->campoPassword()->lineEdit()->echoMode(), QLineEdit::Password);
        // The eye button changes only the echo mode; the typed text stays as it was.
        pulsar(s->findChild<QWidget *>(QStringLiteral("superVerPassword")));
        QCOMPARE(s->campoPassword()->lineEdit()->echoMode(), QLineEdit::Normal);
        QCOMPARE(s->campoPassword()->text(), QStringLiteral("otra-clave"));
        // Return in the password field submits like the button.
        QTest::keyClick(s->campoPassword()->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(s->error(), QStringLiteral("Credenciales inválidas"));
        // After a refusal the user name stays filled and the screen stays on top with no token
        // kept.
        QCOMPARE(s->campoUsuario()->text(), QStringLiteral("root"));
        QVERIFY(!TokenService::hasSuperToken());
        QVERIFY(e.tope<SuperLoginScreen>());
        captura(e.app.get(), QStringLiteral("superadmin_ingreso_rechazado.png"));
        // "Cerrar" uncovers the start page, back in the light theme.
        pulsar(s->findChild<QWidget *>(QStringLiteral("superVolver")));
        QTRY_VERIFY(e.tope<PaginaBienvenida>());
        QTRY_VERIFY(!AppTheme::oscuro());
    }

    void consolaEntrarYVolver()
    {
        Ejecucion e;
        // Records the app's requests as "METHOD path" so the test can count them.
        RegistroPeticiones red;
        SuperConsoleScreen *c = abrirConsola(e);
        QVERIFY(c);
        QVERIFY(TokenService::hasSuperToken());
        QVERIFY(AppTheme::oscuro());
        // The console sits over the welcome page, which stays below it on the stack.
        QCOMPARE(e.app->navegador().profundidad(), 2);   // over the start page, which stays below
        QTRY_COMPARE(c->kpis().at(0)->value(), QStringLiteral("2"));
        QCOMPARE(c->kpis().at(1)->value(), QStringLiteral("2"));
        QCOMPARE(c->tarjetas().size(), 2);
        NegocioCard *a = tarjeta(c, QStringLiteral("Negocio alfa"));
        QVERIFY(a);
        // alfa's card counts one account, the one made when it was registered.
        QCOMPARE(valorStat(a, QStringLiteral("usuarios")), QStringLiteral("1"));
        // The card shows the NIT alfa was registered with and the city Medellín.
        QCOMPARE(a->lineaNit(), QStringLiteral("NIT ") + alfa_.usuario.value("nit").toString() + QStringLiteral(" · Medellín"));
        QCOMPARE(textosChips(c), QStringList{QStringLiteral("@root")});
        QCOMPARE(c->chipClave()->texto(), QStringLiteral("Palabra clave configurada"));
        captura(e.app.get(), QStringLiteral("superadmin_consola.png"));

        // The search filters in place, without asking the server.
        red.limpiar();
        // Typed key by key; upper-case "BETA" still finds "Negocio beta".
        teclear(c->busqueda()->lineEdit(), QStringLiteral("BETA"));
        QCOMPARE(c->tarjetas().size(), 1);
        QCOMPARE(nombreDe(c->tarjetas().first()), QStringLiteral("Negocio beta"));
        // The field is cleared directly before typing a text that matches nothing, which shows the
        // empty state.
        c->busqueda()->lineEdit()->clear();
        teclear(c->busqueda()->lineEdit(), QStringLiteral("zzz"));
        QVERIFY(c->tarjetas().isEmpty());
        QVERIFY(c->muestraVacio());
        // The field's own clear brings every card back.
        c->busqueda()->limpiar();
        QCOMPARE(c->tarjetas().size(), 2);
        QCOMPARE(red.peticiones(), QStringList{});

        // Enter the business: the shell with the violet band, no request of the console.
        pulsar(hijo<QWidget>(tarjeta(c, QStringLiteral("Negocio beta")), QStringLiteral("entrarNegocio")));
        QTRY_VERIFY(e.tope<EspacioTrabajo>());
        EspacioTrabajo *d = e.tope<EspacioTrabajo>();
        QVERIFY(e.ambito->auth().usuario()->esImpersonado());
        QCOMPARE(e.ambito->auth().usuario()->idNegocio(), std::optional<qint64>(beta_.idNegocio));
        QCOMPARE(e.ambito->auth().modoNegocio(), QStringLiteral("servicios"));
        QTRY_VERIFY(!AppTheme::oscuro());
        QWidget *volver = hijo<QWidget>(d, QStringLiteral("volverAConsola"));
        QTRY_VERIFY(volver && volver->isVisible());
        auto *banda = hijo<QLabel>(d, QStringLiteral("textoBanda"));
        // The band's complete text is read from its "textoCompleto" property.
        QCOMPARE(banda->property("textoCompleto").toString(), QStringLiteral("Modo superusuario · Operando en Negocio beta"));
        QVERIFY(d->shell());
        captura(e.app.get(), QStringLiteral("superadmin_visita_negocio.png"));
        // The console's loads are not repeated when it shows again.
        const int cargas = red.contar(QStringLiteral("GET /api/superadmin/metricas"));
        pulsar(volver);
        QTRY_COMPARE(e.tope<SuperConsoleScreen>(), c);
        QTRY_VERIFY(AppTheme::oscuro());
        QCOMPARE(red.contar(QStringLiteral("GET /api/superadmin/metricas")), cargas);
        // Going back to the console leaves the impersonated session in place.
        QVERIFY(e.ambito->auth().usuario()->esImpersonado());

        // "Salir": back to the super sign-in, state and tokens forgotten.
        pulsar(hijo<QWidget>(c, QStringLiteral("salirConsola")));
        QTRY_VERIFY(e.tope<SuperLoginScreen>());
        QVERIFY(!TokenService::hasSuperToken());
        QVERIFY(!e.superAdmin().state().autenticado);
        QVERIFY(!e.superAdmin().state().metricas);
        QVERIFY(e.superAdmin().state().negocios.isEmpty());
    }

    void restablecerPasswordDeUnaCuenta()
    {
        Ejecucion e;
        SuperConsoleScreen *c = abrirConsola(e);
        // The reset opens a modal listing the business accounts, one row named "cuenta_" plus the
        // user name.
        pulsar(hijo<QWidget>(tarjeta(c, QStringLiteral("Negocio alfa")), QStringLiteral("resetNegocio")));
        QTRY_VERIFY(e.modal() && e.modal()->titulo() == QStringLiteral("Restablecer contraseña"));
        QWidget *lista = e.modal()->cuerpo();
        QWidget *fila = lista->findChild<QWidget *>(QStringLiteral("cuenta_") + alfa_.username);
        QVERIFY(fila);
        pulsar(hijo<QWidget>(fila, QStringLiteral("restablecerCuenta")));
        // The confirmation opens as a new modal on top of the list, titled with the account's user
        // name.
        QTRY_VERIFY(e.cuerpo<ConfirmacionReset>());
        ConfirmacionReset *conf = e.cuerpo<ConfirmacionReset>();
        QCOMPARE(e.modal()->titulo(), QStringLiteral("¿Restablecer la contraseña de @") + alfa_.username + QStringLiteral("?"));
        pulsar(conf->botonRestablecer());
        // An empty password is refused on the dialog at once.
        QCOMPARE(conf->error(), QStringLiteral("Ingresa tu contraseña de superusuario"));
        escribir(conf->campo(), QStringLiteral("no-es-la-mia"));
        QTest::keyClick(conf->campo()->lineEdit(), Qt::Key_Return);
        // A wrong super password brings the server's message and keeps the same dialog for another
        // try.
        QTRY_COMPARE(conf->error(), QStringLiteral("Tu contraseña de superusuario no es correcta"));
        QCOMPARE(e.cuerpo<ConfirmacionReset>(), conf);
        captura(e.app.get(), QStringLiteral("superadmin_reset_confirmacion.png"));
        // The password used to sign in to the console confirms the reset.
        escribir(conf->campo(), QStringLiteral("raiz-segura-1"));
        pulsar(conf->botonRestablecer());
        QTRY_VERIFY_WITH_TIMEOUT(e.modal() && e.modal()->titulo().startsWith(QStringLiteral("Contraseña temporal para @")), 10000);
        QCOMPARE(e.modal()->titulo(), QStringLiteral("Contraseña temporal para @") + alfa_.username);
        auto *valor = e.modal()->cuerpo()->findChild<QLabel *>(QStringLiteral("valorTemporal"));
        const QString temporal = valor->text();
        QVERIFY(!temporal.isEmpty());
        pulsar(e.modal()->cuerpo()->findChild<QWidget *>(QStringLiteral("copiarTemporal")));
        // Copying puts the temporary password on the clipboard and shows a success toast.
        QCOMPARE(QGuiApplication::clipboard()->text(), temporal);
        QTRY_VERIFY(hayToast(QStringLiteral("Copiada al portapapeles"), OrvaneToast::Variante::success));
        captura(e.app.get(), QStringLiteral("superadmin_password_temporal.png"));
        // "listoTemporal" closes the temporary-password modal and uncovers the list.
        pulsar(hijo<QWidget>(e.modal(), QStringLiteral("listoTemporal")));
        // The list stays open behind it.
        QTRY_VERIFY(e.modal() && e.modal()->titulo() == QStringLiteral("Restablecer contraseña"));
        // The old password no longer works; the temporary one does.
        const RespuestaHttp vieja = http_->post(QStringLiteral("/auth/login"), {{"username", alfa_.username}, {"password", alfa_.password}});
        QVERIFY(vieja.status != 200);
        const RespuestaHttp nueva = http_->post(QStringLiteral("/auth/login"), {{"username", alfa_.username}, {"password", temporal}});
        QCOMPARE(nueva.status, 200);
        // alfa_ keeps the new password, since the account no longer accepts the old one.
        alfa_.password = temporal;
    }

    void cambiarTipoDeNegocio()
    {
        Ejecucion e;
        RegistroPeticiones red;
        SuperConsoleScreen *c = abrirConsola(e);
        pulsar(hijo<QWidget>(tarjeta(c, QStringLiteral("Negocio alfa")), QStringLiteral("tipoNegocio")));
        QTRY_VERIFY(e.cuerpo<TipoNegocioBody>());
        TipoNegocioBody *t = e.cuerpo<TipoNegocioBody>();
        // alfa was registered without a mode, so it starts as "comercio", labelled "Comercio".
        QCOMPARE(t->modoActual(), QStringLiteral("comercio"));
        QCOMPARE(t->findChild<QLabel *>(QStringLiteral("etiquetaModo"))->text(), QStringLiteral("Comercio"));
        pulsar(t->botonCambiar());
        QTRY_VERIFY(e.cuerpo<SelectorTipoNegocio>());
        SelectorTipoNegocio *sel = e.cuerpo<SelectorTipoNegocio>();
        // The selector preselects the current mode; picking the restaurant option changes the
        // choice and its description.
        QCOMPARE(sel->seleccionado(), QStringLiteral("comercio"));
        pulsar(sel->findChild<QWidget *>(QStringLiteral("opcion_restaurante")));
        QCOMPARE(sel->seleccionado(), QStringLiteral("restaurante"));
        QVERIFY(sel->findChild<QLabel *>(QStringLiteral("descripcionTipo"))->text().startsWith(QStringLiteral("Atiende en salón")));
        captura(e.app.get(), QStringLiteral("superadmin_selector_tipo.png"));
        // Emptied so the counts below see only the confirmation's requests.
        red.limpiar();
        pulsar(sel->botonConfirmar());
        QTRY_VERIFY_WITH_TIMEOUT(hayToast(QStringLiteral("Tipo de negocio actualizado"), OrvaneToast::Variante::success), 10000);
        // The same body stays open and shows the new mode in place.
        QCOMPARE(e.cuerpo<TipoNegocioBody>(), t);
        QCOMPARE(t->modoActual(), QStringLiteral("restaurante"));
        QCOMPARE(t->findChild<QLabel *>(QStringLiteral("etiquetaModo"))->text(), QStringLiteral("Restaurante"));
        QCOMPARE(red.contar(QStringLiteral("PUT /api/superadmin/negocios/%1/modo").arg(alfa_.idNegocio)), 1);
        // The console reloaded before the answer was shown.
        QCOMPARE(red.contar(QStringLiteral("GET /api/superadmin/negocios")), 1);
        // visto ends with the mode check of the last business carrying alfa's id.
        bool visto = false;
        for (const QJsonObject &n : e.superAdmin().state().negocios)
            if (n.value("id_negocio").toInteger() == alfa_.idNegocio)
                visto = n.value("negocio_modo").toString() == QStringLiteral("restaurante");
        QVERIFY(visto);
        captura(e.app.get(), QStringLiteral("superadmin_tipo_negocio.png"));
        // Entering it now opens the business in its new mode.
        e.modal()->cerrarCon({});
        QTRY_VERIFY(!e.modal());
        pulsar(hijo<QWidget>(tarjeta(c, QStringLiteral("Negocio alfa")), QStringLiteral("entrarNegocio")));
        QTRY_VERIFY(e.tope<EspacioTrabajo>());
        QCOMPARE(e.ambito->auth().modoNegocio(), QStringLiteral("restaurante"));
        // Puts alfa back to "comercio" through the server with the current token, so later tests
        // find its registered mode.
        http_->put(QStringLiteral("/api/superadmin/negocios/%1/modo").arg(alfa_.idNegocio), {{"modo", "comercio"}},
                   esperar(TokenService::getToken()).value_or(QString()));
    }

    void crearSuperusuario()
    {
        Ejecucion e;
        SuperConsoleScreen *c = abrirConsola(e);
        // Opens the dialog for a new super account.
        pulsar(hijo<QWidget>(c, QStringLiteral("nuevoSuperusuario")));
        QTRY_VERIFY(e.cuerpo<DialogoSuperusuario>());
        DialogoSuperusuario *dlg = e.cuerpo<DialogoSuperusuario>();
        QCOMPARE(e.modal()->titulo(), QStringLiteral("Nuevo superusuario"));
        escribir(dlg->campoUsuario(), QStringLiteral("soporte"));
        pulsar(dlg->botonGuardar());
        // A user name without a password is refused on the dialog before anything is sent.
        QCOMPARE(dlg->error(), QStringLiteral("Usuario y contraseña son obligatorios"));
        escribir(dlg->campoNombre(), QStringLiteral("Soporte Técnico"));
        // "corta" reaches the server, whose refusal replaces the dialog's own message.
        escribir(dlg->campoPassword(), QStringLiteral("corta"));
        pulsar(dlg->botonGuardar());
        // The server's refusal shows under the fields; the dialog keeps what was typed.
        QTRY_VERIFY(!dlg->error().isEmpty() && dlg->error() != QStringLiteral("Usuario y contraseña son obligatorios"));
        QCOMPARE(dlg->campoUsuario()->text(), QStringLiteral("soporte"));
        captura(e.app.get(), QStringLiteral("superadmin_nuevo_rechazado.png"));
        escribir(dlg->campoPassword(), QStringLiteral("soporte-segura-9"));
        {
            // Its answer is lost: the dialog stays with the connection's error, and "Crear" again
            // carries the same key, so the server answers with the account it made (one @soporte).
            const QString rechazo = dlg->error();
            // The answer to the next request on the accounts path is lost on its way back, while
            // the server still handles the request.
            RespuestaPerdida perdida(srv_->url(), "/api/superadmin/superusuarios");
            pulsar(dlg->botonGuardar());
            // The dialog now shows a connection error that differs from the earlier refusal and
            // stays open.
            QTRY_VERIFY(perdida.perdida() && !dlg->error().isEmpty() && dlg->error() != rechazo);
            QVERIFY(e.cuerpo<DialogoSuperusuario>() == dlg);
            pulsar(dlg->botonGuardar());
            // The second press succeeds and closes the modal.
            QTRY_VERIFY_WITH_TIMEOUT(!e.modal(), 10000);
            QVERIFY2(perdida.mismaClave(), qPrintable(perdida.detalle()));
        }
        // Exactly two chips, root then soporte, so the retry did not create a second account.
        QTRY_COMPARE(textosChips(c), (QStringList{QStringLiteral("@root"), QStringLiteral("@soporte")}));
        captura(e.app.get(), QStringLiteral("superadmin_superusuario_creado.png"));
        // The new account signs in straight against the server.
        const RespuestaHttp r = http_->post(QStringLiteral("/auth/superlogin"), {{"username", "soporte"}, {"password", "soporte-segura-9"}});
        QCOMPARE(r.status, 200);

        // Editing it with an empty password keeps the password.
        pulsar(c->chipsSuperusuarios().at(1));
        QTRY_VERIFY(e.cuerpo<DialogoSuperusuario>());
        dlg = e.cuerpo<DialogoSuperusuario>();
        QCOMPARE(e.modal()->titulo(), QStringLiteral("Editar superusuario"));
        QCOMPARE(dlg->campoNombre()->text(), QStringLiteral("Soporte Técnico"));
        // Only the name changes; the password field stays empty.
        escribir(dlg->campoNombre(), QStringLiteral("Mesa de ayuda"));
        pulsar(dlg->botonGuardar());
        QTRY_VERIFY_WITH_TIMEOUT(!e.modal(), 10000);
        // After the edit the old password still signs in.
        QCOMPARE(http_->post(QStringLiteral("/auth/superlogin"), {{"username", "soporte"}, {"password", "soporte-segura-9"}}).status, 200);

        // The keyword dialog checks for an empty text before sending.
        pulsar(c->chipClave());
        QTRY_VERIFY(e.cuerpo<DialogoClaveAcceso>());
        pulsar(e.cuerpo<DialogoClaveAcceso>()->botonGuardar());
        QCOMPARE(e.cuerpo<DialogoClaveAcceso>()->error(), QStringLiteral("La palabra clave es obligatoria"));
    }

    void reinicioOlvidaLaSesionDeSuperusuario()
    {
        {
            Ejecucion e;
            abrirConsola(e);
            QVERIFY(TokenService::hasSuperToken());
        }
        // In the same run, a new window goes straight to the console.
        {
            // A second app in the same process finds the held token and opens straight on the
            // console with both businesses.
            Ejecucion e;
            QTRY_VERIFY_WITH_TIMEOUT(e.tope<SuperConsoleScreen>(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(e.superAdmin().state().metricas.has_value(), 10000);
            QCOMPARE(e.tope<SuperConsoleScreen>()->tarjetas().size(), 2);
        }
        // A restart (nothing kept in memory, a fresh scope) starts at the welcome screen.
        TokenService::descartarCache();
        Ejecucion e;
        QTRY_VERIFY_WITH_TIMEOUT(e.tope<PaginaBienvenida>(), 10000);
        // Compared as int because the mode is an enum; a restart opens the plain welcome mode.
        QCOMPARE(int(e.tope<PaginaBienvenida>()->modo()), int(ModoBienvenida::Welcome));
        QVERIFY(!TokenService::hasSuperToken());
        QVERIFY(!e.superAdmin().state().autenticado);
        // Neither a super session nor a business session remains.
        QVERIFY(!e.ambito->auth().haySesion());
    }
};

// QTEST_MAIN builds the application object and runs the private slots in order; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstSuperadmin)
#include "tst_superadmin.moc"
