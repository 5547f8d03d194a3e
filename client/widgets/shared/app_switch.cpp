/*
 * Draws and drives the on/off switch. setValue records the value and animates pos_ from where the
 * thumb stands toward 0 or 1. Each animation step repaints, and paintEvent blends the track colour
 * and places the thumb by pos_. Clicks and Space never change valor_ themselves: they emit changed
 * with the opposite value and wait for the caller's setValue.
 */
#include "widgets/shared/app_switch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include "theme/app_motion.h"
#include "theme/app_theme.h"

namespace {
constexpr qreal kAncho = 40, kAlto = 22;
}

AppSwitch::AppSwitch(const QString &label, QWidget *parent) : QWidget(parent), label_(label)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    anim_ = new QVariantAnimation(this);
    anim_->setEasingCurve(AppMotion::curvaEstandar());
    // Each animation step moves the thumb and repaints. Because the start value is read from pos_,
    // a value set mid-run starts from the thumb's current place instead of jumping.
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        pos_ = v.toReal();
        update();
    });
}

void AppSwitch::setValue(bool valor)
{
    if (valor == valor_)
        return;
    valor_ = valor;
    // Stopping first lets a reversal mid-way run back from the current pos_ rather than finishing
    // the old transition.
    anim_->stop();
    const int dur = AppMotion::of(160);
    // When the duration comes back as 0 or the widget is hidden, the thumb jumps straight to its
    // end, so nothing is left to animate later.
    if (dur == 0 || !isVisible()) {
        pos_ = valor ? 1 : 0;
        update();
        return;
    }
    anim_->setDuration(dur);
    anim_->setStartValue(pos_);
    anim_->setEndValue(valor ? 1.0 : 0.0);
    anim_->start();
}

QRectF AppSwitch::rectInterruptor() const
{
    // The 40 × 22 box sits 1 px in from the right edge and is centred vertically. In a 200 × 32
    // row it spans x 159..199 and y 5..27.
    return {width() - kAncho - 1, (height() - kAlto) / 2.0, kAncho, kAlto};
}

QSize AppSwitch::sizeHint() const
{
    const QFontMetrics fm(AppType::fuente(AppTextStyle::body));
    // The label's width plus a 16 px gap, plus the switch and 2 px of margin. With no label it is
    // only the switch's 42 px.
    return {(label_.isEmpty() ? 0 : fm.horizontalAdvance(label_) + 16) + int(kAncho) + 2, 32};
}

QSize AppSwitch::minimumSizeHint() const
{
    return {int(kAncho) + 2, 32};
}

void AppSwitch::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!label_.isEmpty()) {
        p.setFont(AppType::fuente(AppTextStyle::body));
        p.setPen(isEnabled() ? c.text1 : c.text3);
        p.drawText(QRectF(0, 0, width() - kAncho - 12, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
    }
    const QRectF r = rectInterruptor();
    const QColor apagado = c.borderStrong;
    const QColor encendido = c.accentStrong;
    QColor fondo = mezclar(apagado, encendido, pos_);
    if (!isEnabled())
        fondo = conOpacidad(fondo, 0.5);
    if (hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(conOpacidad(c.accent, 0.24));
        p.drawRoundedRect(r.adjusted(-3, -3, 3, 3), (kAlto + 6) / 2, (kAlto + 6) / 2);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fondo);
    p.drawRoundedRect(r, kAlto / 2, kAlto / 2);
    const qreal d = kAlto - 6;
    // The 16 px thumb travels 18 px, from left+3 at pos_ 0 to left+21 at pos_ 1, leaving 3 px at
    // each end.
    const qreal x = r.left() + 3 + pos_ * (kAncho - 6 - d);
    p.setBrush(QColor(Qt::white));
    p.drawEllipse(QRectF(x, r.top() + 3, d, d));
}

void AppSwitch::mouseReleaseEvent(QMouseEvent *e)
{
    // The release must land inside the widget, so a press dragged off it toggles nothing. A
    // disabled switch ignores clicks.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && isEnabled())
        emit changed(!valor_);
}

void AppSwitch::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Space) {
        emit changed(!valor_);
        return;
    }
    QWidget::keyPressEvent(e);
}

void AppSwitch::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(e);
}
