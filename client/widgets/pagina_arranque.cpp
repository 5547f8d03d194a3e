/*
 * Shows a hand-painted splash, made of the sidebar background, an accent rounded square with a
 * letter, and a delayed loader below it, then decides where the run starts. comprobarSesion checks
 * for a stored super token first and otherwise asks the server to verify the session token. A
 * verified user is put into the session holder before decidido is emitted. Any exception, or a
 * page still alive without a verified user, ends at the welcome page.
 */
#include "widgets/pagina_arranque.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/auth_service.h"
#include "services/token_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "theme/orvane_colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace {
constexpr int kLadoMarca = 56;
constexpr int kSeparacion = 24;
constexpr int kLadoCargador = 24;
}

PaginaArranque::PaginaArranque(AmbitoRaiz &ambito, QWidget *parent)
    : QWidget(parent)
    , ambito_(ambito)
{
    setObjectName(QStringLiteral("splashRouter"));
    // paintEvent fills the whole rectangle itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The loader shows itself only when the check takes a moment (150 ms).
    cargador_ = new AppLoader(kLadoCargador, OrvaneColors::c().sidebarTextMuted, this);
    cargador_->setObjectName(QStringLiteral("cargadorSplash"));
    alCambiarTema(this, [this] { update(); });
    // After the first frame.
    QTimer::singleShot(0, this, [this] { comprobarSesion(); });
}

QRectF PaginaArranque::marca() const
{
    // The mark and the loader below it, centred as one block.
    const int alto = kLadoMarca + kSeparacion + kLadoCargador;
    // Example: on a 400×300 page the block is 104 tall, so the mark sits at (172, 98). resizeEvent
    // then puts the loader at (188, 178).
    return QRectF((width() - kLadoMarca) / 2.0, (height() - alto) / 2.0, kLadoMarca, kLadoMarca);
}

void PaginaArranque::resizeEvent(QResizeEvent *)
{
    const QRectF m = marca();
    // The loader is repositioned only on resize: centred under the mark and 24 px below it.
    cargador_->move(qRound(m.center().x() - kLadoCargador / 2.0), qRound(m.bottom()) + kSeparacion);
}

void PaginaArranque::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), c.sidebarBg);
    const QRectF m = marca();
    QPainterPath cuadro;
    cuadro.addRoundedRect(m, 14, 14);
    p.fillPath(cuadro, c.accent);
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(28);
    f.setWeight(QFont::Black);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(m, Qt::AlignCenter, QStringLiteral("O"));
}

void PaginaArranque::ir(Destino destino)
{
    emit decidido(destino);
}

QCoro::Task<void> PaginaArranque::comprobarSesion()
{
    QPointer<PaginaArranque> yo(this);
    try {
        // The super token is checked locally with no await, so the super console opens without any
        // server call.
        if (TokenService::hasSuperToken()) {
            ir(Destino::ConsolaSuper);
            co_return;
        }
        const std::optional<QJsonObject> usuario = co_await AuthService::verifyToken();
        // The page may have been destroyed during verification; if so, nothing is emitted.
        if (!yo)
            co_return;
        if (!usuario) {
            ir(Destino::Bienvenida);
            co_return;
        }
        ambito_.auth().setUsuario(UsuarioSesion::fromJson(*usuario));
        ir(Destino::Espacio);
    } catch (...) {
        if (yo)
            ir(Destino::Bienvenida);
    }
}
