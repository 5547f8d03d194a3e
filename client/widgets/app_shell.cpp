/*
 * Builds the window frame: a column with the super-administrator band above a row of sidebar and
 * section content, placed in a scroll area whose column the shell sizes itself. The sidebar holds
 * the brand header, a scrollable menu rebuilt from the session, and the user footer; menu taps and
 * sign-out come back through callbacks guarded by a QPointer to the shell. A change of the auth
 * notifier rebuilds the menu and band, each resize reapplies the minimum-width layout, the first
 * show schedules the branch load, and a return to the foreground re-verifies the token at most
 * once a minute.
 */
#include "widgets/app_shell.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/sede_provider.h"
#include "services/auth_service.h"
#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "widgets/marca_orvane.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shell/menu_lateral.h"
#include "widgets/shell/piezas_shell.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

using namespace shell;

// ---------------------------------------------------------------- sidebar

class AppShell::BarraLateral : public QWidget {
public:
    // Tile taps go to `alPulsar`, which is shared with every tile and group it creates; `alSalir`
    // goes to the user footer.
    BarraLateral(std::function<void(const QString &)> alPulsar, std::function<void()> alSalir, QWidget *padre)
        : QWidget(padre), alPulsar_(std::move(alPulsar))
    {
        setObjectName(QStringLiteral("barraLateral"));
        setFixedWidth(AppShell::kAnchoBarra);
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        cabecera_ = new CabeceraMarca(this);
        col->addWidget(cabecera_);
        col->addWidget(new Divisor(this));
        scroll_ = new QScrollArea(this);
        scroll_->setFocusPolicy(Qt::NoFocus);
        scroll_->setObjectName(QStringLiteral("menuLateral"));
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A faint thumb on the dark sidebar.
        scroll_->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: 8px; }"
                                              "QScrollBar::handle:vertical { background: rgba(255,255,255,30); }"
                                              "QScrollBar::handle:vertical:hover { background: rgba(255,255,255,56); }"));
        col->addWidget(scroll_, 1);
        col->addWidget(new Divisor(this));
        pie_ = new PieUsuario(std::move(alSalir), this);
        col->addWidget(pie_);
    }

    void setSesion(const UsuarioSesion &u)
    {
        const QJsonValue nn = u.json.value(QStringLiteral("nombre_negocio"));
        const QJsonValue nit = u.json.value(QStringLiteral("nit"));
        // A business name that is missing or not text shows "Orvane VEL"; a missing NIT shows an
        // empty text.
        cabecera_->setDatos(nn.isString() ? nn.toString() : QStringLiteral("Orvane VEL"), nit.isString() ? nit.toString() : QString());
        pie_->setSesion(u);
    }

    // Builds a whole new list widget and swaps it into the scroll area; `actual` is the section
    // code to mark active once the list is built.
    void setMenu(const MenuNavegacion &m, const QString &actual)
    {
        // The tile and group lists are emptied before the old list widget is deleted, so they
        // never keep pointers to destroyed tiles.
        tiles_.clear();
        grupos_.clear();
        auto *lista = new QWidget;
        lista->setObjectName(QStringLiteral("listaMenu"));
        auto *col = new QVBoxLayout(lista);
        col->setContentsMargins(8, 8, 8, 8);
        col->setSpacing(1);
        for (const NavItem &e : m.superiores)
            col->addWidget(nuevoTile(e, lista));
        col->addSpacing(4);
        for (const NavGroup &g : m.grupos) {
            auto *gt = new GrupoNav(g, actual, alPulsar_, lista);
            grupos_.append(gt);
            // Group tiles join tiles_ too, so setActual can mark a tile inside a group by its code
            // as well.
            tiles_ += gt->tiles();
            col->addWidget(gt);
        }
        col->addSpacing(4);
        for (const NavItem &e : m.inferiores)
            col->addWidget(nuevoTile(e, lista));
        col->addStretch(1);
        // takeWidget hands the old list back to the caller, so deleting it here destroys its tiles
        // and groups.
        delete scroll_->takeWidget();
        scroll_->setWidget(lista);
        setActual(actual);
    }

    void setActual(const QString &codigo)
    {
        // At most the tiles whose code equals `codigo` end up active; an unknown code leaves every
        // tile inactive.
        for (TileNav *t : std::as_const(tiles_))
            t->setActivo(t->item().codigo == codigo);
        for (GrupoNav *g : std::as_const(grupos_))
            g->setActual(codigo);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), OrvaneColors::c().sidebarBg); }

private:
    TileNav *nuevoTile(const NavItem &e, QWidget *padre)
    {
        auto *t = new TileNav(e, alPulsar_, padre);
        tiles_.append(t);
        return t;
    }
    std::function<void(const QString &)> alPulsar_;
    CabeceraMarca *cabecera_;
    QScrollArea *scroll_;
    PieUsuario *pie_;
    QList<TileNav *> tiles_;
    QList<GrupoNav *> grupos_;
};

// ---------------------------------------------------------------- shell

namespace {
// Paints the page background behind the band, the sidebar and the content.
class Columna : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), OrvaneColors::c().bg); }
};
}

AppShell::AppShell(AmbitoRaiz &ambito, QWidget *contenido, const QString &seccionActual,
                   std::function<void(const QString &)> alSeleccionar, QWidget *parent)
    : QWidget(parent), ambito_(ambito), alSeleccionar_(std::move(alSeleccionar)), actual_(seccionActual)
{
    setObjectName(QStringLiteral("appShell"));
    scroll_ = new QScrollArea(this);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setObjectName(QStringLiteral("desplazamientoShell"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The scroll area does not size the column; disponer() does, so it can keep the column at
    // least kAnchoMinimo wide.
    scroll_->setWidgetResizable(false);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    columna_ = new Columna;
    columna_->setObjectName(QStringLiteral("columnaShell"));
    auto *col = new QVBoxLayout(columna_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // The super administrator's band.
    banda_ = new QWidget(columna_);
    banda_->setObjectName(QStringLiteral("bandaSuperusuario"));
    banda_->setAutoFillBackground(true);
    QPalette pb = banda_->palette();
    pb.setColor(QPalette::Window, kBanda);
    banda_->setPalette(pb);
    auto *fb = new QHBoxLayout(banda_);
    fb->setContentsMargins(16, 8, 16, 8);
    fb->setSpacing(8);
    auto *ib = new AppIconView(QStringLiteral("shield-star"), 14, nullptr, banda_);
    ib->setColor(Qt::white);
    fb->addWidget(ib);
    textoBanda_ = new QLabel(banda_);
    textoBanda_->setObjectName(QStringLiteral("textoBanda"));
    textoBanda_->setFont(AppType::fuente(QStringLiteral("Inter"), 12, 600));
    textoBanda_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette pt = textoBanda_->palette();
    pt.setColor(QPalette::WindowText, Qt::white);
    textoBanda_->setPalette(pt);
    fb->addWidget(textoBanda_, 1);
    auto *volver = new OrvanePressable(banda_);
    volver->setObjectName(QStringLiteral("volverAConsola"));
    volver->setRadio(6);
    volver->setTinte(&OrvaneColors::sidebarTextActive);
    volver->setPadding(QMargins(8, 4, 8, 4));
    auto *iv = new AppIconView(QStringLiteral("arrow-u-up-left"), 14, nullptr, volver);
    iv->setIcono(QStringLiteral("arrow-u-up-left"), EstiloIcono::bold);
    iv->setColor(Qt::white);
    volver->contenido()->addWidget(iv);
    volver->contenido()->addSpacing(6);
    auto *lv = new QLabel(QStringLiteral("Volver a consola"), volver);
    lv->setFont(AppType::fuente(QStringLiteral("Inter"), 12, 400));
    lv->setPalette(pt);
    volver->contenido()->addWidget(lv);
    // Guards the callbacks below, which may run after the shell has been destroyed.
    QPointer<AppShell> yo(this);
    volver->setOnTap([yo] {
        // Closing the dashboard page uncovers the console underneath.
        if (yo)
            if (Navegador *n = Navegador::de(yo))
                n->pop();
    });
    fb->addWidget(volver);
    col->addWidget(banda_);

    auto *fila = new QHBoxLayout;
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);
    barra_ = new BarraLateral(
        [yo](const QString &c) {
            if (yo && yo->alSeleccionar_)
                yo->alSeleccionar_(c);
        },
        [yo] {
            if (yo)
                yo->cerrarSesion();
        },
        columna_);
    fila->addWidget(barra_);
    // The content may be null, leaving only the band and the sidebar; otherwise the column takes
    // it as a child and gives it all the spare width.
    if (contenido) {
        contenido->setParent(columna_);
        fila->addWidget(contenido, 1);
    }
    col->addLayout(fila, 1);
    scroll_->setWidget(columna_);

    connect(&ambito_.auth(), &NotificadorBase::changed, this, [this] { reconstruirMenu(); });
    // Only a return to the active state triggers the check; the task it returns is not awaited
    // here.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState estado) {
        if (estado == Qt::ApplicationActive)
            revalidarSesion();
    });
    // The menu is built once here, since the notifier signal only fires on later changes.
    reconstruirMenu();
    disponer();
}

void AppShell::reconstruirMenu()
{
    const SesionActual &s = ambito_.auth().usuario();
    // Signing out clears the record just before the page goes: nothing to redraw then.
    if (!s)
        return;
    barra_->setSesion(*s);
    actualizarBanda();
    MenuNavegacion nuevo = menu_navegacion::paraSesion(s);
    // menuConstruido_ makes the first call always build, even when the new menu equals the default
    // one; afterwards an unchanged list of entries keeps the existing tiles and groups, while the
    // header, footer and band above are still refreshed.
    if (menuConstruido_ && nuevo.todas() == menu_.todas())
        return;
    menu_ = std::move(nuevo);
    menuConstruido_ = true;
    // Built with the stored section, so a section set before a rebuild stays marked.
    barra_->setMenu(menu_, actual_);
}

void AppShell::actualizarBanda()
{
    const SesionActual &s = ambito_.auth().usuario();
    // Only an impersonated session shows the band; otherwise the band is hidden and its text is
    // left as it was.
    const bool impersonado = s && s->esImpersonado();
    banda_->setVisible(impersonado);
    if (!impersonado)
        return;
    const QJsonValue nn = s->json.value(QStringLiteral("nombre_negocio"));
    // A missing, non-text or empty business name reads "negocio".
    const QString negocio = nn.isString() && !nn.toString().isEmpty() ? nn.toString() : QStringLiteral("negocio");
    const QString t = QStringLiteral("Modo superusuario · Operando en ") + negocio;
    textoBanda_->setToolTip(t);
    // Before layout the label can be 0 wide, so the text is elided to at least 40 px; the tooltip
    // and the property keep the whole text.
    textoBanda_->setText(QFontMetrics(textoBanda_->font()).elidedText(t, Qt::ElideRight, qMax(40, textoBanda_->width())));
    textoBanda_->setProperty("textoCompleto", t);
}

void AppShell::setSeccionActual(const QString &codigo)
{
    actual_ = codigo;
    barra_->setActual(codigo);
}

void AppShell::disponer()
{
    // For example, a 1000 × 800 window shows the horizontal bar and gets a 1140 wide column whose
    // height is 800 less the bar's height hint; a 1400 wide window gets a 1400 × 800 column and no
    // bar.
    const bool angosto = width() < kAnchoMinimo;
    scroll_->setHorizontalScrollBarPolicy(angosto ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    scroll_->setGeometry(rect());
    const int barra = angosto ? scroll_->horizontalScrollBar()->sizeHint().height() : 0;
    columna_->resize(angosto ? kAnchoMinimo : width(), qMax(0, height() - barra));
    // The band's text was elided to the label's width, so it is elided again after each layout
    // pass.
    if (banda_->isVisible())
        actualizarBanda();
}

void AppShell::resizeEvent(QResizeEvent *)
{
    disponer();
}

void AppShell::showEvent(QShowEvent *)
{
    // Only the first show counts; later shows, for example after the window was minimised, load
    // nothing.
    if (primerCuadro_)
        return;
    primerCuadro_ = true;
    // After the first frame.
    QPointer<AppShell> yo(this);
    // A zero-delay shot runs after control returns to the event loop, so the first frame is
    // painted before the load starts.
    QTimer::singleShot(0, this, [yo] {
        if (yo)
            yo->cargarSedes();
    });
}

void AppShell::cargarSedes()
{
    const std::optional<qint64> id = ambito_.auth().idNegocio();
    // Nothing happens without a business id, or when the branches are already loaded.
    if (!id || ambito_.sede().state().cargado)
        return;
    // A failed load leaves the branches unloaded; the next shell tries again.
    ambito_.sede().cargar(*id);
}

QCoro::Task<void> AppShell::cerrarSesion()
{
    // Tokens (the super administrator's too), session record, register and branches; the
    // session router follows the cleared record to the sign-in form.
    co_await ambito_.cerrarSesion();
}

QCoro::Task<void> AppShell::revalidarSesion()
{
    if (!ambito_.auth().haySesion())
        co_return;
    // The clock restarts before the request is sent, so a failed or pending check also holds the
    // next one off for 60 s.
    if (ultimaRevalidacion_.isValid() && ultimaRevalidacion_.elapsed() < kRevalidacionMinimaMs)
        co_return;
    ultimaRevalidacion_.start();
    // Taken before the await: the shell may be destroyed while the request is waiting.
    QPointer<AppShell> yo(this);
    std::optional<QJsonObject> usuario;
    try {
        // Any exception from the request ends the check silently, leaving the session as it was.
        usuario = co_await AuthService::verifyToken();
    } catch (...) {
        co_return;
    }
    if (!usuario || !yo)
        co_return;
    AuthNotifier &auth = yo->ambito_.auth();
    // A super administrator visiting a business keeps the record the console built.
    if (!auth.haySesion() || auth.usuario()->esImpersonado())
        co_return;
    // The verified record replaces the session record only for a business user's own session.
    auth.setUsuario(UsuarioSesion::fromJson(*usuario));
}
