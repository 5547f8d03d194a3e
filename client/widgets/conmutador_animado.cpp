/*
 * Swaps its single child with a slide and a fade. mostrar puts the new child at full geometry and
 * replaces the outgoing one with a pixmap snapshot (Instantanea), so the real widget can be hidden
 * or deleted at once. It then runs a QVariantAnimation from 0 to 1 into progreso_. colocar turns
 * progreso_ into offsets and opacities for the child and the snapshot. terminar stops the
 * animation, drops the snapshot and the child's opacity effect, and runs both before each change
 * and when the animation finishes. Size hints follow the current child.
 */
#include "widgets/conmutador_animado.h"

#include "theme/app_motion.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QVariantAnimation>

namespace {
// Paints a picture of the child that leaves, so the child itself can go at once.
class Instantanea : public QWidget {
public:
    Instantanea(const QPixmap &imagen, QWidget *padre) : QWidget(padre), imagen_(imagen)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpacidad(qreal o)
    {
        opacidad_ = o;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setOpacity(opacidad_);
        p.drawPixmap(0, 0, imagen_);
    }

private:
    QPixmap imagen_;
    qreal opacidad_ = 1.0;
};
}

ConmutadorAnimado::ConmutadorAnimado(Opciones op, QWidget *parent) : QWidget(parent), op_(op) {}

bool ConmutadorAnimado::animando() const
{
    return anim_ && anim_->state() == QAbstractAnimation::Running;
}

void ConmutadorAnimado::mostrar(QWidget *nuevo, const QString &clave)
{
    // A repeated key changes nothing. nuevo is deleted only when it differs from the current child
    // and children aren't kept.
    if (actual_ && clave == clave_) {
        if (nuevo && nuevo != actual_.data() && !op_.conservar)
            delete nuevo;
        return;
    }
    // Settles any running change first, so at most one snapshot and one animation exist.
    terminar();
    QWidget *viejo = actual_;
    const int dur = AppMotion::of(op_.duracionMs);
    if (viejo) {
        // A snapshot is taken only when there will be an animation and the old child is actually
        // on screen.
        if (dur > 0 && isVisible() && viejo->isVisible()) {
            auto *foto = new Instantanea(viejo->grab(), this);
            foto->setGeometry(rect());
            foto->show();
            saliente_ = foto;
        }
        // Dropping a leftover effect from an interrupted change lets a kept child reappear fully
        // opaque.
        viejo->setGraphicsEffect(nullptr);
        if (op_.conservar) {
            viejo->hide();
        } else {
            viejo->hide();
            viejo->deleteLater();
        }
    }
    actual_ = nuevo;
    clave_ = clave;
    if (nuevo) {
        nuevo->setParent(this);
        nuevo->setGeometry(rect());
        nuevo->show();
        nuevo->raise();
    }
    updateGeometry();
    // Only a change from one child to another animates. A first child, or a change to none, is
    // placed at once.
    if (dur > 0 && nuevo && viejo) {
        progreso_ = 0;
        auto *efecto = new QGraphicsOpacityEffect(nuevo);
        efecto->setOpacity(0);
        nuevo->setGraphicsEffect(efecto);
        auto *anim = new QVariantAnimation(this);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        anim->setDuration(dur);
        connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            progreso_ = v.toReal();
            colocar();
        });
        connect(anim, &QVariantAnimation::finished, this, [this] { terminar(); });
        anim_ = anim;
        // DeleteWhenStopped frees the animation when it stops, and anim_, a QPointer, then reads
        // null.
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        progreso_ = 1.0;
        colocar();
    }
    emit cambiado(nuevo);
}

void ConmutadorAnimado::terminar()
{
    if (anim_) {
        // Disconnecting before stop keeps any further valueChanged or finished from reaching
        // colocar or terminar.
        anim_->disconnect(this);
        anim_->stop();
    }
    progreso_ = 1.0;
    if (saliente_)
        saliente_->deleteLater();
    saliente_ = nullptr;
    if (actual_)
        actual_->setGraphicsEffect(nullptr);
    colocar();
}

void ConmutadorAnimado::colocar()
{
    const QRect r = rect();
    // For example, at progreso_ 0.5 the incoming child is at 0.875 and the snapshot at 0.125. With
    // fraccion 0.04 and width 1000, both are shifted round(0.125 × 0.04 × 1000) = 5 px, and both
    // have opacity 0.875.
    const qreal entrada = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progreso_);
    const qreal salida = QEasingCurve(QEasingCurve::InCubic).valueForProgress(progreso_);
    auto desplazar = [&](qreal f) {
        return op_.vertical ? QPoint(0, qRound(f * op_.fraccion * r.height()))
                            : QPoint(qRound(f * op_.fraccion * r.width()), 0);
    };
    if (actual_) {
        actual_->setGeometry(r.translated(desplazar(1.0 - entrada)));
        if (auto *e = qobject_cast<QGraphicsOpacityEffect *>(actual_->graphicsEffect()))
            e->setOpacity(entrada);
    }
    // saliente_ only ever holds an Instantanea, which makes this cast valid.
    if (auto *foto = static_cast<Instantanea *>(saliente_.data())) {
        foto->setGeometry(r.translated(desplazar(salida)));
        foto->setOpacidad(1.0 - salida);
    }
}

void ConmutadorAnimado::resizeEvent(QResizeEvent *)
{
    colocar();
}

bool ConmutadorAnimado::event(QEvent *e)
{
    // The shown child asks for another size: pass it on.
    if (e->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(e);
}

QSize ConmutadorAnimado::sizeHint() const
{
    return actual_ ? actual_->sizeHint() : QSize();
}

QSize ConmutadorAnimado::minimumSizeHint() const
{
    return actual_ ? actual_->minimumSizeHint() : QSize();
}

bool ConmutadorAnimado::hasHeightForWidth() const
{
    return actual_ && actual_->hasHeightForWidth();
}

int ConmutadorAnimado::heightForWidth(int w) const
{
    return actual_ ? actual_->heightForWidth(w) : -1;
}
