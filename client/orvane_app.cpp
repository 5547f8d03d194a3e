#include "orvane_app.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/preferencias_provider.h"
#include "screens/home_screen.h"
#include "services/api_client.h"
#include "services/auth_service.h"
#include "utils/constantes.h"
#include "widgets/navegador.h"
#include "widgets/splash_router.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <QCoroSignal>
#include <QCoroTimer>

#include <algorithm>

namespace {
OrvaneApp::AplicadorTema &aplicadorTema()
{
    static OrvaneApp::AplicadorTema f;
    return f;
}

double &escalaVigente()
{
    static double e = 1.0;
    return e;
}

bool &manejadorOcupado()
{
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
}

QCoro::Task<void> mostrarAvisoSesionTerminada(QWidget *padre)
{
    QPointer<QMessageBox> aviso = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Tu sesión terminó"),
                                                  QStringLiteral("El servidor ya no reconoce esta sesión (por ejemplo, la cuenta se "
                                                                 "desactivó o pasaron más de 30 días sin abrir la aplicación). "
                                                                 "Vuelve a iniciar sesión para seguir trabajando."),
                                                  QMessageBox::NoButton, padre);
    aviso->setObjectName(QStringLiteral("avisoSesionTerminada"));
    aviso->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *entendido = aviso->addButton(QStringLiteral("Entendido"), QMessageBox::AcceptRole);
    aviso->setDefaultButton(entendido);
    aviso->open();
    co_await qCoro(aviso.data(), &QDialog::finished);
}

OrvaneApp::OrvaneApp(AmbitoRaiz &ambito, QWidget *parent)
    : QWidget(parent)
    , ambito_(ambito)
{
    setObjectName(QStringLiteral("orvaneApp"));
    setWindowTitle(constantes::kNombreApp);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
    setLocale(QLocale(QLocale::Spanish, QLocale::Colombia));
    resize(1280, 800);

    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    navegador_ = new Navegador(this);
    capa->addWidget(navegador_);
    Navegador::setGlobal(navegador_);

    fuenteBase_ = QApplication::font();
    aplicarPreferencias();
    connect(&ambito_.preferencias(), &NotificadorBase::changed, this, &OrvaneApp::aplicarPreferencias);

    renovacion_.setInterval(kRenovacionMs);
    connect(&renovacion_, &QTimer::timeout, this, [this] { sinExcepciones(renovarSesion()); });
    renovacion_.start();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState estado) {
        if (estado == Qt::ApplicationActive)
            sinExcepciones(revalidarSesion());
    });

    navegador_->push(new SplashRouter(ambito_));
}

OrvaneApp::~OrvaneApp()
{
    renovacion_.stop();
    if (Navegador::global() == navegador_)
        Navegador::setGlobal(nullptr);
}

void OrvaneApp::instalarCallbacks()
{
    QPointer<AmbitoRaiz> ambito(&ambito_);
    ApiClient::setOnPasswordPendiente([ambito] {
        if (ambito)
            ambito->auth().marcarDebeCambiarPassword();
    });
    ApiClient::setOnSesionExpirada([ambito] { sinExcepciones(manejarSesionExpirada(ambito)); });
}

void OrvaneApp::aplicarPreferencias()
{
    instalarCallbacks();
    const PreferenciasState &p = ambito_.preferencias().state();
    escalaTexto_ = resolverEscalaTexto(escalaTextoSistema(), p.escalaFuente);
    escalaVigente() = escalaTexto_;
    QFont f = fuenteBase_;
    if (fuenteBase_.pointSizeF() > 0)
        f.setPointSizeF(fuenteBase_.pointSizeF() * escalaTexto_);
    else if (fuenteBase_.pixelSize() > 0)
        f.setPixelSize(qRound(fuenteBase_.pixelSize() * escalaTexto_));
    QApplication::setFont(f);
    if (aplicadorTema())
        aplicadorTema()(p);
}

void OrvaneApp::setAplicadorTema(AplicadorTema f)
{
    aplicadorTema() = std::move(f);
}

double OrvaneApp::escalaTextoVigente()
{
    return escalaVigente();
}

double OrvaneApp::resolverEscalaTexto(double escalaSistema, double escalaFuente)
{
    return std::clamp(escalaSistema * escalaFuente, 0.8, 1.3);
}

double OrvaneApp::escalaTextoSistema()
{
#ifdef Q_OS_WIN
    const QSettings accesibilidad(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Accessibility"),
                                  QSettings::NativeFormat);
    bool ok = false;
    const int porcentaje = accesibilidad.value(QStringLiteral("TextScaleFactor"), 100).toInt(&ok);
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
    if (ultimaRevalidacion_.isValid() && ultimaRevalidacion_.elapsed() < kRevalidacionMinimaMs)
        co_return;
    ultimaRevalidacion_.start();
    QPointer<OrvaneApp> yo(this);
    const std::optional<QJsonObject> usuario = co_await AuthService::verifyToken();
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
    if (!ambito || !ambito->auth().haySesion())
        co_return;
    ocupado = true;
    try {
        co_await ambito->cerrarSesion();
        QPointer<Navegador> navegador = Navegador::global();
        if (ambito && navegador) {
            navegador->reemplazarTodo(new HomeScreen(*ambito, HomeAuthMode::Login));
            // After the next frame.
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (navegador)
                sinExcepciones(mostrarAvisoSesionTerminada(navegador->window()));
        }
    } catch (...) {
    }
    ocupado = false;
}
