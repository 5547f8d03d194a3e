/*
 * Sets up the main window and keeps its look and the session in step with the preferences and the
 * server. The constructor fixes the es-CO locale, places the window, installs the global
 * navigator, applies the preferences and reapplies them on every change. It also starts the
 * periodic token refresh and the revalidation on becoming active, then hands page changes to the
 * session router before showing the start page. The theme applier, the text scale and the
 * expired-session guard live in function-local statics shared by every instance. Detached
 * coroutines run through sinExcepciones, so an exception thrown in a background step is discarded.
 */
#include "orvane_app.h"

#include "enrutador_sesion.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/preferencias_provider.h"
#include "screens/pagina_bienvenida.h"
#include "services/api_client.h"
#include "services/auth_service.h"
#include "utils/constantes.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_modal.h"
#include "widgets/pagina_arranque.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>
#include <QCoroTimer>

#include <algorithm>

namespace {
OrvaneApp::AplicadorTema &aplicadorTema()
{
    // One theme applier for the whole process. While it is empty, aplicarPreferencias uses the
    // kit's own theme.
    static OrvaneApp::AplicadorTema f;
    return f;
}

double &escalaVigente()
{
    // The last applied text scale, readable without an instance through escalaTextoVigente.
    static double e = 1.0;
    return e;
}

bool &manejadorOcupado()
{
    // Set while an expired session is being handled, so a second expiry signal arriving meanwhile
    // is ignored.
    static bool ocupado = false;
    return ocupado;
}

// Runs a detached step so that nothing it throws escapes.
QCoro::Task<void> sinExcepciones(QCoro::Task<void> t)
{
    try {
        co_await std::move(t);
    } catch (...) {
    }
}

// The palette the platform gave the application, taken before the theme replaces it.
const QPalette &paletaPlataforma()
{
    // Captured on the first call only; later calls return that copy even after the application
    // palette has changed.
    static const QPalette p = QGuiApplication::palette();
    return p;
}

void aplicarTemaDelKit(const PreferenciasState &p)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // Without a QApplication instance the theme is not applied.
    if (!app)
        return;
    aplicarTema(*app, OrvaneApp::resolverTemaOscuro(p.temaModo, OrvaneApp::plataformaOscura()), p.tablasCompactas);
}
}

QCoro::Task<void> mostrarAvisoSesionTerminada(QWidget *padre)
{
    // With no parent window no notice is shown.
    if (!padre)
        co_return;
    auto *texto = AppType::etiqueta(QStringLiteral("El servidor ya no reconoce esta sesión (por ejemplo, la cuenta se "
                                                   "desactivó o pasaron más de 30 días sin abrir la aplicación). "
                                                   "Vuelve a iniciar sesión para seguir trabajando."),
                                    AppTextStyle::body);
    texto->setObjectName(QStringLiteral("textoAviso"));
    texto->setWordWrap(true);
    // The button's handler holds a guarded pointer, so a press after the label is destroyed does
    // nothing.
    QPointer<QLabel> dentro(texto);
    auto *entendido = AppButton::primary(QStringLiteral("Entendido"), {.onPressed = [dentro] {
                                             if (dentro)
                                                 AppModal::cerrar(dentro, true);
                                         }});
    co_await AppModal::show(padre, QStringLiteral("Tu sesión terminó"), texto, {.actions = {entendido}});
}

QRect OrvaneApp::geometriaInicial(const QRect &disponible)
{
    // An invalid area falls back to 1280×800 at the origin.
    if (!disponible.isValid())
        return QRect(0, 0, 1280, 800);
    // Each side is capped at 1280×800 and the window is centred. For example, a 1366×728 area
    // gives 1280×728, centred.
    const QSize tam(std::min(1280, disponible.width()), std::min(800, disponible.height()));
    QRect r(QPoint(), tam);
    r.moveCenter(disponible.center());
    return r;
}

OrvaneApp::OrvaneApp(AmbitoRaiz &ambito, QWidget *parent)
    : QWidget(parent)
    , ambito_(ambito)
{
    setObjectName(QStringLiteral("orvaneApp"));
    setWindowTitle(constantes::kNombreApp);
    // The default locale applies to objects created later; the window's own locale is set as well.
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
    setLocale(QLocale(QLocale::Spanish, QLocale::Colombia));
    if (const QScreen *pantalla = QGuiApplication::primaryScreen())
        setGeometry(geometriaInicial(pantalla->availableGeometry()));
    else
        resize(1280, 800);

    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    navegador_ = new Navegador(this);
    capa->addWidget(navegador_);
    // Registers the navigator for code that reaches it through Navegador::global, such as the
    // expired-session handler; the destructor clears it.
    Navegador::setGlobal(navegador_);

    // The platform's own palette is read before the first theme replaces it.
    paletaPlataforma();
    cargarFuentes();
    aplicarPreferencias();
    connect(&ambito_.preferencias(), &NotificadorBase::changed, this, &OrvaneApp::aplicarPreferencias);

    renovacion_.setInterval(kRenovacionMs);
    // Each tick refreshes the token, but only while a session exists.
    connect(&renovacion_, &QTimer::timeout, this, [this] { sinExcepciones(renovarSesion()); });
    renovacion_.start();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState estado) {
        // Coming back to the foreground revalidates the user record, throttled by
        // kRevalidacionMinimaMs.
        if (estado == Qt::ApplicationActive)
            sinExcepciones(revalidarSesion());
    });

    // The session router decides every page change that follows from the session.
    auto *enrutador = new EnrutadorSesion(*navegador_, navegador_);
    enrutador->seguir(ambito_);
    // The start page is pushed last, once the router already follows the scope.
    navegador_->push(new PaginaArranque(ambito_));
}

OrvaneApp::~OrvaneApp()
{
    renovacion_.stop();
    // Clears the global only while it still points at this window's navigator.
    if (Navegador::global() == navegador_)
        Navegador::setGlobal(nullptr);
}

void OrvaneApp::instalarCallbacks()
{
    // The callbacks capture a guarded pointer, so they do nothing once the scope is destroyed.
    QPointer<AmbitoRaiz> ambito(&ambito_);
    ApiClient::setOnPasswordPendiente([ambito] {
        if (ambito)
            ambito->auth().marcarDebeCambiarPassword();
    });
    ApiClient::setOnSesionExpirada([ambito] { sinExcepciones(manejarSesionExpirada(ambito)); });
}

void OrvaneApp::aplicarPreferencias()
{
    // The API callbacks are installed again on every preferences change, replacing the previous
    // ones.
    instalarCallbacks();
    const PreferenciasState &p = ambito_.preferencias().state();
    // The system scale times the chosen font scale, clamped to 0.8–1.3.
    escalaTexto_ = resolverEscalaTexto(escalaTextoSistema(), p.escalaFuente);
    escalaVigente() = escalaTexto_;
    // The theme sets the application font at this scale.
    AppTheme::fijarEscalaTexto(escalaTexto_);
    // Only the look changes: the pages on the stack stay as they are.
    const bool oscuro = resolverTemaOscuro(p.temaModo, plataformaOscura());
    // The fade runs only on a real light/dark switch of a visible window after the first
    // application. It must be built before the new theme is applied below, so the snapshot shows
    // the old look.
    if (temaAplicado_ && oscuro != oscuroAplicado_ && isVisible())
        fundirCambioDeTema();
    temaAplicado_ = true;
    oscuroAplicado_ = oscuro;
    if (aplicadorTema())
        aplicadorTema()(p);
    else
        aplicarTemaDelKit(p);
}

void OrvaneApp::fundirCambioDeTema()
{
    // The window as it looks now, laid over it and faded out once the new theme is painted below.
    auto *antes = new QLabel(this);
    antes->setObjectName(QStringLiteral("fundidoTema"));
    antes->setPixmap(grab());
    antes->setGeometry(rect());
    // Mouse events pass through the snapshot to the pages underneath while it fades.
    antes->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *efecto = new QGraphicsOpacityEffect(antes);
    efecto->setOpacity(1.0);
    antes->setGraphicsEffect(efecto);
    antes->show();
    antes->raise();
    auto *anim = new QPropertyAnimation(efecto, "opacity", antes);
    anim->setStartValue(1.0);
    anim->setEndValue(0.0);
    anim->setDuration(kTransicionTemaMs);
    anim->setEasingCurve(QEasingCurve::InOutCubic);
    // The label owns the effect and the animation, so deleting it after the fade frees all three.
    connect(anim, &QPropertyAnimation::finished, antes, &QObject::deleteLater);
    anim->start();
}

void OrvaneApp::setAplicadorTema(AplicadorTema f)
{
    aplicadorTema() = std::move(f);
}

bool OrvaneApp::resolverTemaOscuro(TemaModo modo, bool plataformaOscura)
{
    switch (modo) {
    case TemaModo::Claro:
        return false;
    case TemaModo::Oscuro:
        return true;
    case TemaModo::Sistema:
        break;
    }
    // Sistema, and any value the switch does not handle, follows the platform.
    return plataformaOscura;
}

bool OrvaneApp::paletaOscura(const QPalette &paleta)
{
    // A window colour with HSL lightness below 128, on a 0–255 scale, counts as dark.
    return paleta.color(QPalette::Active, QPalette::Window).lightness() < 128;
}

bool OrvaneApp::plataformaOscura()
{
#ifdef Q_OS_WIN
    // Qt's Windows palette stays light whatever the system says: ask the system itself.
    const QSettings personalizar(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    const QVariant claro = personalizar.value(QStringLiteral("AppsUseLightTheme"));
    // A value of 0 means apps use the dark theme. When the value is missing, the platform palette
    // decides.
    if (claro.isValid())
        return claro.toInt() == 0;
#endif
    return paletaOscura(paletaPlataforma());
}

double OrvaneApp::escalaTextoVigente()
{
    return escalaVigente();
}

double OrvaneApp::resolverEscalaTexto(double escalaSistema, double escalaFuente)
{
    // For example, a system scale of 1.25 × a font scale of 1.2 = 1.5, clamped to 1.3; 0.5 × 1.0
    // is raised to 0.8.
    return std::clamp(escalaSistema * escalaFuente, 0.8, 1.3);
}

double OrvaneApp::escalaTextoSistema()
{
#ifdef Q_OS_WIN
    const QSettings accesibilidad(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Accessibility"),
                                  QSettings::NativeFormat);
    bool ok = false;
    const int porcentaje = accesibilidad.value(QStringLiteral("TextScaleFactor"), 100).toInt(&ok);
    // Only percentages from 100 to 225 are used; anything else, or a non-Windows platform, gives
    // 1.0.
    if (ok && porcentaje >= 100 && porcentaje <= 225)
        return porcentaje / 100.0;
#endif
    return 1.0;
}

QCoro::Task<void> OrvaneApp::renovarSesion()
{
    if (!ambito_.auth().haySesion())
        co_return;
    co_await ApiClient::tryRefresh();
}

QCoro::Task<void> OrvaneApp::revalidarSesion()
{
    if (!ambito_.auth().haySesion())
        co_return;
    // Skips when the previous revalidation started less than kRevalidacionMinimaMs ago. The timer
    // restarts before the request, so a failed request also counts toward the throttle.
    if (ultimaRevalidacion_.isValid() && ultimaRevalidacion_.elapsed() < kRevalidacionMinimaMs)
        co_return;
    ultimaRevalidacion_.start();
    QPointer<OrvaneApp> yo(this);
    const std::optional<QJsonObject> usuario = co_await AuthService::verifyToken();
    // Stops when verification returned nothing or the window was destroyed during the await.
    if (!usuario || !yo)
        co_return;
    AuthNotifier &auth = yo->ambito_.auth();
    // A super administrator visiting a business keeps the record the console built.
    if (!auth.haySesion() || auth.usuario()->esImpersonado())
        co_return;
    auth.setUsuario(UsuarioSesion::fromJson(*usuario));
}

QCoro::Task<void> OrvaneApp::manejarSesionExpirada(QPointer<AmbitoRaiz> ambito)
{
    bool &ocupado = manejadorOcupado();
    if (ocupado)
        co_return;
    // There is nothing to do without a scope or a session, or while a sign-out is already under
    // way.
    if (!ambito || !ambito->auth().haySesion() || ambito->cerrandoSesion())
        co_return;
    // The flag is set only after the checks and cleared after the try block, so an exception
    // inside still releases it.
    ocupado = true;
    try {
        co_await ambito->cerrarSesion();
        QPointer<Navegador> navegador = Navegador::global();
        if (ambito && navegador) {
            // The router has followed the cleared record; whatever was shown, the notice asks to
            // sign in again, so the sign-in form is what it covers.
            const auto *inicio = qobject_cast<PaginaBienvenida *>(navegador->actual());
            // Counts as already on the sign-in form only when the welcome page in login mode is
            // the only page on the stack.
            const bool enIngreso = inicio && inicio->modo() == ModoBienvenida::Login && navegador->profundidad() == 1;
            if (!enIngreso)
                if (auto *enrutador = navegador->findChild<EnrutadorSesion *>(QString(), Qt::FindDirectChildrenOnly))
                    enrutador->irABienvenida(*ambito, ModoBienvenida::Login);
            // After the next frame.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            // The navigator is checked again because it may have been destroyed during the pause.
            // The notice is started detached and not awaited.
            if (navegador)
                sinExcepciones(mostrarAvisoSesionTerminada(navegador->window()));
        }
    } catch (...) {
    }
    ocupado = false;
}
