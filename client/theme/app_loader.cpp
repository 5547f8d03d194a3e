/*
 * Draws an animated arc spinner. While the widget is shown, a 16 ms timer advances the phase and
 * repaints it. A single-shot 150 ms timer started on show then fades the opacity from 0 to 1,
 * unless setInmediato skipped the delay. paintEvent draws nothing while the opacity is 0, so a
 * wait shorter than the delay never shows.
 */
#include "theme/app_loader.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include "theme/app_motion.h"
#include "theme/orvane_colors.h"

AppLoader::AppLoader(int tam, QColor color, QWidget *parent) : QWidget(parent), tam_(tam), color_(color)
{
    setFixedSize(tam, tam);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    giro_ = new QTimer(this);
    giro_->setInterval(16);
    connect(giro_, &QTimer::timeout, this, [this] {
        // The phase, in ms, wraps at 1333, one cycle of pintarSpinner; each tick adds 16 ms.
        fase_ = (fase_ + 16) % 1333;
        update();
    });
    retardo_ = new QTimer(this);
    retardo_->setSingleShot(true);
    retardo_->setInterval(150);
    connect(retardo_, &QTimer::timeout, this, [this] {
        const int dur = AppMotion::of(180);
        // Under reduced motion the duration is 0 and the spinner appears at once.
        if (dur == 0) {
            opacidad_ = 1;
            update();
            return;
        }
        fundido_ = new QVariantAnimation(this);
        fundido_->setStartValue(0.0);
        fundido_->setEndValue(1.0);
        fundido_->setDuration(dur);
        fundido_->setEasingCurve(QEasingCurve::OutCubic);
        connect(fundido_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            opacidad_ = v.toReal();
            update();
        });
        fundido_->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void AppLoader::setInmediato(bool inmediato)
{
    inmediato_ = inmediato;
    if (inmediato) {
        retardo_->stop();
        opacidad_ = 1;
        update();
    }
}

void AppLoader::setStroke(qreal grosor)
{
    grosor_ = grosor;
    update();
}

void AppLoader::showEvent(QShowEvent *)
{
    giro_->start();
    if (!inmediato_) {
        // Each show that is not immediate starts again from invisible, so a spinner shown again
        // waits out the delay once more.
        opacidad_ = 0;
        retardo_->start();
    }
}

void AppLoader::hideEvent(QHideEvent *)
{
    // Stopping both timers halts the repaints and cancels a pending fade-in while hidden.
    giro_->stop();
    retardo_->stop();
}

void AppLoader::pintarSpinner(QPainter &p, const QRectF &rect, qreal grosor, const QColor &color, int fase)
{
    // An arc that turns and breathes, like the toolkit's indeterminate circular indicator.
    const qreal t = (fase % 1333) / 1333.0;
    // Two full turns per cycle, while the arc sweeps from 30° at t=0 to 270° at t=0.5 and back to
    // 30°.
    const qreal rot = t * 360.0 * 2;
    const qreal barrido = 30 + 240 * (0.5 - 0.5 * std::cos(t * 2 * M_PI));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, grosor, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // Inset by half the pen width so the stroke stays inside rect.
    const QRectF r = rect.adjusted(grosor / 2, grosor / 2, -grosor / 2, -grosor / 2);
    // Qt angles are in sixteenths of a degree; negative values run clockwise.
    p.drawArc(r, int(-rot * 16), int(-barrido * 16));
    p.restore();
}

void AppLoader::paintEvent(QPaintEvent *)
{
    if (opacidad_ <= 0)
        return;
    QPainter p(this);
    p.setOpacity(opacidad_);
    pintarSpinner(p, rect(), grosor_, color_.isValid() ? color_ : OrvaneColors::c().accent, fase_);
}
