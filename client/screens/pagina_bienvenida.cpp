/*
 * Builds the start page for signed-out users: a branding side on the left (izquierda_, holding the
 * switcher marca_) and a right pane (derecha_, holding the switcher panel_) that shows the welcome
 * choices, the login form or the sign-up form. irA records the new mode, builds a fresh pane with
 * construirPanel and hands it to panel_ under its key, then actualizarDisposicion shows or hides
 * the branding side, rebuilds its content and sets the right pane's width, animated only on a mode
 * change. resizeEvent tracks whether the window is wide and re-lays out without animation when the
 * width crosses the threshold. The sign-up step lives in pasoRegistro_, so branding content
 * rebuilt later starts at the current step.
 */
#include "screens/pagina_bienvenida.h"

#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "widgets/branding_panel.h"
#include "widgets/conmutador_animado.h"
#include "widgets/login_form.h"
#include "widgets/marca_orvane.h"
#include "widgets/pagina_acceso.h"
#include "widgets/registro_form.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {
// One choice of the welcome pane: an icon in a square badge, title, caption and a chevron.
class TarjetaOpcion : public QWidget {
public:
    // A clickable card, operated by a left-click release or, once it has Tab focus, by Enter,
    // Return or Space; the hover state hover_ runs from 0 to 1 and drives the colours and the
    // shadow.
    TarjetaOpcion(const QString &icono, const QString &titulo, const QString &texto, bool destacada,
                  std::function<void()> alPulsar, QWidget *padre)
        : QWidget(padre), icono_(icono), titulo_(titulo), texto_(texto), destacada_(destacada), alPulsar_(std::move(alPulsar))
    {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(titulo);
        // The drawn box is 84 px tall, and the margins add 4 above and 12 below, so the widget is
        // fixed at 100 px, with room for the shadow outside the box.
        setFixedHeight(84 + margen().top() + margen().bottom());
        anim_ = new QVariantAnimation(this);
        anim_->setEasingCurve(QEasingCurve::OutCubic);
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            hover_ = v.toReal();
            update();
        });
    }

protected:
    // The bottom margin is the largest because the shadow's offset moves downward, from 2 px up to
    // 6 px on hover.
    static QMargins margen() { return {6, 4, 6, 12}; }
    void enterEvent(QEnterEvent *) override { animar(1); }
    void leaveEvent(QEvent *) override { animar(0); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Only a release inside the card fires, so pressing and then dragging off the card cancels
        // the click.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && alPulsar_) {
            // The call runs on a local copy, so the callable does not depend on alPulsar_ if the
            // call ends up replacing the pane that holds this card.
            auto f = alPulsar_;
            f();
        }
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && alPulsar_) {
            auto f = alPulsar_;
            f();
            return;
        }
        // Other keys go to the base handler, which leaves them for the parent widgets.
        QWidget::keyPressEvent(e);
    }
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF caja = QRectF(rect()).marginsRemoved(QMarginsF(margen()));
        // The shadow grows while the pointer is over the card.
        const QColor sombra = c.oscuro ? QColor(0, 0, 0) : QColor(0x14, 0x12, 0x0F);
        // Opacity is 0.16 (dark) or 0.05 (light) plus 0.08 × hover_, the y offset is 2 + 4 ×
        // hover_ and the blur 4 + 10 × hover_; fully hovered on a light theme that gives 0.13, 6
        // px and 14 px.
        pintarSombras(p, caja, 14,
                      {Sombra{conOpacidad(sombra, (c.oscuro ? 0.16 : 0.05) + 0.08 * hover_), QPointF(0, 2 + 4 * hover_),
                              4 + 10 * hover_, 0}});
        // The featured card switches colour at the halfway point of the hover, while a plain
        // card's border blends from borderSubtle to accent.
        const QColor fondo = destacada_ ? (hover_ > 0.5 ? c.accentHover : c.accentStrong) : c.surface;
        const QColor borde = destacada_ ? fondo : mezclar(c.borderSubtle, c.accent, hover_);
        QPainterPath forma;
        forma.addRoundedRect(caja, 14, 14);
        p.fillPath(forma, fondo);
        p.setPen(QPen(borde, 1));
        p.setBrush(Qt::NoBrush);
        // The 1 px border is inset by half a pixel so that its stroke stays inside the filled
        // shape.
        p.drawRoundedRect(caja.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);

        const QColor frente = destacada_ ? QColor(Qt::white) : c.text1;
        const QColor tenue = destacada_ ? QColor(255, 255, 255, 0xC8) : c.text3;
        const QRectF insignia(caja.left() + 18, caja.center().y() - 22, 44, 44);
        p.setPen(Qt::NoPen);
        p.setBrush(destacada_ ? QColor(255, 255, 255, 0x2E) : c.accentSoft);
        p.drawRoundedRect(insignia, 12, 12);
        pintarIcono(p, insignia, icono_, EstiloIcono::regular, 22, destacada_ ? QColor(Qt::white) : c.accent);
        const qreal x = insignia.right() + 16;
        // The text runs from 16 px right of the badge to 10 px before the chevron; only the
        // caption is elided to that width, and the title is drawn clipped.
        const QRectF chevron(caja.right() - 18 - 18, caja.center().y() - 9, 18, 18);
        pintarIcono(p, chevron, QStringLiteral("caret-right"), EstiloIcono::bold, 16, tenue);
        const qreal ancho = chevron.left() - 10 - x;
        p.setFont(AppType::fuente(QStringLiteral("Inter"), 15, 600, -0.15));
        p.setPen(frente);
        p.drawText(QRectF(x, caja.center().y() - 21, ancho, 22), Qt::AlignLeft | Qt::AlignVCenter, titulo_);
        const QFont f = AppType::fuente(QStringLiteral("Inter"), 12.5, 400);
        p.setFont(f);
        p.setPen(tenue);
        p.drawText(QRectF(x, caja.center().y() + 1, ancho, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(f).elidedText(texto_, Qt::ElideRight, ancho));
    }

private:
    // Each animation starts from the current hover_, so leaving halfway through an enter reverses
    // smoothly instead of jumping; when AppMotion::of gives 0, the state is set at once.
    void animar(qreal destino)
    {
        const int dur = AppMotion::of(120);
        anim_->stop();
        if (dur == 0) {
            hover_ = destino;
            update();
            return;
        }
        anim_->setDuration(dur);
        anim_->setStartValue(hover_);
        anim_->setEndValue(destino);
        anim_->start();
    }
    QString icono_, titulo_, texto_;
    bool destacada_;
    std::function<void()> alPulsar_;
    qreal hover_ = 0;
    QVariantAnimation *anim_;
};

// The welcome pane: two choices, with the brand header above them on narrow windows.
class OpcionesBienvenida : public QWidget {
public:
    // The content column is at most 380 px wide and is centred by equal stretches on both sides.
    OpcionesBienvenida(std::function<void()> alLogin, std::function<void()> alRegistro, QWidget *padre) : QWidget(padre)
    {
        setObjectName(QStringLiteral("welcomeOptions"));
        QWidget *lienzo = pagina_acceso::lienzo(this, true);
        auto *fila = new QHBoxLayout(lienzo);
        fila->setContentsMargins(32, 40, 32, 40);
        fila->addStretch(1);
        auto *col = new QWidget(lienzo);
        col->setMaximumWidth(380);
        col->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        fila->addWidget(col, 100, Qt::AlignVCenter);
        fila->addStretch(1);

        auto *c = new QVBoxLayout(col);
        // The cards keep a few pixels around them for their shadow; the texts line up with the cards.
        c->setContentsMargins(0, 0, 0, 0);
        c->setSpacing(0);
        cabecera_ = new QWidget(col);
        cabecera_->setObjectName(QStringLiteral("cabeceraMarca"));
        auto *cab = new QHBoxLayout(cabecera_);
        cab->setContentsMargins(6, 0, 0, 32);
        cab->setSpacing(12);
        cab->addWidget(new MarcaOrvane(40, 10, cabecera_));
        auto *textos = new QVBoxLayout;
        textos->setSpacing(0);
        auto *nombre = new QLabel(QStringLiteral("ORVANE VEL"), cabecera_);
        nombre->setFont(AppType::fuente(QStringLiteral("Inter"), 15, 900, 1.5));
        textos->addWidget(nombre);
        textos->addWidget(AppType::etiqueta(QStringLiteral("Gestión empresarial"), AppTextStyle::caption, nullptr, cabecera_));
        cab->addLayout(textos);
        cab->addStretch(1);
        // The name's colour comes from the theme's text1 through the palette; the lambda passed to
        // alCambiarTema sets it again each time it runs.
        alCambiarTema(nombre, [nombre] {
            QPalette p = nombre->palette();
            p.setColor(QPalette::WindowText, OrvaneColors::c().text1);
            nombre->setPalette(p);
        });
        c->addWidget(cabecera_);

        auto *titulo = AppType::etiqueta(QStringLiteral("Bienvenido"), AppTextStyle::display, nullptr, col);
        titulo->setObjectName(QStringLiteral("titulo"));
        titulo->setContentsMargins(6, 0, 0, 0);
        c->addWidget(titulo);
        c->addSpacing(6);
        auto *sub = AppType::etiqueta(QStringLiteral("¿Qué deseas hacer hoy?"), AppTextStyle::bodyMuted, nullptr, col);
        sub->setObjectName(QStringLiteral("subtitulo"));
        sub->setContentsMargins(6, 0, 0, 0);
        c->addWidget(sub);
        c->addSpacing(28);
        auto *login = new TarjetaOpcion(QStringLiteral("sign-in"), QStringLiteral("Iniciar sesión"),
                                        QStringLiteral("Accede a tu cuenta existente"), true, std::move(alLogin), col);
        login->setObjectName(QStringLiteral("opcionIniciarSesion"));
        c->addWidget(login);
        c->addSpacing(8);
        auto *unirse = new TarjetaOpcion(QStringLiteral("buildings"), QStringLiteral("Unirse"),
                                         QStringLiteral("Registra tu empresa en Orvane"), false, std::move(alRegistro), col);
        unirse->setObjectName(QStringLiteral("opcionUnirse"));
        c->addWidget(unirse);
    }
    // The brand header appears only on narrow windows, because wide windows already show the
    // branding side.
    void setAngosto(bool angosto) { cabecera_->setVisible(angosto); }

private:
    QWidget *cabecera_;
};
}

PaginaBienvenida::PaginaBienvenida(AmbitoRaiz &ambito, ModoBienvenida modo, QWidget *parent)
    : QWidget(parent), ambito_(ambito), modo_(modo)
{
    setObjectName(QStringLiteral("homeScreen"));
    izquierda_ = new FondoMarca(this);
    izquierda_->setObjectName(QStringLiteral("ladoMarca"));
    // The branding switcher slides vertically and the pane switcher horizontally, both over 320
    // ms.
    marca_ = new ConmutadorAnimado({.duracionMs = 320, .fraccion = 0.03, .vertical = true}, izquierda_);
    derecha_ = new QWidget(this);
    derecha_->setObjectName(QStringLiteral("panelDerecho"));
    panel_ = new ConmutadorAnimado({.duracionMs = 320, .fraccion = 0.06, .vertical = false}, derecha_);
    auto *ld = new QVBoxLayout(derecha_);
    ld->setContentsMargins(0, 0, 0, 0);
    ld->addWidget(panel_);
    auto *li = new QVBoxLayout(izquierda_);
    li->setContentsMargins(0, 0, 0, 0);
    li->addWidget(marca_);

    auto *fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);
    // The branding side takes all the leftover width, while the right pane gets a fixed width on
    // wide windows.
    fila->addWidget(izquierda_, 1);
    fila->addWidget(derecha_, 0);

    // This uses the width at construction; resizeEvent corrects it once the real size is known.
    amplio_ = width() >= kAnchoMinimoAmplio;
    panel_->mostrar(construirPanel(modo_), clave(modo_));
    actualizarDisposicion(false);
}

// The key passed to the switcher along with each pane; a value outside the enum gives an empty
// key.
QString PaginaBienvenida::clave(ModoBienvenida modo)
{
    switch (modo) {
    case ModoBienvenida::Welcome: return QStringLiteral("welcome");
    case ModoBienvenida::Login: return QStringLiteral("login");
    case ModoBienvenida::Registro: return QStringLiteral("registro");
    }
    return {};
}

// Each call creates a new pane parented to derecha_, and its callbacks return through irA.
QWidget *PaginaBienvenida::construirPanel(ModoBienvenida modo)
{
    switch (modo) {
    case ModoBienvenida::Welcome: {
        auto *w = new OpcionesBienvenida([this] { irA(ModoBienvenida::Login); }, [this] { irA(ModoBienvenida::Registro); }, derecha_);
        w->setAngosto(!amplio_);
        return w;
    }
    case ModoBienvenida::Login: {
        auto *form = new LoginForm(ambito_, [this] { irA(ModoBienvenida::Registro); }, [this] { irA(ModoBienvenida::Welcome); },
                                   derecha_);
        connect(form, &LoginForm::accesoSuperPedido, this, &PaginaBienvenida::accesoSuperPedido);
        connect(form, &LoginForm::sesionIniciada, this, &PaginaBienvenida::sesionIniciada);
        return form;
    }
    case ModoBienvenida::Registro:
        // The step is reset before the pane is returned, so the branding that actualizarMarca
        // builds afterwards for this mode starts at step 0.
        pasoRegistro_ = 0;
        return new RegistroForm({.alVolver = [this] { irA(ModoBienvenida::Welcome); },
                                 .alRegistrado = [this] { irA(ModoBienvenida::Login); },
                                 .alCambiarPaso =
                                     [this](int paso) {
                                         pasoRegistro_ = paso;
                                         // Null on narrow windows or while other branding is
                                         // shown; the step is still kept in pasoRegistro_ for
                                         // branding built later.
                                         if (auto *b = registroBranding())
                                             b->setPaso(paso);
                                     }},
                                derecha_);
    }
    return nullptr;
}

void PaginaBienvenida::irA(ModoBienvenida modo)
{
    // Asking for the current mode does nothing, so the pane is not rebuilt and its input is not
    // lost.
    if (modo == modo_)
        return;
    // modo_ must be set before actualizarDisposicion, which reads it to pick the branding and the
    // target width.
    modo_ = modo;
    panel_->mostrar(construirPanel(modo), clave(modo));
    actualizarDisposicion(true);
}

LoginForm *PaginaBienvenida::loginForm() const
{
    // Null when the pane shown now is of another type.
    return qobject_cast<LoginForm *>(panel_->actual());
}

RegistroForm *PaginaBienvenida::registroForm() const
{
    return qobject_cast<RegistroForm *>(panel_->actual());
}

BrandingPanel *PaginaBienvenida::brandingPanel() const
{
    // Null on narrow windows, where the branding switcher shows nothing.
    return amplio_ ? qobject_cast<BrandingPanel *>(marca_->actual()) : nullptr;
}

RegistroBrandingContent *PaginaBienvenida::registroBranding() const
{
    return amplio_ ? qobject_cast<RegistroBrandingContent *>(marca_->actual()) : nullptr;
}

QWidget *PaginaBienvenida::ladoMarca() const
{
    return amplio_ ? izquierda_ : nullptr;
}

// Builds new branding content on every call: registration branding at pasoRegistro_ in Registro
// mode, the carousel in other modes.
void PaginaBienvenida::actualizarMarca()
{
    if (!amplio_) {
        // The branding side (and the carousel's timer) exists only on wide windows.
        marca_->mostrar(nullptr, QString());
        return;
    }
    if (modo_ == ModoBienvenida::Registro)
        marca_->mostrar(new RegistroBrandingContent(pasoRegistro_, [this] { irA(ModoBienvenida::Welcome); }),
                        QStringLiteral("registro"));
    else
        marca_->mostrar(new BrandingPanel, QStringLiteral("carrusel"));
}

void PaginaBienvenida::actualizarDisposicion(bool animarAncho)
{
    izquierda_->setVisible(amplio_);
    if (auto *w = dynamic_cast<OpcionesBienvenida *>(panel_->actual()))
        w->setAngosto(!amplio_);
    actualizarMarca();
    if (!amplio_) {
        if (animAncho_)
            animAncho_->stop();
        derecha_->setMinimumWidth(0);
        derecha_->setMaximumWidth(QWIDGETSIZE_MAX);
        // On narrow windows the right pane drops its fixed width and stretches across the whole
        // window.
        static_cast<QHBoxLayout *>(layout())->setStretchFactor(derecha_, 1);
        return;
    }
    static_cast<QHBoxLayout *>(layout())->setStretchFactor(derecha_, 0);
    const int destino = modo_ == ModoBienvenida::Registro ? kAnchoPanelRegistro : kAnchoPanel;
    const int dur = AppMotion::of(320);
    // A maximum of QWIDGETSIZE_MAX means the pane has no fixed width yet (first wide layout, or
    // just after a narrow one), so it starts at the target and does not animate. Going from login
    // to registro animates from 460 to 540.
    const int desde = derecha_->maximumWidth() == QWIDGETSIZE_MAX ? destino : derecha_->maximumWidth();
    if (animAncho_)
        animAncho_->stop();
    if (!animarAncho || dur == 0 || desde == destino) {
        derecha_->setFixedWidth(destino);
        return;
    }
    auto *anim = new QVariantAnimation(this);
    anim->setStartValue(desde);
    anim->setEndValue(destino);
    anim->setDuration(dur);
    anim->setEasingCurve(QEasingCurve::InOutCubic);
    // The derecha_ context object stops updates if the pane is destroyed; animAncho_ is a QPointer
    // and goes null when the animation deletes itself.
    connect(anim, &QVariantAnimation::valueChanged, derecha_, [this](const QVariant &v) { derecha_->setFixedWidth(v.toInt()); });
    animAncho_ = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void PaginaBienvenida::resizeEvent(QResizeEvent *e)
{
    const bool amplio = width() >= kAnchoMinimoAmplio;
    // Only crossing 860 px re-lays out: 900 to 870 does nothing, while 870 to 850 switches to the
    // narrow layout.
    if (amplio != amplio_) {
        amplio_ = amplio;
        actualizarDisposicion(false);
    }
    QWidget::resizeEvent(e);
}

void PaginaBienvenida::paintEvent(QPaintEvent *)
{
    // Fills the page with the theme's background colour on every paint.
    QPainter(this).fillRect(rect(), OrvaneColors::c().bg);
}
