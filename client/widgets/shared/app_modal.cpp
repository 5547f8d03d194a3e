/*
 * Implements the modal dialog as a child widget that covers its whole window, dims it, and centres
 * a card made of a header, a divider, a scrolling body and an optional action bar. show() builds
 * the dialog, fades it in, then suspends on a shared Estado until a close supplies a value.
 * cerrarCon marks the dialog as closing, gives the focus back, completes the Estado, and fades out
 * before deleting itself; the shared pointer lets the awaiting coroutine read the result after the
 * widget is gone. reubicar sizes and centres the card whenever the window resizes or the body asks
 * for a new layout, then reorders Tab focus once the layout settles.
 */
#include "widgets/shared/app_modal.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/orden_foco.h"

// Shared by the dialog and the awaiting coroutine: valor holds the result once it is set, and
// espera holds the suspended caller to resume.
struct AppModal::Estado {
    std::optional<QVariant> valor;
    std::coroutine_handle<> espera;
};

namespace {
struct EsperaCierre {
    std::shared_ptr<AppModal::Estado> st;
    // If the dialog closed before show reached its co_await, the result is taken without
    // suspending.
    bool await_ready() const noexcept { return st->valor.has_value(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { st->espera = h; }
    QVariant await_resume() { return st->valor.value_or(QVariant()); }
};

// A function-local static holding the one opening callback shared by all dialogs; setAlAbrir
// replaces it.
std::function<void()> &alAbrir()
{
    static std::function<void()> f;
    return f;
}

// Only the first value counts: a later close finds valor already set and returns. The handle is
// cleared before the resume is scheduled, so the caller is resumed only once.
void completar(const std::shared_ptr<AppModal::Estado> &st, const QVariant &valor)
{
    if (st->valor)
        return;
    st->valor = valor;
    if (auto h = st->espera) {
        st->espera = {};
        // Resume from the event loop, never from inside the widget code that closed the dialog.
        QTimer::singleShot(0, qApp, [h] { h.resume(); });
    }
}

// Lays its items out in lines aligned to the right, 8 px apart both ways.
class FlujoDerecha : public QLayout {
public:
    explicit FlujoDerecha(QWidget *padre) : QLayout(padre) { setContentsMargins(0, 0, 0, 0); }
    // Deletes the layout items it still holds; deleting a widget item does not delete its widget,
    // which stays with its parent.
    ~FlujoDerecha() override
    {
        while (QLayoutItem *i = takeAt(0))
            delete i;
    }
    void addItem(QLayoutItem *i) override { items_.append(i); }
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int i) const override { return items_.value(i); }
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    // With height-for-width, the parent asks how tall the wrapped lines are at a given width;
    // heightForWidth runs colocar without moving anything.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override { return colocar(QRect(0, 0, w, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    // The minimum is the widest and the tallest single item, because every item may end up on a
    // line of its own.
    QSize minimumSize() const override
    {
        QSize s;
        for (auto *i : items_)
            s = s.expandedTo(i->minimumSize());
        return s;
    }
    void setGeometry(const QRect &r) override
    {
        QLayout::setGeometry(r);
        colocar(r, true);
    }

private:
    // Lays the items out in two passes. First it breaks them into lines greedily, starting a new
    // line when the next item plus the 8 px gap would pass r.width(); a line always takes at least
    // one item, even a wider one. Then it right-aligns each line and centres its items on the
    // line's tallest. For example, at width 300 with three items of width 120: 120+8+120 = 248
    // fits, but 376 does not, so the lines are [120, 120] and [120], and the first line starts at
    // x = right+1-248.
    int colocar(const QRect &r, bool aplicar) const
    {
        QList<QList<QLayoutItem *>> lineas(1);
        int ancho = 0;
        for (auto *i : items_) {
            const int w = i->sizeHint().width();
            if (!lineas.last().isEmpty() && ancho + 8 + w > r.width()) {
                lineas.append(QList<QLayoutItem *>());
                ancho = 0;
            }
            ancho += (lineas.last().isEmpty() ? 0 : 8) + w;
            lineas.last().append(i);
        }
        int y = r.y();
        for (const auto &l : lineas) {
            int alto = 0, total = 0;
            for (auto *i : l) {
                alto = qMax(alto, i->sizeHint().height());
                total += i->sizeHint().width();
            }
            total += qMax(0, int(l.size()) - 1) * 8;
            int x = r.right() + 1 - total;
            for (auto *i : l) {
                const QSize s = i->sizeHint();
                if (aplicar)
                    i->setGeometry(QRect(QPoint(x, y + (alto - s.height()) / 2), s));
                x += s.width() + 8;
            }
            y += alto + 8;
        }
        // Removes the 8 px gap added after the last line, leaving the height of the lines and the
        // gaps between them.
        return y - r.y() - 8;
    }
    QList<QLayoutItem *> items_;
};

class Tarjeta : public QWidget {
public:
    using QWidget::QWidget;
    // The painted card: the widget rect minus the shadow margin on every side, which leaves the
    // shadow room to draw around the card.
    QRectF caja() const { return QRectF(rect()).marginsRemoved(QMarginsF(margenSombra(OrvaneElevation::e2))); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The shadows are drawn first, then the surface is filled over them with the same 20 px
        // radius.
        pintarSombras(p, caja(), 20, sombrasDe(OrvaneElevation::e2, c.oscuro));
        QPainterPath forma;
        forma.addRoundedRect(caja(), 20, 20);
        p.fillPath(forma, c.surface);
    }
};

// Square top corners and 20 px curved bottom corners match the card's rounding; a 1 px line across
// the top separates the bar from the body.
class BarraAcciones : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath forma;
        const QRectF r = rect();
        forma.moveTo(r.topLeft());
        forma.lineTo(r.topRight());
        forma.lineTo(r.right(), r.bottom() - 20);
        forma.quadTo(r.bottomRight(), QPointF(r.right() - 20, r.bottom()));
        forma.lineTo(r.left() + 20, r.bottom());
        forma.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - 20));
        forma.closeSubpath();
        p.fillPath(forma, c.surfaceAlt);
        p.fillRect(QRectF(0, 0, width(), 1), c.borderSubtle);
    }
};

class Divisor : public QWidget {
public:
    explicit Divisor(QWidget *p) : QWidget(p) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), OrvaneColors::c().borderSubtle); }
};
}

AppModal::AppModal(QWidget *ventana, const QString &titulo, QWidget *cuerpo, AppModalOpciones op)
    : QWidget(ventana), titulo_(titulo), cuerpo_(cuerpo), op_(std::move(op)), estado_(std::make_shared<Estado>())
{
    setObjectName(QStringLiteral("orvaneModal"));
    setAccessibleName(titulo);
    setFocusPolicy(Qt::StrongFocus);
    // Filtering the window's events lets eventFilter re-place the card when the window resizes.
    ventana->installEventFilter(this);

    auto *tarjeta = new Tarjeta(this);
    tarjeta_ = tarjeta;
    auto *col = new QVBoxLayout(tarjeta);
    col->setContentsMargins(margenSombra(OrvaneElevation::e2));
    col->setSpacing(0);

    cabecera_ = new QWidget(tarjeta);
    auto *fila = new QHBoxLayout(cabecera_);
    fila->setContentsMargins(24, 20, 20, 0);
    fila->setSpacing(8);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto *lt = AppType::etiqueta(titulo, AppTextStyle::dialogTitle, &OrvaneColors::text1, cabecera_);
    lt->setWordWrap(true);
    textos->addWidget(lt);
    if (!op_.subtitle.isEmpty()) {
        auto *ls = AppType::etiqueta(op_.subtitle, AppTextStyle::caption, &OrvaneColors::text3, cabecera_);
        ls->setWordWrap(true);
        textos->addWidget(ls);
    }
    fila->addLayout(textos, 1);
    // The X goes through pulsarCerrar, the same path as Escape, so confirmarCierre applies to
    // both.
    auto *cerrarBtn = OrvanePressable::botonIcono({.icono = QStringLiteral("x"), .estilo = EstiloIcono::bold, .tam = 17,
                                                   .color = &OrvaneColors::text3, .tinte = &OrvaneColors::text2,
                                                   .radio = 6, .padding = 6, .tooltip = QStringLiteral("Cerrar"),
                                                   .onTap = [this] { pulsarCerrar(); }},
                                                  cabecera_);
    cerrarBtn->setObjectName(QStringLiteral("cerrarModal"));
    fila->addWidget(cerrarBtn, 0, Qt::AlignTop);
    col->addWidget(cabecera_);
    col->addSpacing(12);
    // The 12 px spacing and this 1 px divider are counted in reubicar's natural height; changing
    // either means changing that sum too.
    col->addWidget(new Divisor(tarjeta));

    scroll_ = new QScrollArea(tarjeta);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *envoltura = new QWidget;
    auto *ce = new QVBoxLayout(envoltura);
    // reubicar counts the 24 px side margins (as ancho - 48) and the 16 and 8 px vertical margins;
    // keep them in step.
    ce->setContentsMargins(24, 16, 24, 8);
    ce->setSpacing(0);
    if (cuerpo_) {
        ce->addWidget(cuerpo_);
        // Watching the body's layout requests lets the dialog resize when the body's content
        // changes.
        cuerpo_->installEventFilter(this);
    }
    ce->addStretch(0);
    scroll_->setWidget(envoltura);
    col->addWidget(scroll_, 1);

    if (!op_.actions.isEmpty()) {
        barra_ = new BarraAcciones(tarjeta);
        auto *cb = new QVBoxLayout(barra_);
        cb->setContentsMargins(24, 14, 24, 14);
        // With envolverAcciones the buttons wrap into right-aligned lines; otherwise they sit in
        // one right-aligned row that scrolls sideways when it does not fit.
        if (op_.envolverAcciones) {
            auto *flujo = new QWidget(barra_);
            auto *fl = new FlujoDerecha(flujo);
            for (QWidget *a : op_.actions)
                fl->addWidget(a);
            cb->addWidget(flujo);
        } else {
            auto *sa = new QScrollArea(barra_);
            sa->setFocusPolicy(Qt::NoFocus);
            sa->setFrameShape(QFrame::NoFrame);
            sa->setWidgetResizable(true);
            sa->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            sa->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            auto *filaA = new QWidget;
            auto *hl = new QHBoxLayout(filaA);
            hl->setContentsMargins(0, 0, 0, 0);
            hl->setSpacing(8);
            hl->addStretch(1);
            for (QWidget *a : op_.actions)
                hl->addWidget(a);
            sa->setWidget(filaA);
            int alto = 0;
            for (QWidget *a : op_.actions)
                alto = qMax(alto, a->sizeHint().height());
            // The one-row scroll area is fixed to the height of the tallest button.
            sa->setFixedHeight(alto);
            // Starts at its right end.
            QTimer::singleShot(0, sa, [sa] { sa->horizontalScrollBar()->setValue(sa->horizontalScrollBar()->maximum()); });
            cb->addWidget(sa);
        }
        col->addWidget(barra_);
    } else {
        // Without an action bar, a 16 px gap closes the card; reubicar counts the same 16.
        col->addSpacing(16);
    }
    // Covers the whole window, so the dimmed barrier receives every click outside the card.
    setGeometry(ventana->rect());
}

void AppModal::setAlAbrir(std::function<void()> f)
{
    alAbrir() = std::move(f);
}

QCoro::Task<QVariant> AppModal::show(QWidget *contexto, const QString &titulo, QWidget *cuerpo, AppModalOpciones op)
{
    // Without a context there is no window to open over: the body, which no dialog will take, is
    // deleted, and the task completes at once with an invalid value.
    if (!contexto) {
        delete cuerpo;
        co_return QVariant();
    }
    // The focus is read before the dialog exists, so devolverFoco can return it there later.
    QWidget *foco = QApplication::focusWidget();
    auto *modal = new AppModal(contexto->window(), titulo, cuerpo, std::move(op));
    modal->focoPrevio_ = foco;
    // The coroutine frame keeps its own reference to the state, because the dialog deletes itself
    // on close while the await still needs the result.
    auto estado = modal->estado_;
    modal->QWidget::show();
    modal->raise();
    // The card is sized after show and raise, so it measures against the window, and the opening
    // callback runs with the dialog already on top.
    modal->reubicar();
    if (alAbrir())
        alAbrir()();
    modal->setFocus();
    const int dur = AppMotion::of(240);
    // With a duration of 0 the dialog appears at once, without the fade.
    if (dur > 0) {
        auto *efecto = new QGraphicsOpacityEffect(modal);
        efecto->setOpacity(0);
        modal->setGraphicsEffect(efecto);
        auto *anim = new QVariantAnimation(modal);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        anim->setDuration(dur);
        anim->setEasingCurve(QEasingCurve::OutCubic);
        const QPoint destino = modal->tarjeta_->pos();
        // The card starts 2 % of its height below its place and rises as the opacity goes from 0
        // to 1; a 400 px card starts 8 px low.
        const int subida = qRound(modal->tarjeta_->height() * 0.02);
        // The QPointer and the cerrando_ check stop the fade-in from touching a dialog that has
        // gone or has begun closing with its own opacity effect.
        QPointer<AppModal> pm(modal);
        connect(anim, &QVariantAnimation::valueChanged, modal, [pm, efecto, destino, subida](const QVariant &v) {
            if (!pm || pm->cerrando_)
                return;
            efecto->setOpacity(v.toReal());
            pm->tarjeta_->move(destino + QPoint(0, qRound((1 - v.toReal()) * subida)));
        });
        connect(anim, &QVariantAnimation::finished, modal, [pm] {
            if (pm && !pm->cerrando_) {
                // Removing the effect and running reubicar again puts the card back at its
                // computed place.
                pm->setGraphicsEffect(nullptr);
                pm->reubicar();
            }
        });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Suspends until completar sets the value.
    co_return co_await EsperaCierre{estado};
}

// Walks up from dentro to the nearest AppModal ancestor; for a widget outside any dialog it does
// nothing.
void AppModal::cerrar(QWidget *dentro, const QVariant &valor)
{
    for (QWidget *w = dentro; w; w = w->parentWidget()) {
        if (auto *m = qobject_cast<AppModal *>(w)) {
            m->cerrarCon(valor);
            return;
        }
    }
}

// Keeps the last AppModal among the window's direct children, skipping dialogs that are fading
// out.
AppModal *AppModal::superior(QWidget *contexto)
{
    if (!contexto)
        return nullptr;
    AppModal *r = nullptr;
    for (QObject *o : contexto->window()->children())
        if (auto *m = qobject_cast<AppModal *>(o); m && !m->cerrando_)
            r = m;  // children are kept in stacking order of creation; raise() moves to the end
    return r;
}

// The order matters. Setting cerrando_ first makes repeat calls and the fade-in's handlers stop.
// The focus is returned while the dialog is still shown, and completar resumes the caller only on
// a later turn of the event loop. With no motion the dialog hides and is deleted at once.
void AppModal::cerrarCon(const QVariant &valor)
{
    if (cerrando_)
        return;
    cerrando_ = true;
    devolverFoco();
    completar(estado_, valor);
    const int dur = AppMotion::of(240);
    if (dur == 0) {
        hide();
        deleteLater();
        return;
    }
    auto *efecto = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(efecto);
    auto *anim = new QVariantAnimation(this);
    anim->setStartValue(1.0);
    anim->setEndValue(0.0);
    anim->setDuration(dur);
    anim->setEasingCurve(QEasingCurve::InCubic);
    // While the dialog fades, clicks pass through to the page instead of reaching the closing
    // barrier.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(anim, &QVariantAnimation::valueChanged, this, [efecto](const QVariant &v) { efecto->setOpacity(v.toReal()); });
    connect(anim, &QVariantAnimation::finished, this, [this] {
        hide();
        deleteLater();
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void AppModal::devolverFoco()
{
    QWidget *actual = QApplication::focusWidget();
    if (actual && actual != this && !isAncestorOf(actual))
        return;   // the focus is already elsewhere (another dialog opened over this one)
    // Back where it was before the dialog opened; with nowhere to go it is cleared, so the window does not
    // hand it to the next control of the page (which would show a focus ring nobody asked for).
    if (focoPrevio_ && focoPrevio_->isVisible() && focoPrevio_->isEnabled() && focoPrevio_->window() == window())
        focoPrevio_->setFocus(Qt::OtherFocusReason);
    else if (actual)
        actual->clearFocus();
}

void AppModal::pulsarCerrar()
{
    alCerrarBoton();
}

// Without a guard, the dialog closes at once with an invalid value. With a guard, a throw counts
// as "do not close", and afterwards the QPointer and the cerrando_ check handle a dialog that was
// deleted or closed elsewhere while the guard was being awaited.
QCoro::Task<> AppModal::alCerrarBoton()
{
    if (cerrando_)
        co_return;
    if (!op_.confirmarCierre) {
        cerrarCon(QVariant());
        co_return;
    }
    QPointer<AppModal> self(this);
    auto confirmar = op_.confirmarCierre;  // kept in this frame: the dialog may go away meanwhile
    bool cerrarLo = false;
    try {
        cerrarLo = co_await confirmar();
    } catch (...) {
        cerrarLo = false;
    }
    if (cerrarLo && self && !self->cerrando_)
        self->cerrarCon(QVariant());
}

// The card's width is op_.width capped to the window's width minus 80, but never below 200: a 500
// px window with width 520 gives min(520, max(200, 420)) = 420. Its height is the natural height
// capped at 90 % of the window, and at maxHeight when that is positive; the scroll area takes up
// any overflow.
void AppModal::reubicar()
{
    QWidget *v = parentWidget();
    if (!v)
        return;
    setGeometry(v->rect());
    const QMargins sombra = margenSombra(OrvaneElevation::e2);
    const int ancho = qMin(op_.width, qMax(200, width() - 80));
    int altoMax = int(height() * 0.9);
    if (op_.maxHeight > 0)
        altoMax = qMin(altoMax, op_.maxHeight);
    // Natural height: header, divider, body at its width, actions.
    tarjeta_->setFixedWidth(ancho + sombra.left() + sombra.right());
    // 48 is the body wrapper's two 24 px side margins.
    const int anchoCuerpo = ancho - 48;
    int altoCuerpo = 0;
    if (cuerpo_) {
        // Bodies whose height depends on their width, such as wrapped text, are measured at the
        // width they actually get; the minimum size hint sets a floor.
        altoCuerpo = cuerpo_->hasHeightForWidth() ? cuerpo_->heightForWidth(anchoCuerpo) : cuerpo_->sizeHint().height();
        altoCuerpo = qMax(altoCuerpo, cuerpo_->minimumSizeHint().height());
    }
    // The sum mirrors the layout: the header, 12 px spacing, the 1 px divider, the 16 and 8 px
    // body margins, then either the bar or the 16 px gap used when there is none.
    const int natural = cabecera_->sizeHint().height() + 12 + 1 + 16 + altoCuerpo + 8
        + (barra_ ? barra_->sizeHint().height() : 16);
    const int alto = qMin(natural, altoMax);
    tarjeta_->setFixedHeight(alto + sombra.top() + sombra.bottom());
    tarjeta_->move((width() - tarjeta_->width()) / 2, (height() - tarjeta_->height()) / 2);
    // Once the new layout is in place, Tab follows it in reading order.
    if (!ordenPendiente_) {
        ordenPendiente_ = true;
        QTimer::singleShot(0, this, [this] {
            ordenPendiente_ = false;
            if (tarjeta_->layout())
                tarjeta_->layout()->activate();
            orden_foco::ordenarPorLectura(tarjeta_);
            enfocarInicio();
        });
    }
}

// Window resizes re-place the card at once, while the body's layout requests are deferred one turn
// so its new size hints settle first. Returning false lets every event continue.
bool AppModal::eventFilter(QObject *o, QEvent *e)
{
    if (o == parentWidget() && e->type() == QEvent::Resize)
        reubicar();
    if (o == cuerpo_ && e->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { reubicar(); });
    return false;
}

// Does nothing: the card follows the window's Resize event through eventFilter.
void AppModal::resizeEvent(QResizeEvent *) {}

void AppModal::paintEvent(QPaintEvent *)
{
    // Black at 40 % dims a light page; a dark page needs more to look dimmed behind the card.
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, OrvaneColors::c().oscuro ? 0xB3 : 0x66));
}

// Only a press outside the card's painted area closes the dialog, and only when barrierDismissible
// is set; a press on the shadow margin counts as outside.
void AppModal::mousePressEvent(QMouseEvent *e)
{
    const QRect caja = tarjeta_->geometry().marginsRemoved(margenSombra(OrvaneElevation::e2));
    if (!caja.contains(e->position().toPoint()) && op_.barrierDismissible)
        cerrarCon(QVariant());
}

namespace {
// A widget Tab may land on: visible, enabled, accepting Tab focus, and not handing its focus to a
// proxy.
bool alcanzable(const QWidget *w)
{
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}
}

void AppModal::enfocarInicio()
{
    if (focoInicialDado_ || cerrando_)
        return;
    focoInicialDado_ = true;
    // Only while the focus is still on the dialog itself: the body may have placed it already.
    QWidget *actual = window()->focusWidget();
    if (actual && actual != this)
        return;
    // An explicit focoInicial wins; otherwise the first field of the body is used.
    QWidget *destino = op_.focoInicial;
    if (!destino && cuerpo_)
        destino = orden_foco::primerCampo(cuerpo_);
    if (destino && destino->isVisible() && destino->isEnabled()) {
        destino->setFocus(Qt::OtherFocusReason);
        // A field below the fold of a tall dialog is scrolled into sight.
        if (scroll_->isAncestorOf(destino))
            scroll_->ensureWidgetVisible(destino, 0, 24);
    }
}

bool AppModal::focusNextPrevChild(bool siguiente)
{
    // Tab goes round this dialog's controls: the page behind it (or its sidebar) is never reached.
    QWidget *actual = window()->focusWidget();
    if (!actual || !(actual == this || isAncestorOf(actual)))
        actual = this;
    QWidget *w = actual;
    // Walks the focus chain to the next reachable widget inside the dialog. It stops when it comes
    // back to the starting widget, hits null, or passes 1000 steps. Returning true in every case
    // keeps Qt from moving the focus out itself.
    for (int vueltas = 0; vueltas < 1000; ++vueltas) {
        w = siguiente ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == actual)
            break;
        if (w != this && isAncestorOf(w) && alcanzable(w)) {
            w->setFocus(siguiente ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

QAbstractButton *AppModal::accionPrincipal() const
{
    // Scans the actions from last to first and returns the last one that is an AppButton of the
    // primary variant and is visible, enabled and activo.
    for (auto it = op_.actions.crbegin(); it != op_.actions.crend(); ++it) {
        auto *b = qobject_cast<AppButton *>(*it);
        if (b && b->variante() == AppButton::Variante::primary && b->isVisible() && b->isEnabled() && b->activo())
            return b;
    }
    return nullptr;
}

void AppModal::keyPressEvent(QKeyEvent *e)
{
    // Escape is the close button: it asks the dialog's close guard first, when it has one.
    if (e->key() == Qt::Key_Escape) {
        pulsarCerrar();
        return;
    }
    // Enter that no control inside took (a field, a drop-down, a button of its own) is the primary action.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !cerrando_) {
        // Auto-repeat is ignored so that holding Enter clicks only once; Enter is consumed even
        // when there is no primary action.
        if (!e->isAutoRepeat())
            if (QAbstractButton *b = accionPrincipal())
                b->click();
        return;
    }
    // Keys the dialog does not use stop here: none reaches the page behind it.
    e->accept();
}
