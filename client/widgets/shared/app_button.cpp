/*
 * Implements three press and surface widgets of the kit. AppButton is a painted button with four
 * colour variants, a spinner while it loads or while its async action runs, and a press-scale
 * animation. OrvanePressable is a container that paints only a hover, press and keyboard-focus
 * tint and calls its tap callback. OrvaneSurface is a rounded card that reserves margins for its
 * shadow. AppButton works out its enabled state from its own flags (loading, busy, has an action)
 * together with any enable or disable from outside, which changeEvent records so that
 * actualizarEstado does not undo it. Clicks go through alPulsar, which prefers the async action
 * and blocks a second start until it finishes.
 */
#include "widgets/shared/app_button.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "theme/app_loader.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_icon_view.h"

// ---------------------------------------------------------------- AppButton

AppButton *AppButton::primary(const QString &t, AppButtonOpciones op, QWidget *p)
{
    return new AppButton(Variante::primary, t, std::move(op), p);
}
AppButton *AppButton::secondary(const QString &t, AppButtonOpciones op, QWidget *p)
{
    return new AppButton(Variante::secondary, t, std::move(op), p);
}
// Danger buttons always size to their text, because any width in the options is dropped.
AppButton *AppButton::danger(const QString &t, AppButtonOpciones op, QWidget *p)
{
    op.width = 0;
    return new AppButton(Variante::danger, t, std::move(op), p);
}
// Ghost buttons never show the spinner: isLoading is cleared here, and setLoading ignores ghost
// buttons.
AppButton *AppButton::ghost(const QString &t, AppButtonOpciones op, QWidget *p)
{
    op.isLoading = false;
    return new AppButton(Variante::ghost, t, std::move(op), p);
}

AppButton::AppButton(Variante variante, const QString &texto, AppButtonOpciones op, QWidget *parent)
    : QAbstractButton(parent), variante_(variante), icono_(op.icono), onPressed_(std::move(op.onPressed)),
      onPressedAsync_(std::move(op.onPressedAsync)), cargando_(op.isLoading), small_(op.small), ancho_(op.width)
{
    setText(texto);
    setAccessibleName(texto);
    setAttribute(Qt::WA_Hover);
    // A positive width fixes the horizontal size; otherwise the width follows sizeHint.
    setSizePolicy(ancho_ > 0 ? QSizePolicy::Fixed : QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (ancho_ > 0)
        setFixedWidth(ancho_);
    setFixedHeight(small_ ? 30 : 38);
    giro_ = new QTimer(this);
    // The timer ticks about every 16 ms, and fase_ moves by the same 16 and wraps at 1333, so the
    // phase passed to the spinner painter runs from 0 to 1332.
    giro_->setInterval(16);
    connect(giro_, &QTimer::timeout, this, [this] {
        fase_ = (fase_ + 16) % 1333;
        update();
    });
    // The action runs on clicked, which needs the release inside the button, while pressed and
    // released only drive the scale.
    connect(this, &QAbstractButton::clicked, this, &AppButton::alPulsar);
    connect(this, &QAbstractButton::pressed, this, [this] { animarEscala(0.97); });
    connect(this, &QAbstractButton::released, this, [this] { animarEscala(1.0); });
    actualizarEstado();
}

bool AppButton::activo() const
{
    // A button with no callback stays disabled, as does one that is loading or running its async
    // action.
    return !cargando_ && !ocupado_ && (onPressed_ || onPressedAsync_);
}

void AppButton::setOnPressed(std::function<void()> f)
{
    onPressed_ = std::move(f);
    actualizarEstado();
}

void AppButton::setOnPressedAsync(std::function<QCoro::Task<>()> f)
{
    onPressedAsync_ = std::move(f);
    actualizarEstado();
}

void AppButton::setLoading(bool cargando)
{
    if (variante_ == Variante::ghost)
        return;
    cargando_ = cargando;
    actualizarEstado();
}

void AppButton::setIcono(const QString &nombre)
{
    icono_ = nombre;
    updateGeometry();
    update();
}

void AppButton::actualizarEstado()
{
    // cambiandoInterno_ marks this setEnabled as the button's own, so changeEvent does not take it
    // for a disable from outside.
    cambiandoInterno_ = true;
    setEnabled(activo() && !bloqueoExterno_);
    cambiandoInterno_ = false;
    setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The timer runs only while the spinner is drawn, which is both when loading and while an
    // async action runs.
    if (cargando_ || ocupado_)
        giro_->start();
    else
        giro_->stop();
    // A disabled button drops any pending press scale so it is not painted shrunk.
    if (!isEnabled())
        escala_ = 1.0;
    update();
}

void AppButton::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange && !cambiandoInterno_) {
        // Someone else enabled or disabled the button: keep that choice across our own state changes.
        bloqueoExterno_ = !isEnabled();
        // An enable from outside cannot turn on a button that is busy or has no action, so it is
        // disabled again. bloqueoExterno_ stays false, so the button enables itself once activo()
        // becomes true.
        if (isEnabled() && !activo()) {
            cambiandoInterno_ = true;
            setEnabled(false);
            cambiandoInterno_ = false;
        }
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QAbstractButton::changeEvent(e);
}

void AppButton::alPulsar()
{
    if (!activo())
        return;
    // When both callbacks are set, only the async one runs.
    if (onPressedAsync_)
        ejecutarAsync();
    else if (onPressed_)
        onPressed_();
}

QCoro::Task<> AppButton::ejecutarAsync()
{
    // Blocks a second start: a click while the action is still running returns at once.
    if (ocupado_)
        co_return;
    // The button may be deleted while the action is suspended, so members are touched afterwards
    // only through the checked QPointer.
    QPointer<AppButton> self(this);
    // The coroutine holds its own copy of the callable, so replacing onPressedAsync_ during the
    // await does not affect the running action.
    auto accion = onPressedAsync_;
    ocupado_ = true;
    actualizarEstado();
    // Exceptions from the action are logged and swallowed so that the busy state is still cleared
    // below.
    try {
        co_await accion();
    } catch (const std::exception &e) {
        qWarning("Acción del botón \"%s\" falló: %s", qPrintable(text()), e.what());
    } catch (...) {
        qWarning("Acción del botón \"%s\" falló", qPrintable(text()));
    }
    if (self) {
        self->ocupado_ = false;
        self->actualizarEstado();
    }
}

void AppButton::animarEscala(qreal destino)
{
    // A disabled button never shrinks and is brought back to full size instead.
    if (!isEnabled())
        destino = 1.0;
    const int dur = AppMotion::of(120);
    // A release can interrupt a running press animation; the new one starts from the current
    // escala_.
    if (animEscala_)
        animEscala_->stop();
    // When the motion duration comes back as 0, the scale is set at once with no animation.
    if (dur == 0) {
        escala_ = destino;
        update();
        return;
    }
    // The animation is created on first use and then reused.
    if (!animEscala_) {
        animEscala_ = new QVariantAnimation(this);
        animEscala_->setEasingCurve(AppMotion::curvaSuave());
        connect(animEscala_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            escala_ = v.toReal();
            update();
        });
    }
    animEscala_->setDuration(dur);
    animEscala_->setStartValue(escala_);
    animEscala_->setEndValue(destino);
    animEscala_->start();
}

void AppButton::enterEvent(QEnterEvent *e)
{
    hover_ = true;
    update();
    QAbstractButton::enterEvent(e);
}

void AppButton::leaveEvent(QEvent *e)
{
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void AppButton::focusInEvent(QFocusEvent *e)
{
    // The focus ring shows only for Tab or Backtab focus, not for clicks or focus set by the
    // program.
    focoVisible_ = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(e);
}

void AppButton::focusOutEvent(QFocusEvent *e)
{
    focoVisible_ = false;
    QAbstractButton::focusOutEvent(e);
}

void AppButton::keyPressEvent(QKeyEvent *e)
{
    // Enter activates like Space does.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && isEnabled()) {
        // click() also emits pressed and released, so the scale animation plays for the keyboard
        // as well.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(e);
}

QSize AppButton::sizeHint() const
{
    const int alto = small_ ? 30 : 38;
    if (ancho_ > 0)
        return {ancho_, alto};
    const QFontMetricsF fm(AppType::fuente(QStringLiteral("Inter"), small_ ? 12 : 13, 600), this);
    // Example: a regular button whose text is 80 px wide asks for 40 + 80 + 2 = 122 px, plus 24
    // with an icon, rounded up.
    qreal w = 2 * (small_ ? 14 : 20) + fm.horizontalAdvance(text()) + 2;
    if (!icono_.isEmpty())
        w += (small_ ? 14 : 16) + 8;
    return {qCeil(w), alto};
}

QSize AppButton::minimumSizeHint() const
{
    return {small_ ? 60 : 72, small_ ? 30 : 38};
}

void AppButton::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    const bool habil = isEnabled();
    const bool presion = isDown() && habil;
    const bool hov = hover_ && habil;
    QColor relleno = Qt::transparent, borde = Qt::transparent, frente;
    switch (variante_) {
    case Variante::primary:
        // Primary and danger buttons fill with the border colour when disabled; hover and press
        // share one colour.
        relleno = !habil ? c.border : (hov || presion) ? c.accentHover : c.accentStrong;
        frente = Qt::white;
        break;
    case Variante::secondary:
        relleno = !habil ? c.surfaceAlt : (hov || presion) ? c.surfaceAlt : c.surface;
        borde = (hov && habil) ? c.borderStrong : c.border;
        frente = c.text1;
        break;
    case Variante::danger:
        relleno = !habil ? c.border : c.danger;
        if (habil && (hov || presion))
            borde = mezclar(c.danger, Qt::black, 0.18);
        frente = Qt::white;
        break;
    case Variante::ghost:
        relleno = presion ? c.border : hov ? c.surfaceAlt : QColor(Qt::transparent);
        frente = hov ? c.text1 : c.text2;
        break;
    }
    const bool cargandoVista = cargando_ || ocupado_;
    // Every disabled variant draws its foreground in text4, overriding the variant's choice.
    if (!habil)
        frente = c.text4;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF caja = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Scaling about the centre keeps the press shrink centred.
    if (escala_ != 1.0) {
        p.translate(caja.center());
        p.scale(escala_, escala_);
        p.translate(-caja.center());
    }
    // The keyboard ring is a 15 % accent halo over the full rect, and the body then shrinks by 2
    // px on each side so the halo shows around it.
    if (focoVisible_ && habil) {
        p.setPen(Qt::NoPen);
        p.setBrush(conOpacidad(c.accent, 0.15));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        caja.adjust(2, 2, -2, -2);
    }
    p.setPen(borde.alpha() ? QPen(borde, 1) : Qt::NoPen);
    p.setBrush(relleno);
    p.drawRoundedRect(caja, 9, 9);

    // While loading or busy, a 16×16 spinner in the foreground colour replaces the icon and label.
    if (cargandoVista) {
        const QRectF r(caja.center() - QPointF(8, 8), QSizeF(16, 16));
        AppLoader::pintarSpinner(p, r, 2, frente, fase_);
        return;
    }
    const qreal pad = small_ ? 14 : 20, tamIcono = small_ ? 14 : 16;
    const QFont f = AppType::fuente(QStringLiteral("Inter"), small_ ? 12 : 13, 600);
    const QFontMetricsF fm(f, this);
    // The room for the label uses the same padding and 2 px slack as sizeHint, so a button at its
    // size hint shows the whole text and a narrower one elides at the right.
    qreal disponible = caja.width() - 2 * pad + 2;
    const bool conIcono = !icono_.isEmpty();
    if (conIcono)
        disponible -= tamIcono + 8;
    const QString etiqueta = fm.elidedText(text(), Qt::ElideRight, qMax<qreal>(0, disponible));
    const qreal anchoContenido = fm.horizontalAdvance(etiqueta) + (conIcono ? tamIcono + 8 : 0);
    // The icon and label are centred together as one block.
    qreal x = caja.center().x() - anchoContenido / 2;
    if (conIcono) {
        pintarIcono(p, QRectF(x, caja.center().y() - tamIcono / 2, tamIcono, tamIcono), icono_, EstiloIcono::regular,
                    tamIcono, frente);
        x += tamIcono + 8;
    }
    p.setFont(f);
    p.setPen(frente);
    p.drawText(QRectF(x, caja.top(), fm.horizontalAdvance(etiqueta) + 1, caja.height()),
               Qt::AlignVCenter | Qt::AlignLeft, etiqueta);
}

// ---------------------------------------------------------------- OrvanePressable

OrvanePressable::OrvanePressable(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    contenido_ = new QHBoxLayout(this);
    contenido_->setContentsMargins(0, 0, 0, 0);
    contenido_->setSpacing(0);
    actualizarCursor();
}

void OrvanePressable::setOnTap(std::function<void()> f)
{
    onTap_ = std::move(f);
    // Only a tappable pressable takes Tab focus, and clearing the callback also drops hover and
    // press so nothing stays tinted.
    setFocusPolicy(onTap_ ? Qt::TabFocus : Qt::NoFocus);
    if (!onTap_)
        hover_ = presionado_ = false;
    actualizarCursor();
    update();
}

void OrvanePressable::setRadio(qreal radio)
{
    radio_ = radio;
    update();
}

void OrvanePressable::setTinte(RolColor rol)
{
    tinte_ = rol;
    update();
}

void OrvanePressable::setPadding(QMargins m)
{
    contenido_->setContentsMargins(m);
}

void OrvanePressable::setTamMinimo(bool alMenos32)
{
    // Either at least 32×32 with the content centred, or no minimum with the default alignment.
    setMinimumSize(alMenos32 ? QSize(32, 32) : QSize(0, 0));
    contenido_->setAlignment(alMenos32 ? Qt::AlignCenter : Qt::Alignment());
}

void OrvanePressable::setEtiquetaAccesible(const QString &texto)
{
    setAccessibleName(texto);
}

void OrvanePressable::actualizarCursor()
{
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void OrvanePressable::enterEvent(QEnterEvent *)
{
    // Hover is tracked only while a tap callback is set.
    if (onTap_ && !hover_) {
        hover_ = true;
        update();
    }
}

void OrvanePressable::leaveEvent(QEvent *)
{
    if (hover_) {
        hover_ = false;
        update();
    }
}

void OrvanePressable::mousePressEvent(QMouseEvent *e)
{
    if (onTap_ && e->button() == Qt::LeftButton && !presionado_) {
        presionado_ = true;
        update();
    }
}

void OrvanePressable::mouseMoveEvent(QMouseEvent *e)
{
    if (presionado_ && !rect().contains(e->position().toPoint())) {
        presionado_ = false;  // dragged off: the press is cancelled
        update();
    }
}

void OrvanePressable::mouseReleaseEvent(QMouseEvent *e)
{
    // The tap fires only for a left-button release inside the rect that ends a press started here
    // and not cancelled by dragging off.
    const bool era = presionado_;
    if (presionado_) {
        presionado_ = false;
        update();
    }
    if (era && onTap_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        auto f = onTap_;  // the callback may replace or delete us
        QPointer<OrvanePressable> self(this);
        // tapped is emitted after the callback, and only if the widget still exists.
        f();
        if (self)
            emit self->tapped();
    }
}

void OrvanePressable::focusInEvent(QFocusEvent *e)
{
    // The ring marks the keyboard's place; a focus given by the program or a click shows none.
    foco_ = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
    update();
}

void OrvanePressable::focusOutEvent(QFocusEvent *)
{
    foco_ = false;
    update();
}

void OrvanePressable::paintEvent(QPaintEvent *)
{
    // Without a tap callback nothing is painted, so the pressable looks like plain content.
    if (!onTap_)
        return;
    const QColor tinte = tinte_ ? OrvaneColors::c().*tinte_ : OrvaneColors::c().accent;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The radius is capped at half the shorter side; for example, radius 12 on a 20×40 widget
    // becomes 10.
    const qreal r = qMin(radio_, qMin(width(), height()) / 2.0);
    if (presionado_ || hover_) {
        p.setPen(Qt::NoPen);
        p.setBrush(conOpacidad(tinte, presionado_ ? 0.10 : 0.05));
        p.drawRoundedRect(QRectF(rect()), r, r);
    }
    if (foco_) {
        // The 2 px ring is inset by 1 px so it lies wholly inside the widget.
        p.setPen(QPen(conOpacidad(tinte, 0.24), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r, r);
    }
}

OrvanePressable *OrvanePressable::botonIcono(const BotonIcono &op, QWidget *parent)
{
    auto *b = new OrvanePressable(parent);
    b->setRadio(op.radio);
    b->setTinte(op.tinte);
    b->setPadding(QMargins(op.padding, op.padding, op.padding, op.padding));
    b->setTamMinimo(op.tamMinimo);
    auto *i = new AppIconView(op.icono, op.tam, op.color, b);
    i->setIcono(op.icono, op.estilo);
    b->contenido()->addWidget(i, 0, Qt::AlignCenter);
    // The tooltip doubles as the accessible name; without a tooltip, no name is set here.
    if (!op.tooltip.isEmpty()) {
        b->setToolTip(op.tooltip);
        b->setEtiquetaAccesible(op.tooltip);
    }
    b->setOnTap(op.onTap);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

// ---------------------------------------------------------------- OrvaneSurface

OrvaneSurface::OrvaneSurface(OrvaneElevation elevacion, qreal radio, QWidget *parent)
    : QWidget(parent), elevacion_(elevacion), radio_(radio)
{
    contenido_ = new QVBoxLayout(this);
    contenido_->setSpacing(0);
    // The shadow margin is applied even with no padding, so content never sits in the shadow area.
    setPadding({});
}

void OrvaneSurface::setPadding(QMargins m)
{
    padding_ = m;
    // The layout margins are the elevation's shadow margin plus the caller's padding; caja()
    // removes the same shadow margin to get the card's rect.
    contenido_->setContentsMargins(margenSombra(elevacion_) + m);
}

void OrvaneSurface::setColor(RolColor rol)
{
    color_ = rol;
    update();
}

QRectF OrvaneSurface::caja() const
{
    return QRectF(rect()).marginsRemoved(QMarginsF(margenSombra(elevacion_)));
}

void OrvaneSurface::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = caja();
    // Shadows are drawn first, outside the card, chosen by the elevation and by whether the theme
    // is dark.
    pintarSombras(p, box, radio_, sombrasDe(elevacion_, c.oscuro));
    QPainterPath forma;
    forma.addRoundedRect(box, radio_, radio_);
    // color_ points to a colour member of the theme; when it is unset, the fill is surface.
    p.fillPath(forma, color_ ? c.*color_ : c.surface);
    p.save();
    // The clip keeps the 1 px top highlight inside the rounded corners. The highlight is faint
    // white on the dark theme and nearly opaque white on the light one.
    p.setClipPath(forma);
    p.fillRect(QRectF(box.left(), box.top(), box.width(), 1),
               c.oscuro ? QColor(255, 255, 255, 0x0F) : QColor(255, 255, 255, 0xE6));
    p.restore();
    // The border is drawn last, over the fill and the highlight, and inset half a pixel so the 1
    // px line falls on whole pixels.
    p.setPen(QPen(c.borderSubtle, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radio_, radio_);
}
