/*
 * Shows the brand mark on a dark background, then decides the first page. After the first frame,
 * comprobarSesion goes to the super console when a super token is held and a factory is installed.
 * Otherwise it verifies the stored session: a valid user is stored in the auth provider and the
 * dashboard is shown, and anything else leads to the welcome screen. ir hands the page to the
 * enclosing Navegador and emits resuelto.
 */
#include "widgets/splash_router.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/dashboard_screen.h"
#include "screens/home_screen.h"
#include "services/auth_service.h"
#include "services/token_service.h"
#include "widgets/navegador.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace {
// A function-local static shared by every splash, set through setFabricaConsolaSuper.
SplashRouter::FabricaPagina &fabricaConsola()
{
    static SplashRouter::FabricaPagina f;
    return f;
}

// Brand colours of the mark (the palette's sidebar background, accent and muted text).
const QColor kFondo(0x16, 0x14, 0x0F);
const QColor kAcento(0x25, 0x63, 0xEB);
const QColor kTextoTenue(0x8C, 0x85, 0x7A);
}

SplashRouter::SplashRouter(AmbitoRaiz &ambito, QWidget *parent)
    : QWidget(parent)
    , ambito_(ambito)
{
    setObjectName(QStringLiteral("splashRouter"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The loader appears only when the check takes a moment.
    QTimer::singleShot(150, this, [this] {
        mostrarCargador_ = true;
        auto *giro = new QTimer(this);
        connect(giro, &QTimer::timeout, this, [this] {
            // Steps 30 degrees every 80 ms, so a full turn takes 12 ticks, 960 ms.
            angulo_ = (angulo_ + 30) % 360;
            update();
        });
        giro->start(80);
        update();
    });
    // After the first frame.
    QTimer::singleShot(0, this, [this] { comprobarSesion(); });
}

void SplashRouter::setFabricaConsolaSuper(FabricaPagina f)
{
    fabricaConsola() = std::move(f);
}

void SplashRouter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kFondo);
    const int lado = 56;
    // With the loader shown, the block grows by a 24 px gap and a 24 px spinner, so the mark and
    // spinner stay centred together.
    const int alto = lado + (mostrarCargador_ ? 24 + 24 : 0);
    const QRectF marca((width() - lado) / 2.0, (height() - alto) / 2.0, lado, lado);
    QPainterPath cuadro;
    cuadro.addRoundedRect(marca, 14, 14);
    p.fillPath(cuadro, kAcento);
    QFont f = font();
    f.setPixelSize(28);
    f.setWeight(QFont::Black);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(marca, Qt::AlignCenter, QStringLiteral("O"));
    if (mostrarCargador_) {
        const QRectF cargador(width() / 2.0 - 12, marca.bottom() + 24, 24, 24);
        QPen pluma(kTextoTenue, 2.5);
        pluma.setCapStyle(Qt::RoundCap);
        p.setPen(pluma);
        // Qt angles are in sixteenths of a degree; the start moves by -angulo_, turning the
        // 270-degree arc clockwise.
        p.drawArc(cargador.adjusted(2, 2, -2, -2), -angulo_ * 16, 270 * 16);
    }
}

void SplashRouter::ir(QWidget *pagina)
{
    if (Navegador *n = Navegador::de(this))
        n->reemplazar(pagina);
    emit resuelto(pagina);
}

QCoro::Task<void> SplashRouter::comprobarSesion()
{
    // Watches for the splash being destroyed while verifyToken is pending; after the await nothing
    // is done if it is gone.
    QPointer<SplashRouter> yo(this);
    try {
        if (TokenService::hasSuperToken() && fabricaConsola()) {
            ir(fabricaConsola()(ambito_));
            co_return;
        }
        const std::optional<QJsonObject> usuario = co_await AuthService::verifyToken();
        if (!yo)
            co_return;
        if (!usuario) {
            ir(new HomeScreen(ambito_, HomeAuthMode::Welcome));
            co_return;
        }
        ambito_.auth().setUsuario(UsuarioSesion::fromJson(*usuario));
        ir(new DashboardScreen(ambito_));
    } catch (...) {
        if (yo)
            ir(new HomeScreen(ambito_, HomeAuthMode::Welcome));
    }
}
