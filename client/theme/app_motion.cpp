/*
 * Decides whether motion is reduced and runs the entrance animations built on that choice.
 * animarEntrada fades a widget in through an opacity effect while sliding it up to where its
 * layout puts it. AppFadeSlide runs that once per widget, after the widget is shown and after an
 * optional delay. AppStaggeredItem spaces rows by their index, and AppPageTransition animates a
 * page of a stacked widget as it becomes current. Reduction comes from a forced value, then the
 * ORVANE_REDUCED_MOTION variable, then, on Windows, the system's client-area animation setting.
 */
#include "theme/app_motion.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {
// Holds the value set by fijarReduccion; while it is empty, reduce() consults the environment and
// the system.
std::optional<bool> &forzado()
{
    static std::optional<bool> f;
    return f;
}

// A dynamic property that marks a widget whose entrance was already requested, so
// AppFadeSlide::animar acts at most once per widget.
const char *kPropAnimado = "_orvaneEntradaIniciada";

// Animates opacity and a vertical offset of a widget placed by its parent's layout. When the layout moves
// the widget during the animation, the new place becomes the destination.
void animarEntrada(QWidget *w, int duracion, qreal desplazamientoInicial, QEasingCurve curva)
{
    auto *efecto = new QGraphicsOpacityEffect(w);
    efecto->setOpacity(0.0);
    w->setGraphicsEffect(efecto);
    auto *anim = new QVariantAnimation(w);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(duracion);
    anim->setEasingCurve(curva);
    struct Pos {
        QPoint destino;
        QPoint puesto;
        bool iniciado = false;
    };
    auto pos = std::make_shared<Pos>();
    QPointer<QGraphicsOpacityEffect> ef(efecto);
    QObject::connect(anim, &QVariantAnimation::valueChanged, w, [w, ef, pos, desplazamientoInicial](const QVariant &v) {
        const qreal t = v.toReal();
        // pos->puesto is where the last step moved the widget, so any other current position means
        // the layout moved it.
        if (!pos->iniciado || w->pos() != pos->puesto) {
            // First step, or the layout placed the widget again: that place is the destination.
            pos->destino = w->pos();
            pos->iniciado = true;
        }
        if (ef)
            ef->setOpacity(qBound(0.0, t, 1.0));
        // The offset shrinks to 0 as t reaches 1. With 8 px, t=0.5 places the widget 4 px below
        // destino.
        pos->puesto = pos->destino + QPoint(0, qRound((1.0 - t) * desplazamientoInicial));
        w->move(pos->puesto);
    });
    QObject::connect(anim, &QVariantAnimation::finished, w, [w, ef, pos] {
        // Snaps to the destination only if nothing moved the widget since the last step. The
        // effect is removed only while it is still this one, since another may have replaced it.
        if (pos->iniciado && w->pos() == pos->puesto)
            w->move(pos->destino);
        if (ef && w->graphicsEffect() == ef)
            w->setGraphicsEffect(nullptr);
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

class AlMostrar : public QObject {
public:
    AlMostrar(QWidget *w, std::function<void()> f) : QObject(w), f_(std::move(f)) { w->installEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show) {
            o->removeEventFilter(this);
            // The function is moved out before deleteLater, so it outlives the filter.
            auto f = std::move(f_);
            deleteLater();
            // After the layout has placed the widget.
            QTimer::singleShot(0, o, f);
        }
        return false;
    }

private:
    std::function<void()> f_;
};

void cuandoSeMuestre(QWidget *w, std::function<void()> f)
{
    // Even when already visible, the call waits one event-loop turn so the layout has placed the
    // widget.
    if (w->isVisible())
        QTimer::singleShot(0, w, f);
    else
        new AlMostrar(w, std::move(f));
}
}

namespace AppMotion {
bool reduce()
{
    if (forzado().has_value())
        return *forzado();
    const QByteArray env = qgetenv("ORVANE_REDUCED_MOTION").trimmed().toLower();
    // A set variable decides alone: any value other than 1, true or yes turns reduction off,
    // whatever the system setting.
    if (!env.isEmpty())
        return env == "1" || env == "true" || env == "yes";
#ifdef Q_OS_WIN
    BOOL animaciones = TRUE;
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animaciones, 0))
        return !animaciones;
#endif
    return false;
}

int of(int ms)
{
    return reduce() ? 0 : ms;
}

int stagger(int index, int stepMs)
{
    // The index is clamped to 0..10, so the delay never exceeds ten steps; an index of -3 gives 0.
    return stepMs * qMin(qMax(index, 0), 10);
}

void fijarReduccion(std::optional<bool> f)
{
    forzado() = f;
}

QEasingCurve curvaSuave()
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0.16, 1.0), QPointF(0.3, 1.0), QPointF(1.0, 1.0));
    return c;
}

QEasingCurve curvaEstandar()
{
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    return c;
}
}

namespace AppFadeSlide {
void animar(QWidget *w, int delayMs, qreal fraccionAltura)
{
    if (!w || w->property(kPropAnimado).toBool())
        return;
    w->setProperty(kPropAnimado, true);
    // Under reduced motion the widget is still marked, so later calls do nothing, and no effect is
    // added, which leaves the widget fully visible.
    if (AppMotion::reduce())
        return;
    // Hidden until its start.
    auto *efecto = new QGraphicsOpacityEffect(w);
    // This effect keeps the widget invisible between show and the delayed start. animarEntrada
    // then installs its own effect in its place.
    efecto->setOpacity(0.0);
    w->setGraphicsEffect(efecto);
    QPointer<QWidget> pw(w);
    cuandoSeMuestre(w, [pw, delayMs, fraccionAltura] {
        if (!pw)
            return;
        QTimer::singleShot(qMax(0, delayMs), pw, [pw, fraccionAltura] {
            if (pw)
                animarEntrada(pw, 380, pw->height() * fraccionAltura, QEasingCurve::OutCubic);
        });
    });
}
}

namespace AppStaggeredItem {
int retardo(int indice)
{
    // Rows past index 10 start at once instead of waiting the capped 250 ms.
    return indice > 10 ? 0 : AppMotion::stagger(indice, 25);
}

void animar(QWidget *fila, int indice)
{
    AppFadeSlide::animar(fila, retardo(indice));
}
}

namespace AppPageTransition {
void mostrar(QStackedWidget *pila, QWidget *pagina)
{
    // Adding only when absent lets the same page be shown again without a second copy in the
    // stack.
    if (pila->indexOf(pagina) < 0)
        pila->addWidget(pagina);
    pila->setCurrentWidget(pagina);
    const bool reducido = AppMotion::reduce();
    // Under reduced motion the page still goes through animarEntrada, but with no offset and a
    // linear curve, so only the fade over kDuracionMs remains.
    animarEntrada(pagina, kDuracionMs, reducido ? 0.0 : 8.0,
                  reducido ? QEasingCurve(QEasingCurve::Linear) : AppMotion::curvaSuave());
}
}
