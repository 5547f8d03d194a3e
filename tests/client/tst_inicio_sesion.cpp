// The start page and the road into the program, driven with real clicks and typing against the
// real server: welcome, sign-in (keyword door, validation, server refusals, greeting), the forced
// password change, sign-out, the end of a session the server no longer accepts, the password
// help and the legal links, and the branding side.
#include "apoyo_suite.h"

#include "core/base_datos.h"
#include "orvane_app.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/sede_provider.h"
#include "screens/cambiar_password_obligatorio_screen.h"
#include "screens/espacio_trabajo.h"
#include "screens/pagina_bienvenida.h"
#include "screens/super_login_screen.h"
#include "services/token_service.h"
#include "utils/constantes.h"
#include "widgets/app_shell.h"
#include "widgets/branding_panel.h"
#include "widgets/login_form.h"
#include "widgets/registro_form.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/dialogos/documento_legal_modal.h"
#include "widgets/texto_enlaces.h"

#include <QLabel>
#include <QTimer>

namespace {
// A run of the program against a server: a fresh scope and the root window, shown.
struct Ejecucion {
    // The scope is declared before the window, so it exists by the time the constructor body
    // builds the window from it.
    std::unique_ptr<AmbitoRaiz> ambito = std::make_unique<AmbitoRaiz>();
    std::unique_ptr<OrvaneApp> app;

    // The default 1280x800 gives the wide layout. anchoDeVentana passes narrower sizes to reach
    // the one-pane layout.
    explicit Ejecucion(QSize tam = {1280, 800})
    {
        // The window receives the scope by reference, which is why ambito must be created first
        // and must outlive app.
        app = std::make_unique<OrvaneApp>(*ambito);
        app->resize(tam);
        app->show();
    }
    ~Ejecucion()
    {
        // Teardown runs in reverse of construction. Session notices are closed while the window
        // still exists, then the window goes, and the scope it was built from goes last.
        cerrarAvisosSesion(app.get());
        app.reset();
        ambito.reset();
    }
    // Each of the three helpers below casts the navigator's top page and returns null when that
    // page is of another kind. QTRY_VERIFY on them therefore waits for a navigation to finish
    // rather than failing at once.
    QWidget *tope() const { return app->navegador().actual(); }
    // Returns null once the board or the superuser screen covers the start page.
    PaginaBienvenida *inicio() const { return qobject_cast<PaginaBienvenida *>(tope()); }
    EspacioTrabajo *tablero() const { return qobject_cast<EspacioTrabajo *>(tope()); }
    // Null both when the start page is not on top and when its sign-in pane is not open.
    LoginForm *login() const { return inicio() ? inicio()->loginForm() : nullptr; }
};

// Opens the sign-in pane from the welcome pane, as a user does.
void abrirIngreso(Ejecucion &e)
{
    // The welcome mode is required first, because the sign-in option button exists only on that
    // pane.
    QTRY_VERIFY(e.inicio());
    QCOMPARE(int(e.inicio()->modo()), int(ModoBienvenida::Welcome));
    // The click only starts the switch, so the next line waits for the form to appear.
    pulsar(hijo<QWidget>(e.inicio(), QStringLiteral("opcionIniciarSesion")));
    QTRY_VERIFY(e.login());
}

// Returns the field's error text only while its error label is visible, so stale text in a hidden
// label reads as no error. The label is used without a null check, so every field passed in must
// own a child named errorCampo.
QString errorDe(AppTextField *campo)
{
    auto *l = campo->findChild<QLabel *>(QStringLiteral("errorCampo"));
    // A hidden label gives an empty QString, which the tests compare against QString() to assert
    // there is no error.
    return l->isVisible() ? l->text() : QString();
}

}

// The server and one test business are set up once for the whole suite. init() clears the stored
// session before each test, so every Ejecucion opens on the welcome pane rather than the board.
class TstInicioSesion : public SuitePantallas {
    Q_OBJECT

    NegocioPrueba negocio_;

    // Reads a token-store entry and blocks until the read completes. An empty optional means
    // nothing is stored under that key, which is how the sign-out tests prove the tokens were
    // removed.
    std::optional<QString> guardado(const QString &clave) { return esperar(TokenService::leerAlmacen(clave)); }

private slots:
    // fallo_ carries the reason the server could not start, shown in the failure message.
    void initTestCase()
    {
        // Every sign-in asks for the keyword first.
        QVERIFY2(iniciar(QStringLiteral("inicio_sesion"), configuracionIngresosRepetidos()), qPrintable(fallo_));
        // Every test signs in with this one business's credentials. The temporary users below are
        // also created under it.
        negocio_ = registrarNegocio(*http_, QStringLiteral("inicio"));
        QVERIFY(negocio_.idNegocio > 0);
    }

    // Runs before each test.
    void init()
    {
        // The token is deleted and the in-memory cache dropped. Without both, a session from the
        // previous test would carry over and the window would open on the board.
        esperar(TokenService::deleteToken());
        TokenService::descartarCache();
    }

    void cleanupTestCase() { terminar(); }

    // Walks welcome → registration → welcome → sign-in → welcome → sign-in → registration. It
    // checks that the right pane widens only for registration and that registration swaps the
    // branding panel for its own.
    void bienvenidaYSusPaneles()
    {
        Ejecucion e;
        QTRY_VERIFY(e.inicio());
        PaginaBienvenida *h = e.inicio();
        QCOMPARE(int(h->modo()), int(ModoBienvenida::Welcome));
        // The default 1280-wide window must give the two-sided layout.
        QVERIFY(h->amplio());
        QVERIFY(h->brandingPanel());
        QCOMPARE(h->panelDerecho()->width(), PaginaBienvenida::kAnchoPanel);
        QCOMPARE(hijo<QLabel>(h, QStringLiteral("titulo"))->text(), QStringLiteral("Bienvenido"));
        QCOMPARE(hijo<QLabel>(h, QStringLiteral("subtitulo"))->text(), QStringLiteral("¿Qué deseas hacer hoy?"));
        // On a wide window the brand header of the welcome pane stays hidden.
        QVERIFY(!hijo<QWidget>(h, QStringLiteral("cabeceraMarca"))->isVisible());
        captura(e.app.get(), QStringLiteral("inicio_bienvenida_claro.png"));

        pulsar(hijo<QWidget>(h, QStringLiteral("opcionUnirse")));
        QTRY_VERIFY(h->registroForm());
        QCOMPARE(int(h->modo()), int(ModoBienvenida::Registro));
        // Registration uses a different right-pane width from both welcome and sign-in, checked
        // before and after.
        QCOMPARE(h->panelDerecho()->width(), PaginaBienvenida::kAnchoPanelRegistro);
        QVERIFY(h->registroBranding());
        // The branding panel is removed, not merely hidden, while registration is shown.
        QVERIFY(!h->brandingPanel());
        pulsar(hijo<QWidget>(h, QStringLiteral("volverAlInicio")));
        QTRY_COMPARE(int(h->modo()), int(ModoBienvenida::Welcome));
        QVERIFY(h->brandingPanel());

        pulsar(hijo<QWidget>(h, QStringLiteral("opcionIniciarSesion")));
        QTRY_VERIFY(h->loginForm());
        QCOMPARE(h->panelDerecho()->width(), PaginaBienvenida::kAnchoPanel);
        // The user field takes the focus when the pane opens.
        QTRY_VERIFY(h->loginForm()->campoUsuario()->lineEdit()->hasFocus());
        captura(e.app.get(), QStringLiteral("inicio_ingreso_claro.png"));
        // Leaving the pane drops what was typed.
        escribir(h->loginForm()->campoUsuario(), QStringLiteral("alguien"));
        pulsar(hijo<QWidget>(h, QStringLiteral("loginVolver")));
        QTRY_COMPARE(int(h->modo()), int(ModoBienvenida::Welcome));
        pulsar(hijo<QWidget>(h, QStringLiteral("opcionIniciarSesion")));
        QTRY_VERIFY(h->loginForm());
        QCOMPARE(h->loginForm()->campoUsuario()->text(), QString());
        pulsar(hijo<QWidget>(h, QStringLiteral("loginRegistrar")));
        QTRY_VERIFY(h->registroForm());
        captura(e.app.get(), QStringLiteral("inicio_registro_claro.png"));

        // The same three panes in the dark theme.
        aplicarTema(*qApp, true, false);
        captura(e.app.get(), QStringLiteral("inicio_registro_oscuro.png"));
        // Cancelling registration returns to welcome, the same as volverAlInicio did earlier.
        pulsar(hijo<QWidget>(h, QStringLiteral("registroCancelar")));
        QTRY_COMPARE(int(h->modo()), int(ModoBienvenida::Welcome));
        captura(e.app.get(), QStringLiteral("inicio_bienvenida_oscuro.png"));
        pulsar(hijo<QWidget>(h, QStringLiteral("opcionIniciarSesion")));
        QTRY_VERIFY(h->loginForm());
        captura(e.app.get(), QStringLiteral("inicio_ingreso_oscuro.png"));
        aplicarTema(*qApp, false, false);
    }

    // The two rows sit on either side of the cutoff: 859 pixels gives only the pane and 860 gives
    // both sides.
    void anchoDeVentana_data()
    {
        QTest::addColumn<int>("ancho");
        QTest::addColumn<bool>("amplio");
        QTest::newRow("859: only the pane") << 859 << false;
        QTest::newRow("860: both sides") << 860 << true;
    }

    // Both sides (marca side and branding panel) exist only in the wide layout. The brand header
    // shows only in the narrow one, so each flag is compared against amplio or its inverse.
    void anchoDeVentana()
    {
        QFETCH(int, ancho);
        QFETCH(bool, amplio);
        // Only the width varies between rows; the height is fixed at 760.
        Ejecucion e({ancho, 760});
        QTRY_VERIFY(e.inicio());
        // The page's width follows the window only after layout runs, hence the retrying
        // comparison.
        QTRY_COMPARE(e.inicio()->width(), ancho);
        PaginaBienvenida *h = e.inicio();
        QCOMPARE(h->amplio(), amplio);
        QCOMPARE(bool(h->ladoMarca()), amplio);
        QCOMPARE(bool(h->brandingPanel()), amplio);
        QCOMPARE(hijo<QWidget>(h, QStringLiteral("cabeceraMarca"))->isVisible(), !amplio);
        if (!amplio) {
            // When narrow, the right pane takes the whole width, e.g. 859 pixels.
            QCOMPARE(h->panelDerecho()->width(), ancho);
            captura(e.app.get(), QStringLiteral("inicio_bienvenida_angosta.png"));
        }
    }

    // The carousel is tested alone, without the window.
    void carruselVuelveAlPrimeroTrasTresPasos()
    {
        BrandingPanel panel;
        panel.resize(700, 800);
        panel.show();
        // The timer's interval is 5000 ms.
        QCOMPARE(panel.temporizador()->interval(), 5000);
        QVERIFY(panel.temporizador()->isActive());
        QList<int> vistos;
        for (int i = 0; i < 3; ++i) {
            // Emitting timeout directly stands in for waiting three intervals. Starting from slide
            // 0 the sequence is 1, 2, then back to 0.
            QMetaObject::invokeMethod(panel.temporizador(), "timeout");
            vistos << panel.slideActual();
        }
        QCOMPARE(vistos, (QList<int>{1, 2, 0}));
        // A dash chooses its slide; the rhythm goes on.
        auto *guiones = panel.findChild<QWidget *>(QStringLiteral("guiones"));
        // x = 2*32+12 = 76, which the test expects to fall on the dash for slide 2, at half the
        // strip's height.
        QTest::mouseClick(guiones, Qt::LeftButton, {}, QPoint(2 * 32 + 12, guiones->height() / 2));
        QCOMPARE(panel.slideActual(), 2);
        // The timer stays active after a manual choice, so the automatic rotation continues from
        // the chosen slide.
        QVERIFY(panel.temporizador()->isActive());
    }

    void camposVaciosYClaveConsultada()
    {
        Ejecucion e;
        abrirIngreso(e);
        // The request log starts after the pane is open, so only requests made from here on are
        // counted.
        RegistroPeticiones red;
        LoginForm *f = e.login();
        // Maps a widget's top-left corner into form coordinates. The positions of the title and
        // the button are recorded before the errors appear, then compared after.
        const auto lugar = [f](QWidget *w) { return w->mapTo(f, QPoint(0, 0)); };
        const QPoint titulo = lugar(f->findChild<QLabel *>(QStringLiteral("tituloLogin")));
        const QPoint boton = lugar(f->botonIngresar());
        // Submitting with both fields empty.
        pulsar(f->botonIngresar());
        QTRY_COMPARE(errorDe(f->campoUsuario()), QStringLiteral("Campo requerido"));
        QCOMPARE(errorDe(f->campoPassword()), QStringLiteral("Campo requerido"));
        // The errors take room kept for them: nothing on the form moves.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // The positions are compared only after the loop above has let pending layout events run.
        QCOMPARE(lugar(f->findChild<QLabel *>(QStringLiteral("tituloLogin"))), titulo);
        QCOMPARE(lugar(f->botonIngresar()), boton);
        // The keyword check runs even for the empty form, so the test waits for that attempt to
        // end before counting requests.
        QTRY_VERIFY(!f->intentando());
        // The keyword is asked even with an empty name; the sign-in is not.
        QCOMPARE(red.contar(QStringLiteral("POST /auth/clave-acceso-super")), 1);
        QCOMPARE(red.contar(QStringLiteral("POST /auth/login")), 0);
        // A password of blanks only passes the form's check (and is refused by the server).
        escribir(f->campoUsuario(), negocio_.username);
        escribir(f->campoPassword(), QStringLiteral("   "));
        QTest::keyClick(f->campoPassword()->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(!f->intentando());
        // The blank password raises no field error. The server's refusal arrives only as an error
        // toast.
        QCOMPARE(errorDe(f->campoPassword()), QString());
        QCOMPARE(red.contar(QStringLiteral("POST /auth/login")), 1);
        QVERIFY(hayToast(QStringLiteral("Usuario y contraseña son obligatorios"), OrvaneToast::Variante::error));
    }

    // After a refused password the form stays usable: the busy state and the button's spinner end,
    // and both fields keep what was typed so the user can correct and retry.
    void passwordIncorrectaMuestraElMensajeDelServidor()
    {
        Ejecucion e;
        abrirIngreso(e);
        LoginForm *f = e.login();
        escribir(f->campoUsuario(), negocio_.username);
        escribir(f->campoPassword(), QStringLiteral("no-es-esta"));
        pulsar(f->botonIngresar());
        QTRY_VERIFY(hayToast(QStringLiteral("Usuario o contraseña incorrectos"), OrvaneToast::Variante::error));
        QVERIFY(!f->ocupado());
        QVERIFY(!f->botonIngresar()->isLoading());
        QCOMPARE(f->campoUsuario()->text(), negocio_.username);
        QCOMPARE(f->campoPassword()->text(), QStringLiteral("no-es-esta"));
        QVERIFY(e.inicio());
        // No session is created on refusal.
        QVERIFY(!e.ambito->auth().haySesion());
        captura(e.app.get(), QStringLiteral("inicio_ingreso_rechazado.png"));
    }

    // Return in the user field submits the form, just as the button does.
    void ingresoCorrectoAbreElTablero()
    {
        Ejecucion e;
        abrirIngreso(e);
        LoginForm *f = e.login();
        // The name goes trimmed.
        escribir(f->campoUsuario(), QStringLiteral("  ") + negocio_.username + QStringLiteral(" "));
        escribir(f->campoPassword(), negocio_.password);
        QTest::keyClick(f->campoUsuario()->lineEdit(), Qt::Key_Return);
        // A wait of 10 s instead of the 5 s QTRY default.
        QTRY_VERIFY_WITH_TIMEOUT(e.tablero(), 10000);
        EspacioTrabajo *d = e.tablero();
        // Depth 1 means the board replaced the start page instead of being pushed over it.
        QCOMPARE(e.app->navegador().profundidad(), 1);
        QCOMPARE(d->seccionActual(), QStringLiteral("INICIO"));
        QVERIFY(d->shell());
        // A normal account gets the shell and no forced password change.
        QVERIFY(!d->cambioPassword());
        QCOMPARE(e.ambito->auth().usuario()->username(), negocio_.username);
        // The expected greeting depends on the account data set up by registrarNegocio.
        QTRY_VERIFY(hayToast(QStringLiteral("Bienvenida, Ana"), OrvaneToast::Variante::success));
        // A successful sign-in stores the access token.
        QVERIFY(guardado(TokenService::kClaveAcceso).has_value());
        // The branches load after the shell's first frame.
        QTRY_VERIFY(e.ambito->sede().state().cargado);
        // The test business has exactly one branch.
        QCOMPARE(e.ambito->sede().state().sedes.size(), 1);
    }

    // The keyword is typed with spaces around it and still opens the superuser screen, so the text
    // is trimmed before the keyword check.
    void claveDeAccesoAbreElIngresoDeSuperusuario()
    {
        Ejecucion e;
        abrirIngreso(e);
        RegistroPeticiones red;
        LoginForm *f = e.login();
        escribir(f->campoUsuario(), QStringLiteral(" clave-super "));
        escribir(f->campoPassword(), QStringLiteral("cualquiera"));
        pulsar(f->botonIngresar());
        QTRY_VERIFY(qobject_cast<SuperLoginScreen *>(e.tope()));
        // Pushed over the start page, with the fields emptied; no sign-in was tried.
        QCOMPARE(e.app->navegador().profundidad(), 2);
        QCOMPARE(red.contar(QStringLiteral("POST /auth/login")), 0);
        // Going back pops the superuser screen and reveals the sign-in pane.
        pulsar(hijo<QWidget>(e.tope(), QStringLiteral("superVolver")));
        QTRY_VERIFY(e.login());
        // Both fields come back empty, so the keyword is not left visible on the form.
        QCOMPARE(e.login()->campoUsuario()->text(), QString());
        QCOMPARE(e.login()->campoPassword()->text(), QString());
    }

    void cambioDePasswordObligatorio()
    {
        // The account is created with a temporary password. The checks below show that the final
        // true leads the board to the forced change instead of the shell.
        const NegocioPrueba u = crearUsuarioConRol(*srv_, *http_, negocio_, QStringLiteral("cajero_temporal"),
                                                   QStringLiteral("Cajero"),
                                                   {{QStringLiteral("VENTAS"), QJsonArray{QStringLiteral("ver")}}}, true);
        // A non-empty access token confirms the user was created.
        QVERIFY(!u.access.isEmpty());
        Ejecucion e;
        abrirIngreso(e);
        LoginForm *f = e.login();
        escribir(f->campoUsuario(), u.username);
        escribir(f->campoPassword(), u.password);
        pulsar(f->botonIngresar());
        QTRY_VERIFY_WITH_TIMEOUT(e.tablero(), 10000);
        EspacioTrabajo *d = e.tablero();
        // Only the password change: no shell, no menu, no greeting.
        CambiarPasswordObligatorioScreen *c = d->cambioPassword();
        QVERIFY(c);
        QVERIFY(c->isVisible());
        QVERIFY(!d->shell());
        QVERIFY(!d->findChild<AppShell *>());
        QCOMPARE(hijo<QLabel>(c, QStringLiteral("tituloCambio"))->text(), QStringLiteral("Cambia tu contraseña"));
        // A short fixed wait gives any greeting toast time to appear. A retrying check cannot
        // prove that something is absent.
        QTest::qWait(20);
        QVERIFY(!toasts().contains(QStringLiteral("Hola, Carlos")) && !toasts().contains(QStringLiteral("Bienvenido, Carlos")));
        captura(e.app.get(), QStringLiteral("cambio_password.png"));

        // Errors show only after a save attempt.
        pulsar(c->botonGuardar());
        QCOMPARE(errorDe(c->campoTemporal()), QStringLiteral("Campo requerido"));
        QCOMPARE(errorDe(c->campoNueva()), QStringLiteral("Campo requerido"));
        // With both password fields empty only those two are flagged; confirmation is not checked
        // against an empty new password.
        QCOMPARE(errorDe(c->campoConfirmacion()), QString());
        escribir(c->campoTemporal(), QStringLiteral("equivocada"));
        escribir(c->campoNueva(), QStringLiteral("nueva-clave-1"));
        pulsar(c->botonGuardar());
        // The confirmation is still empty while the new password is filled, so the mismatch error
        // appears.
        QCOMPARE(errorDe(c->campoConfirmacion()), QStringLiteral("Las contraseñas no coinciden"));
        // Showing the new password shows its confirmation too; the temporary one keeps its own.
        pulsar(hijo<QWidget>(c, QStringLiteral("verNueva")));
        QCOMPARE(c->campoNueva()->lineEdit()->echoMode(), QLineEdit::Normal);
        QCOMPARE(c->campoConfirmacion()->lineEdit()->echoMode(), QLineEdit::Normal);
        QCOMPARE(c->campoTemporal()->lineEdit()->echoMode(), QLineEdit::Password);
        escribir(c->campoConfirmacion(), QStringLiteral("nueva-clave-1"));
        pulsar(c->botonGuardar());
        // The server's refusal; the screen stays as it was.
        QTRY_VERIFY(hayToast(QStringLiteral("La contraseña actual no es correcta"), OrvaneToast::Variante::error));
        QVERIFY(!c->ocupado());
        // The must-change flag stays set after a refusal.
        QVERIFY(e.ambito->auth().usuario()->debeCambiarPassword());
        // The typed new password survives the refusal.
        QCOMPARE(c->campoNueva()->text(), QStringLiteral("nueva-clave-1"));

        // Now the correct temporary password is entered. Return in the confirmation field submits,
        // like the save button.
        escribir(c->campoTemporal(), u.password);
        QTest::keyClick(c->campoConfirmacion()->lineEdit(), Qt::Key_Return);
        // On success the board builds the shell in place of the change screen.
        QTRY_VERIFY_WITH_TIMEOUT(d->shell(), 10000);
        QVERIFY(!e.ambito->auth().usuario()->debeCambiarPassword());
        QCOMPARE(d->seccionActual(), QStringLiteral("INICIO"));
        QTRY_VERIFY(!d->cambioPassword());
        // The greeting is still not shown after the change.
        QVERIFY(!toasts().contains(QStringLiteral("Bienvenido, Carlos")));
        // The new password is the one that works now.
        const RespuestaHttp l = http_->post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), u.username},
                                                                           {QStringLiteral("password"), QStringLiteral("nueva-clave-1")}});
        QCOMPARE(l.status, 200);
        QCOMPARE(l.json.value(QStringLiteral("usuario")).toObject().value(QStringLiteral("debe_cambiar_password")).toBool(), false);
    }

    // Signing out from the forced change goes back to the welcome pane. Signing out from the
    // shell, tested next, opens the sign-in pane instead.
    void cerrarSesionDesdeElCambioObligatorio()
    {
        const NegocioPrueba u = crearUsuarioConRol(*srv_, *http_, negocio_, QStringLiteral("mesero_temporal"),
                                                   QStringLiteral("Mesero"),
                                                   {{QStringLiteral("VENTAS"), QJsonArray{QStringLiteral("ver")}}}, true);
        Ejecucion e;
        abrirIngreso(e);
        escribir(e.login()->campoUsuario(), u.username);
        escribir(e.login()->campoPassword(), u.password);
        pulsar(e.login()->botonIngresar());
        QTRY_VERIFY_WITH_TIMEOUT(e.tablero() && e.tablero()->cambioPassword(), 10000);
        pulsar(hijo<QWidget>(e.tablero()->cambioPassword(), QStringLiteral("cambioCerrarSesion")));
        QTRY_VERIFY(e.inicio());
        QCOMPARE(int(e.inicio()->modo()), int(ModoBienvenida::Welcome));
        QTRY_VERIFY(!e.ambito->auth().haySesion());
        // Retried because the token removal may finish after the page has already switched.
        QTRY_COMPARE(guardado(TokenService::kClaveAcceso), std::optional<QString>());
    }

    // Signing out from the board replaces it with the start page on its sign-in pane.
    void cerrarSesionVuelveAlIngreso()
    {
        Ejecucion e;
        abrirIngreso(e);
        escribir(e.login()->campoUsuario(), negocio_.username);
        escribir(e.login()->campoPassword(), negocio_.password);
        pulsar(e.login()->botonIngresar());
        QTRY_VERIFY_WITH_TIMEOUT(e.tablero(), 10000);
        // The test waits for the branches to load, so the later check proves sign-out resets them.
        QTRY_VERIFY(e.ambito->sede().state().cargado);
        pulsar(hijo<QWidget>(e.tablero(), QStringLiteral("cerrarSesion")));
        QTRY_VERIFY(e.inicio());
        QCOMPARE(int(e.inicio()->modo()), int(ModoBienvenida::Login));
        QCOMPARE(e.app->navegador().profundidad(), 1);
        QVERIFY(!e.ambito->auth().haySesion());
        // Branch state is reset along with the session, so the next account starts unloaded.
        QVERIFY(!e.ambito->sede().state().cargado);
        QCOMPARE(guardado(TokenService::kClaveAcceso), std::optional<QString>());
        // Both the access key and the refresh key are cleared.
        QCOMPARE(guardado(TokenService::kClaveRefresco), std::optional<QString>());
        // No notice on a sign-out of one's own.
        QTest::qWait(30);
        QVERIFY(!avisoSesionTerminadaVisible(e.app.get()));
    }

    // The session is ended by the server rather than by the user. The window returns to the
    // sign-in pane, clears session and branches, and shows the notice that the sign-out test
    // proves is absent.
    void refrescoRechazadoTerminaLaSesion()
    {
        Ejecucion e;
        abrirIngreso(e);
        escribir(e.login()->campoUsuario(), negocio_.username);
        escribir(e.login()->campoPassword(), negocio_.password);
        pulsar(e.login()->botonIngresar());
        QTRY_VERIFY_WITH_TIMEOUT(e.tablero(), 10000);
        QTRY_VERIFY(e.ambito->sede().state().cargado);
        // The server signs the account out everywhere: the next refresh is refused.
        srv_->db().ejecutar(QStringLiteral("UPDATE tokens SET revocado = 1"));
        // Forces a renewal now instead of waiting for one, and blocks until the refused attempt
        // resolves.
        esperar(e.app->renovarSesion());
        QTRY_VERIFY(avisoSesionTerminadaVisible(e.app.get()));
        QVERIFY(e.inicio());
        QCOMPARE(int(e.inicio()->modo()), int(ModoBienvenida::Login));
        QVERIFY(!e.ambito->auth().haySesion());
        QVERIFY(!e.ambito->sede().state().cargado);
        captura(e.app.get(), QStringLiteral("inicio_sesion_terminada.png"));
    }

    // Forgot-password help opens as the topmost modal over the window. It shows two paths: one for
    // a team member and one for the business owner or administrator.
    void ayudaDePassword()
    {
        Ejecucion e;
        abrirIngreso(e);
        pulsar(hijo<QWidget>(e.login(), QStringLiteral("olvidoPassword")));
        QTRY_VERIFY(AppModal::superior(e.app.get()));
        AppModal *m = AppModal::superior(e.app.get());
        QCOMPARE(m->titulo(), QStringLiteral("¿Olvidaste tu contraseña?"));
        QStringList textos;
        // The texts of every QLabel in the modal are gathered, so the checks do not depend on the
        // layout.
        for (QLabel *l : m->findChildren<QLabel *>())
            textos << l->text();
        QVERIFY(textos.contains(QStringLiteral("Eres un usuario del equipo")));
        QVERIFY(textos.contains(QStringLiteral("Eres el administrador o dueño del negocio")));
        captura(e.app.get(), QStringLiteral("inicio_ayuda_password.png"));
        pulsar(hijo<QWidget>(m, QStringLiteral("ayudaEntendido")));
        // The modal closes on its acknowledge button.
        QTRY_VERIFY(!AppModal::superior(e.app.get()));
    }

    // Each slug is used twice: in the link's object name (legal_ plus the slug) and in the fetched
    // path.
    void enlacesLegales_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("terminos") << "terminos" << "Términos y Condiciones";
        QTest::newRow("privacidad") << "privacidad" << "Política de Privacidad";
        QTest::newRow("aviso") << "aviso" << "Aviso de Privacidad";
        QTest::newRow("encargo") << "encargo" << "Acuerdo de Tratamiento de Datos";
        QTest::newRow("cookies") << "cookies" << "Política de Cookies";
    }

    void enlacesLegales()
    {
        QFETCH(QString, slug);
        QFETCH(QString, titulo);
        Ejecucion e;
        abrirIngreso(e);
        // The log starts after the pane opens, so exactly one fetch of the document is expected
        // per link.
        RegistroPeticiones red;
        pulsar(hijo<QWidget>(e.login(), QStringLiteral("legal_") + slug));
        QTRY_VERIFY(AppModal::superior(e.app.get()));
        AppModal *m = AppModal::superior(e.app.get());
        QCOMPARE(m->titulo(), titulo);
        // The modal's body must be a legal-document body; otherwise the cast gives null and the
        // check fails.
        auto *cuerpo = qobject_cast<DocumentoLegalCuerpo *>(m->cuerpo());
        QVERIFY(cuerpo);
        // The state reaches listo only after the document request completes.
        QTRY_COMPARE(int(cuerpo->estado()), int(DocumentoLegalCuerpo::Estado::listo));
        QCOMPARE(red.contar(QStringLiteral("GET /api/documentos/") + slug), 1);
        // Only the terms row takes a screenshot, so the five rows do not produce five nearly
        // identical images.
        if (slug == QLatin1String("terminos"))
            captura(e.app.get(), QStringLiteral("documento_legal.png"));
        pulsar(hijo<QWidget>(m, QStringLiteral("cerrarDocumento")));
        QTRY_VERIFY(!AppModal::superior(e.app.get()));
    }
};

// QTEST_MAIN supplies main() for the suite. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_MAIN(TstInicioSesion)
#include "tst_inicio_sesion.moc"
