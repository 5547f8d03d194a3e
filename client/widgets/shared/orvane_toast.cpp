/*
 * Shows short notices stacked in a corner of a window. OrvaneToast::mostrar keeps a list of at
 * most three entries on one stack widget per window, and PilaToasts::reconstruir makes a card for
 * each entry and drops the cards whose entry is gone. PilaToasts::reubicar stacks the cards newest
 * first and picks the first corner that leaves the pressed control and an open dialog's header and
 * action bar visible. Each card fades in and runs its own timer; on a timeout, tap or flick it
 * plays its exit and emits salio, and the stack then drops the entry and deletes itself once it is
 * empty. The stack pointer and the id counter are static and shared by every call.
 */
#include "widgets/shared/orvane_toast.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>
#include <QVariantAnimation>

#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_modal.h"

namespace {
// One listed notice. The id ties it to its card in PilaToasts::tarjetas and to the salio signal,
// so two entries with the same text stay apart.
struct Entrada {
    int id;
    OrvaneToast::Variante variante;
    QString mensaje, detalle;
};

QColor colorDe(OrvaneToast::Variante v)
{
    const OrvaneColors &c = OrvaneColors::c();
    switch (v) {
    case OrvaneToast::Variante::success: return c.success;
    case OrvaneToast::Variante::error: return c.danger;
    case OrvaneToast::Variante::warning: return c.warning;
    case OrvaneToast::Variante::info: return c.info;
    }
    // Reached only when v holds a value outside the four enumerators.
    return c.info;
}

char32_t iconoDe(OrvaneToast::Variante v)
{
    switch (v) {
    case OrvaneToast::Variante::success: return 0xE184;
    case OrvaneToast::Variante::error: return 0xE4E2;
    case OrvaneToast::Variante::warning: return 0xE4E0;
    case OrvaneToast::Variante::info: return 0xE2CE;
    }
    return 0xE2CE;
}

QFont fuenteMensaje() { return AppType::fuente(AppTextStyle::title); }
QFont fuenteDetalle() { return AppType::fuente(QStringLiteral("Inter"), 12, 400); }
// Text column width: the card width minus the 3 px stripe, 14 px gap, 16 px icon, 10 px gap and 14
// px right padding, so 380 - 57 = 323 px.
constexpr int kAnchoTexto = OrvaneToastCard::kAncho - 3 - 14 - 16 - 10 - 14;

qreal altoTexto(const QString &t, const QFont &f)
{
    const QFontMetricsF fm(f);
    // Height of t wrapped at the text column width; the 100000 px height only leaves the wrap
    // unbounded downwards.
    return fm.boundingRect(QRectF(0, 0, kAnchoTexto, 100000), Qt::TextWordWrap, t).height();
}

// The control the user pressed last (a toast never covers it while it is fresh).
struct UltimoPulsado : QObject {
    QPointer<QWidget> widget;
    QElapsedTimer cuando;
    // Sees every event of every object in the application; returning false lets each one go on to
    // its receiver unchanged.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && o->isWidgetType()) {
            widget = static_cast<QWidget *>(o);
            cuando.start();
        }
        return false;
    }
    static UltimoPulsado &instancia()
    {
        // Created on first use, parented to the application so it goes with it, and installed as
        // an application-wide filter only once.
        static UltimoPulsado *u = [] {
            auto *x = new UltimoPulsado;
            x->setParent(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(x);
            return x;
        }();
        return *u;
    }
};

QRect enVentana(QWidget *ventana, QWidget *w)
{
    // Rectangle of w in ventana's coordinates; w must be a descendant of ventana for mapTo to give
    // a meaningful point.
    return QRect(w->mapTo(ventana, QPoint(0, 0)), w->size());
}

// The bottom of the title rows (with the main buttons) of the page headers on screen; 0 without one.
int bajoCabeceras(QWidget *ventana)
{
    // A hidden header, or one without a title row, adds nothing; with several headers the lowest
    // bottom wins, and QRect::bottom is top + height - 1.
    int y = 0;
    for (AppPageHeader *h : ventana->findChildren<AppPageHeader *>())
        if (h->isVisible() && h->filaTitulo())
            y = qMax(y, enVentana(ventana, h->filaTitulo()).bottom());
    return y;
}

// Window areas a toast must leave visible besides the page header: the control just pressed, and the
// header and action bar of an open dialog.
QList<QRect> zonasProtegidas(QWidget *ventana)
{
    QList<QRect> zonas;
    UltimoPulsado &u = UltimoPulsado::instancia();
    // The pressed control counts only while it is visible, in this same window and pressed less
    // than 3000 ms ago; its rectangle is grown by 8 px on each side.
    if (u.widget && u.widget->isVisible() && u.widget->window() == ventana && u.cuando.isValid() && u.cuando.elapsed() < 3000)
        zonas << enVentana(ventana, u.widget).adjusted(-8, -8, 8, 8);
    if (AppModal *m = AppModal::superior(ventana)) {
        const QRect t = enVentana(ventana, m->tarjeta());
        // Two 96 px strips of the top dialog's card: one along its top edge (header) and one along
        // its bottom edge (action bar).
        zonas << QRect(t.left(), t.top(), t.width(), 96) << QRect(t.left(), t.bottom() - 96, t.width(), 96);
    }
    return zonas;
}

// The stack: a transparent child of the window that places the cards itself.
class PilaToasts : public QWidget {
public:
    // Filters the window's events to follow its resizes; show is needed because a child created
    // after its parent is shown stays hidden otherwise.
    explicit PilaToasts(QWidget *ventana) : QWidget(ventana)
    {
        setObjectName(QStringLiteral("orvaneToastStack"));
        ventana->installEventFilter(this);
        show();
    }
    // Order matters: reubicar walks the list backwards so the newest card is placed first, at the
    // top.
    QList<Entrada> entradas;  // oldest first
    // Cards by entry id; a QPointer becomes null if its card is deleted elsewhere, and reconstruir
    // then makes a new one for that entry.
    QHash<int, QPointer<OrvaneToastCard>> tarjetas;

    void reconstruir()
    {
        for (const Entrada &e : entradas) {
            // Only entries without a live card get a new one, so existing cards keep their
            // animation and timer running.
            if (!tarjetas.value(e.id)) {
                auto *t = new OrvaneToastCard(e.id, e.variante, e.mensaje, e.detalle, this);
                // salio arrives at the end of a card's exit animation; quitar then removes the
                // entry and rebuilds the stack.
                QObject::connect(t, &OrvaneToastCard::salio, this, [this](int id) { quitar(id); });
                tarjetas.insert(e.id, t);
                t->show();
            }
        }
        // Cards whose entry was dropped vanish at once.
        for (auto it = tarjetas.begin(); it != tarjetas.end();) {
            const int id = it.key();
            const bool sigue = std::any_of(entradas.begin(), entradas.end(), [id](const Entrada &e) { return e.id == id; });
            if (!sigue) {
                // A card already deleted elsewhere leaves only a null pointer, which is erased
                // without a call.
                if (it.value())
                    it.value()->deleteLater();
                it = tarjetas.erase(it);
            } else {
                ++it;
            }
        }
        reubicar();
    }

    void reubicar()
    {
        QWidget *v = parentWidget();
        const QMargins m = OrvaneToastCard::margenes();
        // Each card widget is the box plus its margins, 380 + 20 + 16 = 416 px wide, with the box
        // drawn at the margin offset inside it.
        const int anchoWidget = OrvaneToastCard::kAncho + m.left() + m.right();
        // The cards, newest first, 8 px apart, from the stack's own top.
        int y = 0;
        QRegion mascara;
        for (int i = int(entradas.size()) - 1; i >= 0; --i) {
            OrvaneToastCard *t = tarjetas.value(entradas[i].id);
            // An entry without a card takes no room in the stack.
            if (!t)
                continue;
            const int h = t->altoCaja();
            t->setGeometry(0, y, anchoWidget, h + m.top() + m.bottom());
            // The mask holds only the boxes, without the margins or the 8 px gaps, so the mouse
            // reaches the window there.
            mascara += QRect(m.left(), m.top() + y, OrvaneToastCard::kAncho, h);
            y += h + 8;
        }
        // The last 8 px gap is not part of the height: cards of 44 and 60 px sit at y 0 and 52, y
        // ends at 120, and altoCajas is 112. With no cards it is 0.
        const int altoCajas = qMax(0, y - 8);
        // Where: at the top right, below the page's title row; else the first of the other corners
        // that leaves the protected areas visible.
        const QList<QRect> zonas = zonasProtegidas(v);
        // At least 16 px from the window top, or 12 px below the lowest visible title row when
        // that is lower.
        const int arriba = qMax(16, bajoCabeceras(v) + 12);
        // These are the boxes' own coordinates; the margins are taken off only in setGeometry
        // below.
        const int derecha = v->width() - 16 - OrvaneToastCard::kAncho, izquierda = 16, abajo = v->height() - 16 - altoCajas;
        QList<QPoint> lugares = {{derecha, arriba}, {derecha, abajo}, {izquierda, abajo}, {izquierda, arriba}};
        if (AppModal *modal = AppModal::superior(v))
            lugares << QPoint(derecha, enVentana(v, modal->tarjeta()).top() + 104);   // beside the dialog's body
        // The first place that leaves every protected area in view; when none does, the one that covers least.
        QPoint lugar = lugares.first();
        // -1 means no place has been measured yet; because the comparison is strict, a tie keeps
        // the earlier place.
        qint64 menor = -1;
        for (const QPoint &p : lugares) {
            const QRect r(p, QSize(OrvaneToastCard::kAncho, altoCajas));
            qint64 cubierto = 0;
            for (const QRect &z : zonas) {
                const QRect i = z.intersected(r);
                // Overlap area in pixels, summed over all protected zones.
                cubierto += i.isEmpty() ? 0 : qint64(i.width()) * i.height();
            }
            if (menor < 0 || cubierto < menor) {
                menor = cubierto;
                lugar = p;
            }
            if (cubierto == 0)
                break;
        }
        // The stack is shifted back by the margins so the first box lands exactly at lugar; a
        // height of at least 1 keeps a valid geometry when no card is listed.
        setGeometry(lugar.x() - m.left(), lugar.y() - m.top(), anchoWidget, qMax(altoCajas + m.top() + m.bottom(), 1));
        // An empty QRegion would remove the mask and let the whole stack catch the mouse, so a 1×1
        // region is used when no card is listed.
        setMask(mascara.isEmpty() ? QRegion(0, 0, 1, 1) : mascara);
        // Keeps the stack above siblings added after it, such as a dialog opened later.
        raise();
    }

    void quitar(int id);

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // A resize of the window moves the stack so it keeps to its corner.
        if (o == parentWidget() && e->type() == QEvent::Resize)
            reubicar();
        return false;
    }
};

// One stack for the whole application, tied to one window at a time; the QPointer turns null if
// the stack is deleted.
QPointer<PilaToasts> &pila()
{
    static QPointer<PilaToasts> p;
    return p;
}

int &siguienteId()
{
    // Ids start at 1 and grow by one per notice.
    static int n = 1;
    return n;
}

void PilaToasts::quitar(int id)
{
    entradas.erase(std::remove_if(entradas.begin(), entradas.end(), [id](const Entrada &e) { return e.id == id; }),
                   entradas.end());
    // reconstruir deletes the removed entry's card if it still exists and moves the remaining
    // cards up.
    if (!entradas.isEmpty()) {
        reconstruir();
        return;
    }
    // Clears the shared pointer only if it still points at this stack, so a newer stack for
    // another window is kept.
    if (pila() == this)
        pila() = nullptr;
    deleteLater();
}
}

// ---------------------------------------------------------------- OrvaneToast

int OrvaneToast::duracionMs(Variante v)
{
    return v == Variante::error ? 4000 : 2200;
}

void OrvaneToast::success(QWidget *c, const QString &m) { mostrar(c, Variante::success, m); }
void OrvaneToast::error(QWidget *c, const QString &m, const QString &d) { mostrar(c, Variante::error, m, d); }
void OrvaneToast::warning(QWidget *c, const QString &m) { mostrar(c, Variante::warning, m); }
void OrvaneToast::info(QWidget *c, const QString &m) { mostrar(c, Variante::info, m); }

void OrvaneToast::mostrar(QWidget *contexto, Variante variante, const QString &mensaje, const QString &detalle)
{
    // A null contexto shows nothing.
    if (!contexto)
        return;
    QWidget *ventana = contexto->window();
    if (pila() && pila()->parentWidget() != ventana) {
        // Another window's stack: its toasts are not carried over.
        pila()->deleteLater();
        pila() = nullptr;
    }
    if (!pila()) {
        pila() = new PilaToasts(ventana);
        // A dialog opened later covers the window: the notices stay above it.
        AppModal::setAlAbrir([] { OrvaneToast::elevar(); });
    }
    PilaToasts *p = pila();
    // At most three entries: with three listed, the oldest is dropped before the new one is
    // appended, and reconstruir removes its card at once, without an exit animation.
    while (p->entradas.size() >= 3)
        p->entradas.removeFirst();
    // Post-increment: this notice takes the current id and the counter moves on.
    p->entradas.append({siguienteId()++, variante, mensaje, detalle});
    p->reconstruir();
}

void OrvaneToast::elevar()
{
    if (pila())
        pila()->raise();
}

QList<OrvaneToast::Visible> OrvaneToast::visibles()
{
    QList<Visible> r;
    if (!pila())
        return r;
    // Walks the list backwards so the result is newest first, the order of the cards on screen.
    for (auto it = pila()->entradas.crbegin(); it != pila()->entradas.crend(); ++it)
        r.append({it->variante, it->mensaje, it->detalle});
    return r;
}

// ---------------------------------------------------------------- OrvaneToastCard

OrvaneToastCard::OrvaneToastCard(int id, OrvaneToast::Variante variante, const QString &mensaje,
                                 const QString &detalle, QWidget *parent)
    : QWidget(parent), id_(id), variante_(variante), mensaje_(mensaje), detalle_(detalle)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Screen readers get the message and, when there is one, the detail on a second line.
    setAccessibleName(detalle.isEmpty() ? mensaje : mensaje + QLatin1Char('\n') + detalle);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &OrvaneToastCard::descartar);
    // One animation drives both the entry (0 to 1, set here) and the exit (set again by
    // descartar); valor_ keeps its current value for painting.
    anim_ = new QVariantAnimation(this);
    anim_->setStartValue(0.0);
    anim_->setEndValue(1.0);
    anim_->setDuration(240);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        valor_ = v.toReal();
        update();
    });
    // The entry also ends with finished; only an exit reports salio.
    connect(anim_, &QVariantAnimation::finished, this, [this] {
        if (saliendo_)
            emit salio(id_);
    });
    anim_->start();
    // The timer runs from creation, alongside the entry animation.
    programar();
}

bool OrvaneToastCard::temporizadorActivo() const { return timer_->isActive(); }
int OrvaneToastCard::intervaloMs() const { return timer_->interval(); }

void OrvaneToastCard::programar()
{
    // Stopping first makes every call restart the full duration.
    timer_->stop();
    timer_->start(OrvaneToast::duracionMs(variante_));
}

void OrvaneToastCard::descartar()
{
    timer_->stop();
    // A second dismissal, such as the timer and a tap together, does nothing.
    if (saliendo_)
        return;
    saliendo_ = true;
    // Reverse from where the entry is now.
    const qreal desde = valor_;
    anim_->stop();
    anim_->setStartValue(desde);
    anim_->setEndValue(0.0);
    // The exit is as long as the distance left: at valor_ 1 it takes 160 ms, at 0.5 it takes 80
    // ms, and at 0 it takes 1 ms, so finished and salio still fire.
    anim_->setDuration(qMax(1, int(160 * desde)));
    anim_->setEasingCurve(QEasingCurve::InCubic);
    anim_->start();
}

void OrvaneToastCard::pasarClic(const QPoint &local)
{
    QWidget *pila = parentWidget();
    QWidget *ventana = window();
    if (!pila || !ventana)
        return;
    const QPoint enVentana = mapTo(ventana, local);
    // The stack ignores the mouse only during childAt, so the lookup finds the widget under the
    // toast rather than the stack or the card.
    pila->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QWidget *debajo = ventana->childAt(enVentana);
    pila->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // With nothing but the window itself beneath, no click is sent.
    if (!debajo || debajo == ventana)
        return;
    const QPoint p = debajo->mapFrom(ventana, enVentana);
    const QPoint global = ventana->mapToGlobal(enVentana);
    QMouseEvent press(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // The press handler may delete the target; the QPointer keeps the release from going to a
    // deleted widget.
    QPointer<QWidget> destino(debajo);
    QCoreApplication::sendEvent(debajo, &press);
    if (destino)
        QCoreApplication::sendEvent(destino, &release);
}

int OrvaneToastCard::altoCaja() const
{
    qreal h = altoTexto(mensaje_, fuenteMensaje());
    if (!detalle_.isEmpty())
        h += 2 + altoTexto(detalle_, fuenteDetalle());
    // The text gets at least 17 px and then 12 px of padding above and below: a 20 px message line
    // with no detail gives ceil(20 + 24) = 44.
    return qCeil(qMax<qreal>(h, 17) + 24);
}

void OrvaneToastCard::enterEvent(QEnterEvent *)
{
    // Hovering holds the toast; the time already spent is lost, because leaveEvent restarts from
    // the full duration.
    timer_->stop();
}

void OrvaneToastCard::leaveEvent(QEvent *)
{
    if (!saliendo_)
        programar();
}

void OrvaneToastCard::mousePressEvent(QMouseEvent *e)
{
    // A press only records where and when; the decision waits for the release.
    inicioArrastre_ = e->globalPosition();
    reloj_.start();
}

void OrvaneToastCard::mouseReleaseEvent(QMouseEvent *e)
{
    const QPointF d = e->globalPosition() - inicioArrastre_;
    // At least 1 ms keeps the speed finite; a release with no recorded press counts as 1 ms.
    const qint64 ms = reloj_.isValid() ? qMax<qint64>(1, reloj_.elapsed()) : 1;
    if (std::abs(d.x()) < 4 && std::abs(d.y()) < 4) {
        // A tap dismisses the toast and reaches the control under it, as if the toast were not there.
        descartar();
        pasarClic(e->position().toPoint());
        return;
    }
    // Horizontal speed in px/s: 60 px in 150 ms gives 400, above 200, so the toast goes; vertical
    // or slower drags leave it.
    const qreal velocidad = std::abs(d.x()) * 1000.0 / ms;
    if (std::abs(d.x()) > std::abs(d.y()) && velocidad > 200)
        descartar();  // a horizontal flick
}

void OrvaneToastCard::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    // Entry through the soft cubic curve, exit through ease-in (the animation's own curve).
    const qreal v = saliendo_ ? valor_ : AppMotion::curvaSuave().valueForProgress(valor_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Opacity and offset both follow v: at v = 0 the card is invisible and 8 px higher, at v = 1
    // it is opaque and in place.
    p.setOpacity(qBound(0.0, v, 1.0));
    p.translate(0, -(1.0 - v) * 8);
    const QMargins m = margenes();
    const QRectF caja(m.left(), m.top(), kAncho, altoCaja());
    pintarSombras(p, caja, 9, sombrasDe(OrvaneElevation::e2, c.oscuro));
    QPainterPath forma;
    forma.addRoundedRect(caja, 9, 9);
    p.fillPath(forma, c.surface);
    p.save();
    // Clipping to the rounded shape makes the 3 px variant stripe and the 1 px top highlight
    // follow the corners.
    p.setClipPath(forma);
    const QColor color = colorDe(variante_);
    p.fillRect(QRectF(caja.left(), caja.top(), 3, caja.height()), color);
    p.fillRect(QRectF(caja.left(), caja.top(), caja.width(), 1),
               c.oscuro ? QColor(255, 255, 255, 0x0F) : QColor(255, 255, 255, 0xE6));
    p.restore();
    p.setPen(QPen(c.borderSubtle, 1));
    p.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the 1 px border falls on whole pixels.
    p.drawRoundedRect(caja.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);

    // Same offsets as kAnchoTexto: the 3 px stripe and 14 px gap, then the 16 px icon and 10 px
    // gap before the text at xt.
    const qreal x0 = caja.left() + 3 + 14;
    const qreal y0 = caja.top() + 12;
    pintarIcono(p, QRectF(x0, y0 + 1, 16, 16), iconoDe(variante_), EstiloIcono::fill, 16, color);
    const qreal xt = x0 + 16 + 10;
    // The same measure as altoCaja, so the text, the detail's offset and the box height agree.
    const qreal hm = altoTexto(mensaje_, fuenteMensaje());
    p.setFont(fuenteMensaje());
    p.setPen(c.text1);
    p.drawText(QRectF(xt, y0, kAnchoTexto, hm + 2), Qt::TextWordWrap, mensaje_);
    if (!detalle_.isEmpty()) {
        p.setFont(fuenteDetalle());
        p.setPen(c.text2);
        p.drawText(QRectF(xt, y0 + hm + 2, kAnchoTexto, altoTexto(detalle_, fuenteDetalle()) + 2), Qt::TextWordWrap,
                   detalle_);
    }
}
