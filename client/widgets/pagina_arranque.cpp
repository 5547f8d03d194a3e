#include "widgets/pagina_arranque.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/espacio_trabajo.h"
#include "screens/pagina_bienvenida.h"
#include "services/auth_service.h"
#include "services/token_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "theme/orvane_colors.h"
#include "widgets/navegador.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace {
PaginaArranque::FabricaPagina &fabricaConsola()
{
    static PaginaArranque::FabricaPagina f;
    return f;
}

constexpr int kLadoMarca = 56;
constexpr int kSeparacion = 24;
constexpr int kLadoCargador = 24;
}

PaginaArranque::PaginaArranque(AmbitoRaiz &ambito, QWidget *parent)
    : QWidget(parent)
    , ambito_(ambito)
{
    setObjectName(QStringLiteral("splashRouter"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The loader shows itself only when the check takes a moment (150 ms).
    cargador_ = new AppLoader(kLadoCargador, OrvaneColors::c().sidebarTextMuted, this);
    cargador_->setObjectName(QStringLiteral("cargadorSplash"));
    alCambiarTema(this, [this] { update(); });
    // After the first frame.
    QTimer::singleShot(0, this, [this] { comprobarSesion(); });
}

void PaginaArranque::setFabricaConsolaSuper(FabricaPagina f)
{
    fabricaConsola() = std::move(f);
}

QRectF PaginaArranque::marca() const
{
    // The mark and the loader below it, centred as one block.
    const int alto = kLadoMarca + kSeparacion + kLadoCargador;
    return QRectF((width() - kLadoMarca) / 2.0, (height() - alto) / 2.0, kLadoMarca, kLadoMarca);
}

void PaginaArranque::resizeEvent(QResizeEvent *)
{
    const QRectF m = marca();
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

void PaginaArranque::ir(QWidget *pagina)
{
    if (Navegador *n = Navegador::de(this))
        n->reemplazar(pagina);
    emit resuelto(pagina);
}

QCoro::Task<void> PaginaArranque::comprobarSesion()
{
    QPointer<PaginaArranque> yo(this);
    try {
        if (TokenService::hasSuperToken() && fabricaConsola()) {
            ir(fabricaConsola()(ambito_));
            co_return;
        }
        const std::optional<QJsonObject> usuario = co_await AuthService::verifyToken();
        if (!yo)
            co_return;
        if (!usuario) {
            ir(new PaginaBienvenida(ambito_, ModoBienvenida::Welcome));
            co_return;
        }
        ambito_.auth().setUsuario(UsuarioSesion::fromJson(*usuario));
        ir(new EspacioTrabajo(ambito_));
    } catch (...) {
        if (yo)
            ir(new PaginaBienvenida(ambito_, ModoBienvenida::Welcome));
    }
}
