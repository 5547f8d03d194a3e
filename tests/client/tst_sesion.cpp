// The root window and the session's life: where a run begins, resuming a session kept in the
// keyring, the refresh tick, re-verification on resume, the session-expired handler with its
// notice, sign-out, the text scale and the theme.
#include "apoyo_suite.h"
#include "core/base_datos.h"
#include "servidor_simulado.h"

#include "orvane_app.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "providers/preferencias_provider.h"
#include "providers/sede_provider.h"
#include "screens/espacio_trabajo.h"
#include "screens/panel_inicio.h"
#include "screens/pagina_bienvenida.h"
#include "services/api_client.h"
#include "services/auth_service.h"
#include "services/token_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/constantes.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_modal.h"
#include "widgets/pagina_arranque.h"

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QTest>

namespace {
// A run of the program: a fresh scope and its root window.
struct Ejecucion {
    // The scope is built before the app because the app's constructor takes a reference to it.
    std::unique_ptr<AmbitoRaiz> ambito = std::make_unique<AmbitoRaiz>();
    std::unique_ptr<OrvaneApp> app = std::make_unique<OrvaneApp>(*ambito);

    // Tears down the app before the scope it references, the same order reverse declaration would
    // give, made explicit here.
    ~Ejecucion()
    {
        app.reset();
        ambito.reset();
    }
    // The navigator's current page; inicio and tablero cast it and yield null while another page
    // type is on top, which lets tests wait on them with QTRY_VERIFY.
    QWidget *tope() const { return app->navegador().actual(); }
    PaginaBienvenida *inicio() const { return qobject_cast<PaginaBienvenida *>(tope()); }
    EspacioTrabajo *tablero() const { return qobject_cast<EspacioTrabajo *>(tope()); }
};

// Signs the business's owner in on run `e` through the service and puts the dashboard up.
bool entrarAlTablero(Ejecucion &e, const NegocioPrueba &negocio)
{
    // Waits for the welcome page so the sign-in never runs while the splash is still up; a timeout
    // returns false and the caller's QVERIFY fails.
    if (!QTest::qWaitFor([&] { return e.inicio() != nullptr; }))
        return false;
    // Signs in against whatever server address was last set with fijarDireccionServidor; a failed
    // login returns false before any session state is touched.
    const ResultadoServicio r = esperar(AuthService::login(negocio.username, negocio.password));
    if (!r.exito())
        return false;
    // The session comes from the login response, then the whole stack is replaced by the
    // workspace, so the depth is 1 rather than the welcome page plus the dashboard.
    e.ambito->auth().setUsuario(UsuarioSesion::fromJson(r.data()));
    e.app->navegador().reemplazarTodo(new EspacioTrabajo(*e.ambito));
    return true;
}

// The "Tu sesión terminó" dialogs open (shown and not closing) in any window.
QList<AppModal *> avisosVisibles()
{
    // The title match keeps unrelated dialogs out, and skipping modals that are closing keeps a
    // notice that is fading out from being counted.
    QList<AppModal *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        for (AppModal *m : w->findChildren<AppModal *>()) {
            if (m->titulo() == QStringLiteral("Tu sesión terminó") && !m->isHidden() && !m->cerrando())
                out.append(m);
        }
    }
    return out;
}

// findChildren searches recursively, so buttons nested in the modal's layout are found too.
QList<AppButton *> botonesDe(AppModal *m)
{
    return m->findChildren<AppButton *>();
}

void cerrarAvisos()
{
    // Each notice is closed with an empty QVariant, the same result that counts as dismissed in
    // the dialog test.
    for (AppModal *m : avisosVisibles())
        m->cerrarCon({});
    // Runs pending deleteLater calls now, so the closed notices are destroyed before the next test
    // starts counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A hand-built session with only the VENTAS section and no per-action permissions; impersonado
// sets es_impersonado, the flag that changes revalidation and sign-out behaviour below.
UsuarioSesion usuarioDePrueba(bool impersonado = false)
{
    return UsuarioSesion::fromJson({{"id_usuario", 9},
                                    {"id_negocio", 4},
                                    {"username", "caja1"},
                                    {"nombre_completo", "Pedro Gil"},
                                    {"genero", "masculino"},
                                    {"es_impersonado", impersonado},
                                    {"permisos", QJsonObject{{"secciones", QJsonArray{"VENTAS"}}, {"permisos", QJsonObject{}}}}});
}

// Moves caja and sede away from their initial state, so datosDeSesionIniciales can show that a
// session ending resets them.
void ensuciarDatosDeSesion(AmbitoRaiz &a)
{
    CajaState c;
    c.caja = QJsonObject{{"id_caja", 3}};
    a.caja().setState(c);
    SedeState s;
    s.sedes = {QJsonObject{{"id_sede", 1}, {"nombre", "Centro"}, {"activo", true}}};
    s.multisede = true;
    s.cargado = true;
    a.sede().setState(s);
}

// Awaits the dialog's result and stores it; the caller drops the returned task, so the optional
// stays empty until the dialog resolves, and the test polls it with has_value.
QCoro::Task<> guardar(QCoro::Task<QVariant> t, std::optional<QVariant> *destino)
{
    *destino = co_await std::move(t);
}

// Every dialog open (shown and not closing) in any window.
QList<AppModal *> dialogosAbiertos()
{
    // The same scan as avisosVisibles without the title filter, so dialogs opened by the test
    // itself are counted too.
    QList<AppModal *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        for (AppModal *m : w->findChildren<AppModal *>()) {
            if (!m->isHidden() && !m->cerrando())
                out.append(m);
        }
    }
    return out;
}

bool datosDeSesionIniciales(AmbitoRaiz &a)
{
    // True only when every field ensuciarDatosDeSesion sets is back to empty, false or unset, with
    // caja also not loading.
    return !a.caja().state().caja && !a.caja().state().isLoading && a.sede().state().sedes.isEmpty()
        && !a.sede().state().cargado && !a.sede().state().multisede;
}
}

// Tests run on SuitePantallas, which supplies iniciar, terminar, the shared server srv_, the HTTP
// helper http_ and captura.
class TstSesion : public SuitePantallas {
    Q_OBJECT

    std::optional<QString> guardado(const QString &clave) { return esperar(TokenService::leerAlmacen(clave)); }

private slots:
    void initTestCase()
    {
        // If suite setup fails, fallo_ supplies the failure message.
        QVERIFY2(iniciar(QStringLiteral("sesion")), qPrintable(fallo_));
        // The program's own motion: the notices' entry animations are part of what is checked.
        AppMotion::fijarReduccion(std::nullopt);
    }

    void init()
    {
        // Every test starts with no stored preferences, no stored tokens and an empty token cache,
        // so anything found at startup was put there by the test itself.
        QSettings().clear();
        esperar(TokenService::deleteToken());
        TokenService::descartarCache();
    }

    void cleanup()
    {
        // Leaves no "session over" notice behind for the next test's count.
        cerrarAvisos();
    }

    void cleanupTestCase() { terminar(); }

    void sinSesionVaALaBienvenida()
    {
        // A local mock server, so the request count can be checked exactly.
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        Ejecucion e;
        QCOMPARE(e.app->windowTitle(), QStringLiteral("Orvane VEL"));
        // The locale is checked after the app is constructed, so setting es_CO is part of the
        // app's startup.
        QCOMPARE(QLocale().name(), QStringLiteral("es_CO"));
        QVERIFY(qobject_cast<QWidget *>(e.tope()));
        QCOMPARE(e.tope()->objectName(), QStringLiteral("splashRouter"));
        // The brand mark with the kit's delayed loader under it.
        auto *splash = qobject_cast<PaginaArranque *>(e.tope());
        QVERIFY(splash && splash->cargador());
        // The loader is 24×24 and is a direct child of the splash page.
        QCOMPARE(splash->cargador()->size(), QSize(24, 24));
        QCOMPARE(splash->cargador()->parentWidget(), splash);
        // Captured before show(), while the splash is still the top page.
        captura(&*e.app, QStringLiteral("sesion_splash.png"));
        e.app->show();
        // The welcome page replaces the splash only after the window is shown, so it is awaited
        // rather than checked at once.
        QTRY_VERIFY(e.inicio());
        QCOMPARE(int(e.inicio()->modo()), int(ModoBienvenida::Welcome));
        // Depth 1 means the splash was replaced rather than pushed under the welcome page.
        QCOMPARE(e.app->navegador().profundidad(), 1);
        QCOMPARE(e.inicio()->findChild<QLabel *>(QStringLiteral("titulo"))->text(), QStringLiteral("Bienvenido"));
        // Without a stored token nothing is asked.
        QCOMPARE(srv.peticiones().size(), 0);
        captura(&*e.app, QStringLiteral("sesion_bienvenida.png"));
    }

    void reanudaLaSesionGuardadaAlReiniciar()
    {
        // Registers a real business through the shared server, so the login and the later
        // resumption go through the real auth endpoints.
        const NegocioPrueba negocio = registrarNegocio(*http_, QStringLiteral("reinicio"));
        QVERIFY(negocio.idNegocio > 0);
        constantes::fijarDireccionServidor(srv_->url());
        {
            // First run: sign in through the service.
            Ejecucion primera;
            // The first run is scoped, so its app and scope are destroyed before the second run;
            // only the stored tokens survive.
            QTRY_VERIFY(primera.inicio());
            const ResultadoServicio r = esperar(AuthService::login(negocio.username, negocio.password));
            QVERIFY2(r.exito(), qPrintable(r.texto()));
            primera.ambito->auth().setUsuario(UsuarioSesion::fromJson(r.data()));
        }
        // A new run knows nothing but what the keyring holds.
        TokenService::descartarCache();
        // Baseline of keyring reads, so the check below proves the second run read from the store
        // and not from the cache just discarded.
        const int lecturas = TokenService::lecturasAlmacen();
        Ejecucion segunda;
        // Right after construction there is no session yet, because resuming from the keyring is
        // asynchronous.
        QVERIFY(!segunda.ambito->auth().haySesion());
        segunda.app->show();
        // The longer timeout covers the real token verification done during startup.
        QTRY_VERIFY_WITH_TIMEOUT(segunda.tablero(), 15000);
        QVERIFY(TokenService::lecturasAlmacen() > lecturas);
        QVERIFY(segunda.ambito->auth().haySesion());
        QCOMPARE(segunda.ambito->auth().usuario()->username(), negocio.username);
        QCOMPARE(segunda.ambito->auth().idNegocio(), std::optional<qint64>(negocio.idNegocio));
        QVERIFY(segunda.tablero()->findChild<PanelInicio *>());
        // The dashboard replaced everything, so the stack holds one page.
        QCOMPARE(segunda.app->navegador().profundidad(), 1);
        captura(&*segunda.app, QStringLiteral("sesion_reanudada.png"));
    }

    void arranque_data()
    {
        // Each row sets the status returned for every request except the refresh call, which
        // always gets 401.
        QTest::addColumn<int>("verificacion");
        QTest::addColumn<bool>("conservaTokens");
        // The access token is rejected and the refresh is refused too, so startup must delete both
        // tokens.
        QTest::newRow("rejected token and refresh") << 401 << false;
        // A server error is not a rejection, so the tokens stay stored and only the sign-in is
        // skipped.
        QTest::newRow("server error") << 500 << true;
    }

    void arranque()
    {
        QFETCH(int, verificacion);
        QFETCH(bool, conservaTokens);
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        srv.responder([&](const PeticionSimulada &p) {
            // Paths other than /auth/refresh get the row's status, so the verify call sees 401 or
            // 500 and the refresh always fails.
            return ServidorSimulado::json(p.ruta == "/auth/refresh" ? 401 : verificacion, "{}");
        });
        // Both tokens are stored before the run, so startup finds something to verify.
        esperar(TokenService::saveToken(QStringLiteral("a")));
        esperar(TokenService::saveRefreshToken(QStringLiteral("r")));
        Ejecucion e;
        QTRY_VERIFY(e.inicio());
        QCOMPARE(int(e.inicio()->modo()), int(ModoBienvenida::Welcome));
        QVERIFY(!e.ambito->auth().haySesion());
        // Whether the tokens are still in the keyring depends on the row: gone after 401, kept
        // after 500.
        QCOMPARE(guardado(TokenService::kClaveAcceso).has_value(), conservaTokens);
        QCOMPARE(guardado(TokenService::kClaveRefresco).has_value(), conservaTokens);
        // No session was held: no notice.
        QTest::qWait(50);
        QVERIFY(avisosVisibles().isEmpty());
    }

    void sesionRevocadaEnElServidor()
    {
        const NegocioPrueba negocio = registrarNegocio(*http_, QStringLiteral("revocada"));
        QVERIFY(negocio.idNegocio > 0);
        constantes::fijarDireccionServidor(srv_->url());
        Ejecucion e;
        QVERIFY(entrarAlTablero(e, negocio));
        ensuciarDatosDeSesion(*e.ambito);
        // The account is signed out everywhere on the server.
        srv_->db().ejecutar(QStringLiteral("UPDATE tokens SET revocado = 1 WHERE id_usuario = :u"), {{":u", negocio.idUsuario}});
        // Any authorised request now gets 401, which is what triggers the session-expired
        // handling.
        const RespuestaApi respuesta = esperar(ApiClient::get(QStringLiteral("/api/sedes/%1").arg(negocio.idNegocio)));
        QCOMPARE(respuesta.status, 401);
        // The notice appears asynchronously after the 401, so the count is polled.
        QTRY_COMPARE(avisosVisibles().size(), 1);
        QVERIFY(!e.ambito->auth().haySesion());
        // Ending the session resets caja and sede and deletes both stored tokens.
        QVERIFY(datosDeSesionIniciales(*e.ambito));
        QCOMPARE(guardado(TokenService::kClaveAcceso), std::optional<QString>());
        QCOMPARE(guardado(TokenService::kClaveRefresco), std::optional<QString>());
        // The user is sent back to the sign-in form at depth 1, not to the welcome mode.
        QCOMPARE(e.app->navegador().profundidad(), 1);
        QVERIFY(e.inicio());
        QCOMPARE(int(e.inicio()->modo()), int(ModoBienvenida::Login));
        AppModal *aviso = avisosVisibles().first();
        QCOMPARE(aviso->titulo(), QStringLiteral("Tu sesión terminó"));
        auto *texto = aviso->findChild<QLabel *>(QStringLiteral("textoAviso"));
        QVERIFY(texto);
        QCOMPARE(texto->text(), QStringLiteral("El servidor ya no reconoce esta sesión (por ejemplo, la cuenta se desactivó o "
                                               "pasaron más de 30 días sin abrir la aplicación). Vuelve a iniciar sesión para "
                                               "seguir trabajando."));
        // The notice has exactly one button, the primary "Entendido".
        QCOMPARE(botonesDe(aviso).size(), 1);
        AppButton *entendido = botonesDe(aviso).first();
        QCOMPARE(entendido->text(), QStringLiteral("Entendido"));
        QCOMPARE(int(entendido->variante()), int(AppButton::Variante::primary));
        e.app->show();
        // The entry animation's graphics effect is removed when it ends; with motion left
        // unreduced in initTestCase this takes real time.
        QTRY_VERIFY(!aviso->graphicsEffect());  // entry animation over
        captura(&*e.app, QStringLiteral("sesion_terminada.png"));
        QTest::mouseClick(entendido, Qt::LeftButton);
        QTRY_VERIFY(avisosVisibles().isEmpty());
        // Closing the notice leaves the sign-in screen as it was.
        QCOMPARE(e.app->navegador().profundidad(), 1);
        QCOMPARE(int(e.inicio()->modo()), int(ModoBienvenida::Login));
    }

    void dialogoAbiertoSeCierraAlTerminarLaSesion()
    {
        const NegocioPrueba negocio = registrarNegocio(*http_, QStringLiteral("dialogo"));
        QVERIFY(negocio.idNegocio > 0);
        constantes::fijarDireccionServidor(srv_->url());
        Ejecucion e;
        QVERIFY(entrarAlTablero(e, negocio));
        QTRY_VERIFY(e.tablero());
        e.app->show();
        // An editor left open on the dashboard, one over the other, when the session ends.
        std::optional<QVariant> editor, confirmacion;
        // Two stacked dialogs are opened on the dashboard, and guardar records how each one ends.
        guardar(AppModal::show(e.tablero(), QStringLiteral("Nuevo cliente"), new QLabel(QStringLiteral("Datos"))), &editor);
        guardar(AppModal::show(e.tablero(), QStringLiteral("Descartar cambios"), new QLabel(QStringLiteral("¿Seguro?"))),
                &confirmacion);
        QCOMPARE(dialogosAbiertos().size(), 2);
        // Same revocation as above, so the next request's 401 ends the session while both dialogs
        // are open.
        srv_->db().ejecutar(QStringLiteral("UPDATE tokens SET revocado = 1 WHERE id_usuario = :u"), {{":u", negocio.idUsuario}});
        QCOMPARE(esperar(ApiClient::get(QStringLiteral("/api/sedes/%1").arg(negocio.idNegocio))).status, 401);
        QTRY_COMPARE(avisosVisibles().size(), 1);
        // Both closed as dismissed; over the sign-in screen only the notice is left.
        QTRY_VERIFY(editor.has_value() && confirmacion.has_value());
        QVERIFY(!editor->isValid());
        QVERIFY(!confirmacion->isValid());
        // Only the notice is left open, and it belongs to the sign-in screen.
        QCOMPARE(dialogosAbiertos().size(), 1);
        QCOMPARE(dialogosAbiertos().first()->titulo(), QStringLiteral("Tu sesión terminó"));
        QVERIFY(e.inicio());
        QCOMPARE(int(e.inicio()->modo()), int(ModoBienvenida::Login));
        QTRY_VERIFY(!avisosVisibles().first()->graphicsEffect());
        captura(&*e.app, QStringLiteral("sesion_terminada_con_dialogo.png"));
    }

    void refrescoRechazadoTerminaLaSesionUnaVez_data()
    {
        // 401 and 422 from the refresh endpoint must both count as a refused refresh.
        QTest::addColumn<int>("status");
        QTest::newRow("401") << 401;
        QTest::newRow("422") << 422;
    }

    void refrescoRechazadoTerminaLaSesionUnaVez()
    {
        QFETCH(int, status);
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        // Every API path gets 401, so each request tries to refresh, and the refresh gets the
        // row's status.
        srv.responder([&](const PeticionSimulada &p) { return ServidorSimulado::json(p.ruta == "/auth/refresh" ? status : 401, "{}"); });
        Ejecucion e;
        QTRY_VERIFY(e.inicio());
        // The signed-in state is built by hand: stored tokens, a test user, the workspace and an
        // extra pushed page, so the depth is 2 before the session ends.
        esperar(TokenService::saveToken(QStringLiteral("a")));
        esperar(TokenService::saveRefreshToken(QStringLiteral("r")));
        e.ambito->auth().setUsuario(usuarioDePrueba());
        e.app->navegador().reemplazarTodo(new EspacioTrabajo(*e.ambito));
        e.app->navegador().push(new QWidget);
        ensuciarDatosDeSesion(*e.ambito);
        // A burst of refused requests.
        std::vector<QCoro::Task<RespuestaApi>> tareas;
        // All three requests are started before any is awaited, so their 401s and refresh attempts
        // overlap.
        for (int i = 0; i < 3; ++i)
            tareas.push_back(ApiClient::get(QStringLiteral("/api/x%1").arg(i)));
        for (auto &t : tareas)
            QCOMPARE(esperar(std::move(t)).status, 401);
        // Three overlapping rejections must produce exactly one notice; the count is checked again
        // after 100 ms to catch a late duplicate.
        QTRY_COMPARE(avisosVisibles().size(), 1);
        QTest::qWait(100);
        QCOMPARE(avisosVisibles().size(), 1);
        QVERIFY(!e.ambito->auth().haySesion());
        QVERIFY(datosDeSesionIniciales(*e.ambito));
        QCOMPARE(guardado(TokenService::kClaveAcceso), std::optional<QString>());
        QCOMPARE(guardado(TokenService::kClaveRefresco), std::optional<QString>());
        // The extra pushed page is gone: the stack is reset to the sign-in page alone.
        QCOMPARE(e.app->navegador().profundidad(), 1);
        QCOMPARE(int(e.inicio()->modo()), int(ModoBienvenida::Login));
    }

    void tickDeRenovacion()
    {
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        // Every request answers 200 with a new access token "a2".
        srv.responder([](const PeticionSimulada &) { return ServidorSimulado::json(200, R"({"access_token":"a2"})"); });
        Ejecucion e;
        QTRY_VERIFY(e.inicio());
        esperar(TokenService::saveRefreshToken(QStringLiteral("r")));
        // Signed out: nothing is sent.
        esperar(e.app->renovarSesion());
        QCOMPARE(srv.peticiones().size(), 0);
        e.ambito->auth().setUsuario(usuarioDePrueba());
        // With a user set, one tick sends exactly one refresh and stores the returned access
        // token.
        esperar(e.app->renovarSesion());
        QCOMPARE(srv.contar("POST", "/auth/refresh"), 1);
        QCOMPARE(esperar(TokenService::getToken()), std::optional<QString>(QStringLiteral("a2")));
    }

    void revalidacion_data()
    {
        // Whether the session is an impersonated visit decides if the verified user data replaces
        // the local one.
        QTest::addColumn<bool>("impersonado");
        QTest::newRow("business user: replaced") << false;
        QTest::newRow("super administrator's visit: kept") << true;
    }

    void revalidacion()
    {
        QFETCH(bool, impersonado);
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        srv.responder([](const PeticionSimulada &) {
            // The verify response carries a changed name, so the test can see whether the session
            // adopted it.
            return ServidorSimulado::json(200, R"({"usuario":{"id_usuario":9,"nombre_completo":"Pedro Gil Actualizado"}})");
        });
        Ejecucion e;
        QTRY_VERIFY(e.inicio());
        // The access token lets the verify call be sent.
        esperar(TokenService::saveToken(QStringLiteral("a")));
        e.ambito->auth().setUsuario(usuarioDePrueba(impersonado));
        // The second call comes right after the first, so it must be skipped rather than sending
        // another verify.
        esperar(e.app->revalidarSesion());
        esperar(e.app->revalidarSesion());
        // At most one verification a minute.
        QCOMPARE(srv.contar("GET", "/auth/verify"), 1);
        const QString nombre = e.ambito->auth().usuario()->nombreCompleto();
        // A business user takes the server's name; an impersonated session keeps the one it
        // started with.
        QCOMPARE(nombre, impersonado ? QStringLiteral("Pedro Gil") : QStringLiteral("Pedro Gil Actualizado"));
    }

    void passwordPendienteMarcaLaSesion()
    {
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        // Every request gets 403 with debe_cambiar_password set.
        srv.responder([](const PeticionSimulada &) { return ServidorSimulado::json(403, R"({"debe_cambiar_password":true})"); });
        Ejecucion e;
        QTRY_VERIFY(e.inicio());
        e.ambito->auth().setUsuario(usuarioDePrueba());
        // The caller still receives the 403, while the session user is marked as needing a new
        // password.
        QCOMPARE(esperar(ApiClient::get(QStringLiteral("/api/x"))).status, 403);
        QVERIFY(e.ambito->auth().usuario()->debeCambiarPassword());
    }

    void cerrarSesionReiniciaCajaYSede()
    {
        // Sign-out is run on a bare scope with no app window, so it works without any screens.
        AmbitoRaiz ambito;
        esperar(TokenService::saveToken(QStringLiteral("a")));
        esperar(TokenService::saveRefreshToken(QStringLiteral("r")));
        // The super token is stored synchronously, not through a coroutine like the other two
        // tokens.
        TokenService::saveSuperToken(QStringLiteral("s"));
        ambito.auth().setUsuario(usuarioDePrueba(true));
        ensuciarDatosDeSesion(ambito);
        // Signing out an impersonated session must also drop the super token, along with both
        // stored tokens and the caja and sede data.
        esperar(ambito.cerrarSesion());
        QVERIFY(!ambito.auth().haySesion());
        QVERIFY(datosDeSesionIniciales(ambito));
        QVERIFY(!TokenService::hasSuperToken());
        QCOMPARE(guardado(TokenService::kClaveAcceso), std::optional<QString>());
        QCOMPARE(guardado(TokenService::kClaveRefresco), std::optional<QString>());
    }

    void escalaDeTexto_data()
    {
        QTest::addColumn<double>("sistema");
        QTest::addColumn<double>("preferencia");
        QTest::addColumn<double>("aplicada");
        // The expected values match the product of system and preference kept between 0.8 and 1.3:
        // 1.5 × 1.0 gives 1.3, 0.7 × 1.0 gives 0.8, and 1.2 × 1.15 = 1.38 gives 1.3.
        QTest::newRow("system 1.5") << 1.5 << 1.0 << 1.3;
        QTest::newRow("system 0.7") << 0.7 << 1.0 << 0.8;
        QTest::newRow("preference 1.2") << 1.0 << 1.2 << 1.2;
        QTest::newRow("small preference") << 1.0 << 0.9 << 0.9;
        QTest::newRow("both large") << 1.2 << 1.15 << 1.3;
    }

    void escalaDeTexto()
    {
        QFETCH(double, sistema);
        QFETCH(double, preferencia);
        QFETCH(double, aplicada);
        // QCOMPARE on doubles uses a fuzzy comparison, so products such as 1.2 × 1.0 compare equal
        // to the expected value.
        QCOMPARE(OrvaneApp::resolverEscalaTexto(sistema, preferencia), aplicada);
    }

    // The window opens inside the screen's available area, centred; 1280×800 where it fits.
    void geometriaInicial_data()
    {
        QTest::addColumn<QRect>("disponible");
        QTest::addColumn<QRect>("ventana");
        // Centred in the available area: (1920−1280)/2 = 320 and (1040−800)/2 = 120. At 1366×728
        // the height shrinks to 728 and x = (1366−1280)/2 = 43. At 1232×720 the whole area is
        // used. On the second screen the offset 1920 is kept: 1920 + 160 = 2080.
        QTest::newRow("1920x1080 with a task bar") << QRect(0, 0, 1920, 1040) << QRect(320, 120, 1280, 800);
        QTest::newRow("1366x768") << QRect(0, 0, 1366, 728) << QRect(43, 0, 1280, 728);
        QTest::newRow("1280x720, bar on the left") << QRect(48, 0, 1232, 720) << QRect(48, 0, 1232, 720);
        QTest::newRow("second screen to the right") << QRect(1920, 0, 1600, 900) << QRect(2080, 50, 1280, 800);
        // Without screen geometry the default size is placed at the origin.
        QTest::newRow("no screen geometry") << QRect() << QRect(0, 0, 1280, 800);
    }
    void geometriaInicial()
    {
        QFETCH(QRect, disponible);
        QFETCH(QRect, ventana);
        const QRect r = OrvaneApp::geometriaInicial(disponible);
        QCOMPARE(r.size(), ventana.size());
        // Containment is checked only when a screen area exists; an invalid rectangle contains
        // nothing.
        QVERIFY(!disponible.isValid() || disponible.contains(r));
        QCOMPARE(r, ventana);
    }

    void escalaAplicadaALaFuente()
    {
        // The app changes the process-wide font, so the original is saved and restored after the
        // run.
        const QFont original = QApplication::font();
        {
            Ejecucion e;
            // Preferences were cleared in init, so the scale starts at 1.
            QCOMPARE(e.app->escalaTexto(), 1.0);
            // The theme's text font, at scale 1.
            const QFont base = QApplication::font();
            QCOMPARE(base.family(), QStringLiteral("Inter"));
            // Changing the preference applies at once, and the app, the static accessor and the
            // theme all report the same value.
            e.ambito->preferencias().setEscalaFuente(1.15);
            QCOMPARE(e.app->escalaTexto(), 1.15);
            QCOMPARE(OrvaneApp::escalaTextoVigente(), 1.15);
            QCOMPARE(AppTheme::escalaTexto(), 1.15);
            QCOMPARE(QApplication::font().pointSizeF(), base.pointSizeF() * 1.15);
            e.ambito->preferencias().setEscalaFuente(0.5);
            // A preference of 0.5 is raised to 0.8, the lower bound seen in the scale rows.
            QCOMPARE(QApplication::font().pointSizeF(), base.pointSizeF() * 0.8);
            // Resets the preference before the run is destroyed.
            e.ambito->preferencias().setEscalaFuente(1.0);
        }
        QApplication::setFont(original);
    }

    void temaSegunPreferencia_data()
    {
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("plataformaOscura");
        QTest::addColumn<bool>("oscuro");
        // An explicit light or dark mode wins over the platform; Sistema follows the platform.
        QTest::newRow("light, dark platform") << int(TemaModo::Claro) << true << false;
        QTest::newRow("dark, light platform") << int(TemaModo::Oscuro) << false << true;
        QTest::newRow("system, light platform") << int(TemaModo::Sistema) << false << false;
        QTest::newRow("system, dark platform") << int(TemaModo::Sistema) << true << true;
    }

    void temaSegunPreferencia()
    {
        QFETCH(int, modo);
        QFETCH(bool, plataformaOscura);
        QFETCH(bool, oscuro);
        QCOMPARE(OrvaneApp::resolverTemaOscuro(TemaModo(modo), plataformaOscura), oscuro);
    }

    void brilloDeLaPaletaDeLaPlataforma_data()
    {
        // The rows expect a light Window colour (white, 0xEF grey) to be read as light, and a dark
        // one (0x2B grey, black) as dark.
        QTest::addColumn<QColor>("ventana");
        QTest::addColumn<bool>("oscura");
        QTest::newRow("white") << QColor(Qt::white) << false;
        QTest::newRow("light grey") << QColor(0xEF, 0xEF, 0xEF) << false;
        QTest::newRow("dark grey") << QColor(0x2B, 0x2B, 0x2B) << true;
        QTest::newRow("black") << QColor(Qt::black) << true;
    }

    void brilloDeLaPaletaDeLaPlataforma()
    {
        QFETCH(QColor, ventana);
        QFETCH(bool, oscura);
        // A default palette with only Window overridden, so the verdict rests on that colour.
        QPalette p;
        p.setColor(QPalette::Window, ventana);
        QCOMPARE(OrvaneApp::paletaOscura(p), oscura);
    }

    void cambioDeTemaSinReconstruirLaPila()
    {
        ServidorSimulado srv;
        constantes::fijarDireccionServidor(srv.url());
        Ejecucion e;
        e.app->show();
        QTRY_VERIFY(e.inicio());
        // The platform here is light: "Sistema" starts light.
        QVERIFY(!OrvaneApp::plataformaOscura());
        QVERIFY(!AppTheme::oscuro());
        QCOMPARE(QApplication::palette().color(QPalette::Window), OrvaneColors::light().bg);
        // Pointers to the page and its title are kept to prove the theme switch reuses the same
        // widgets instead of rebuilding them.
        QWidget *pagina = e.tope();
        auto *titulo = e.inicio()->findChild<QLabel *>(QStringLiteral("titulo"));
        QVERIFY(titulo);

        // Switching to dark updates the theme flag, the colour set and the application palette
        // together.
        e.ambito->preferencias().setTemaModo(TemaModo::Oscuro);
        QVERIFY(AppTheme::oscuro());
        QVERIFY(OrvaneColors::c().oscuro);
        QCOMPARE(QApplication::palette().color(QPalette::Window), OrvaneColors::dark().bg);
        // The switch fades over the window; the pages underneath are the same ones.
        QVERIFY(e.app->findChild<QLabel *>(QStringLiteral("fundidoTema")));
        QCOMPARE(e.tope(), pagina);
        QCOMPARE(e.app->navegador().profundidad(), 1);
        QCOMPARE(e.inicio()->findChild<QLabel *>(QStringLiteral("titulo")), titulo);
        // The fade removes its label when it ends; the capture waits for that so the screenshot
        // shows the settled dark theme.
        QTRY_VERIFY(!e.app->findChild<QLabel *>(QStringLiteral("fundidoTema")));
        captura(&*e.app, QStringLiteral("sesion_tema_oscuro.png"));

        // Compact tables change the theme while it stays dark, so no fade is created.
        e.ambito->preferencias().setTablasCompactas(true);
        QVERIFY(AppTheme::tablasCompactas());
        QVERIFY(AppTheme::oscuro());
        // Same brightness: nothing to fade.
        QVERIFY(!e.app->findChild<QLabel *>(QStringLiteral("fundidoTema")));

        // Back to Sistema on a light platform gives light again, and the stack and page are still
        // the ones from the start.
        e.ambito->preferencias().setTemaModo(TemaModo::Sistema);
        QVERIFY(!AppTheme::oscuro());
        QCOMPARE(QApplication::palette().color(QPalette::Window), OrvaneColors::light().bg);
        e.ambito->preferencias().setTablasCompactas(false);
        QVERIFY(!AppTheme::tablasCompactas());
        QCOMPARE(e.tope(), pagina);
        QCOMPARE(e.app->navegador().profundidad(), 1);
    }
};

// QTEST_MAIN creates the QApplication and runs initTestCase, then each test with init and cleanup
// around it, with each _data function feeding its rows, then cleanupTestCase.
QTEST_MAIN(TstSesion)
#include "tst_sesion.moc"
