/*
 * Provides the widgets around a paged table. AppPaginator keeps the current page, page count, item
 * count, page size and lower-bound flag. Each setter stores its value and calls reconstruir, which
 * rebuilds the range text and every button. Buttons only emit pageChanged; the caller loads the
 * page and calls setDatos again. The rest of the file holds the numeric cells, row action buttons
 * and pulsing skeletons. The skeletons all read one shared looping animation and repaint on
 * per-widget timers.
 */
#include "widgets/shared/app_paginator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVariantAnimation>

#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"

namespace {
// One 32 × 32 button of the bar: navigation (icon) or page (number).
class BotonPagina : public QWidget {
public:
    // An empty icono means a page-number button. numero_ is then drawn in place of an icon.
    BotonPagina(QString icono, int numero, bool actual, bool habilitado, std::function<void()> f, QWidget *p)
        : QWidget(p), icono_(std::move(icono)), numero_(numero), actual_(actual), habil_(habilitado), f_(std::move(f))
    {
        setFixedSize(32, 32);
        setAttribute(Qt::WA_Hover);
        // The current page and disabled buttons keep the arrow cursor because clicking them does
        // nothing.
        setCursor(habil_ && !actual_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Hover styling applies only to buttons that can be clicked.
        const bool hov = underMouse() && habil_ && !actual_;
        if (actual_) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.accentStrong);
            p.drawRoundedRect(r, 6, 6);
        } else {
            p.setPen(QPen(hov ? c.accent : c.border, 1));
            p.setBrush(hov ? c.accentSoft : c.surface);
            p.drawRoundedRect(r, 6, 6);
        }
        // Foreground order: white on the current page, border colour when disabled, accent when
        // hovered, otherwise normal text.
        const QColor frente = actual_ ? QColor(Qt::white) : !habil_ ? c.border : hov ? c.accent : c.text1;
        if (!icono_.isEmpty()) {
            pintarIcono(p, rect(), icono_, EstiloIcono::regular, 18, frente);
        } else {
            p.setFont(AppType::fuente(QStringLiteral("JetBrains Mono"), 13, actual_ ? 700 : 600));
            p.setPen(frente);
            p.drawText(rect(), Qt::AlignCenter, QString::number(numero_));
        }
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The current page and disabled buttons ignore clicks. A release outside the button also
        // cancels.
        if (e->button() == Qt::LeftButton && habil_ && !actual_ && rect().contains(e->position().toPoint()) && f_)
            f_();
    }

private:
    QString icono_;
    int numero_;
    bool actual_, habil_;
    std::function<void()> f_;
};
}

AppPaginator::AppPaginator(QWidget *parent) : QWidget(parent)
{
    auto *fila = new QHBoxLayout(this);
    fila->setContentsMargins(28, 14, 28, 14);
    fila->setSpacing(0);
    // Left side of the bar holds the range text. A stretch then pushes the buttons layout to the
    // right edge.
    rango_ = AppType::etiqueta(QString(), AppTextStyle::bodyMuted, nullptr, this);
    rango_->setObjectName(QStringLiteral("rango"));
    fila->addWidget(rango_);
    fila->addStretch(1);
    botones_ = new QHBoxLayout;
    botones_->setSpacing(0);
    fila->addLayout(botones_);
    // Fixed height so the bar never grows vertically inside the table's layout.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    reconstruir();
}

// Values are stored as given, without clamping. The visibility and button states all follow from
// them in reconstruir.
void AppPaginator::setDatos(int currentPage, int totalPages, int totalItems)
{
    p_ = currentPage;
    P_ = totalPages;
    N_ = totalItems;
    reconstruir();
}

void AppPaginator::setPerPage(int perPage)
{
    // Clamped to at least 1. Zero or a negative size would otherwise make every range start at 1.
    s_ = qMax(1, perPage);
    reconstruir();
}

void AppPaginator::setTotalIsLowerBound(bool cota)
{
    cota_ = cota;
    reconstruir();
}

QString AppPaginator::textoRango(int p, int P, int N, int s, bool cota)
{
    // With the lower-bound flag the count reads "más de 137" instead of "137".
    const QString conteo = cota ? QStringLiteral("más de ") + QString::number(N) : QString::number(N);
    // An empty or unknown total falls back to page numbers, e.g. p=2, P=3, N=0 gives "Página 2 de
    // 3 · 0 registros".
    if (N <= 0)
        return QStringLiteral("Página %1 de %2 · %3 registros").arg(p).arg(P).arg(conteo);
    // The product is taken in 64 bits so large pages times large sizes do not overflow int.
    // Example: p=3, s=50 gives desde 101.
    const qint64 desde = qint64(p - 1) * s + 1;
    // The end is capped at the total: p=3, s=50, N=137 gives hasta min(150, 137) = 137, so the
    // text is "Mostrando 101–137 de 137 registros".
    const qint64 hasta = qMax<qint64>(0, qMin<qint64>(qint64(p) * s, N));
    return QStringLiteral("Mostrando %1–%2 de %3 registros").arg(desde).arg(hasta).arg(conteo);
}

QList<int> AppPaginator::paginas(int p, int P)
{
    QList<int> r;
    // Up to seven pages are all shown with no ellipsis.
    if (P <= 7) {
        for (int i = 1; i <= P; ++i)
            r << i;
        return r;
    }
    r << 1;
    if (p > 3)
        r << -1;
    // The window is the current page and its neighbours, kept within 2 .. P-1 so it never repeats
    // the first or last page. P=20, p=10 gives [1, -1, 9, 10, 11, -1, 20].
    const int desde = qMax(2, qMin(p - 1, P - 1)), hasta = qMax(2, qMin(p + 1, P - 1));
    for (int i = desde; i <= hasta; ++i)
        r << i;
    // At the ends the window shrinks to one page: p=1 gives [1, 2, -1, 20] and p=20 gives [1, -1,
    // 19, 20].
    if (p < P - 2)
        r << -1;
    r << P;
    return r;
}

QString AppPaginator::textoActual() const
{
    // Returns the label as last set. While the bar is hidden, reconstruir does not refresh it.
    return rango_->text();
}

QSize AppPaginator::sizeHint() const
{
    // A zero hint when there is at most one page, so a layout gives the hidden bar no space.
    if (P_ <= 1)
        return {0, 0};
    return QWidget::sizeHint();
}

void AppPaginator::reconstruir()
{
    // Spacer items have no widget, so deleting widget() is a no-op for them while the item itself
    // is freed.
    while (QLayoutItem *i = botones_->takeAt(0)) {
        delete i->widget();
        delete i;
    }
    // Hidden with one page or fewer. The range text is then left as it was.
    const bool visible = P_ > 1;
    setVisible(visible);
    if (!visible)
        return;
    rango_->setText(textoRango(p_, P_, N_, s_, cota_));
    // The button callbacks hold a guarded pointer, so a click after the paginator is destroyed
    // emits nothing.
    QPointer<AppPaginator> self(this);
    auto ir = [self](int pagina) {
        return [self, pagina] {
            if (self)
                emit self->pageChanged(pagina);
        };
    };
    // Captures by reference, which is fine because it is only called during this rebuild.
    auto nav = [&](const QString &icono, const QString &tooltip, bool habil, int destino, const QString &nombre) {
        auto *b = new BotonPagina(icono, 0, false, habil, ir(destino), this);
        b->setToolTip(tooltip);
        b->setAccessibleName(tooltip);
        b->setObjectName(nombre);
        botones_->addWidget(b);
    };
    // First and Previous are disabled on page 1; Next and Last (below) are disabled on the last
    // page.
    nav(QStringLiteral("caret-double-left"), QStringLiteral("Primera página"), p_ > 1, 1, QStringLiteral("primera"));
    botones_->addSpacing(4);
    nav(QStringLiteral("caret-left"), QStringLiteral("Anterior"), p_ > 1, p_ - 1, QStringLiteral("anterior"));
    botones_->addSpacing(8);
    // Each entry gets 2 px on both sides, so neighbouring buttons end up 4 px apart.
    for (int n : paginas(p_, P_)) {
        botones_->addSpacing(2);
        if (n < 0) {
            auto *e = AppType::etiqueta(QStringLiteral("…"), AppTextStyle::body, &OrvaneColors::text3, this);
            e->setFont(AppType::fuente(QStringLiteral("Inter"), 14));
            e->setContentsMargins(4, 0, 4, 0);
            e->setObjectName(QStringLiteral("elipsis"));
            botones_->addWidget(e);
        } else {
            // Page buttons are always enabled. The current one still ignores clicks through its
            // actual_ flag.
            auto *b = new BotonPagina(QString(), n, n == p_, true, ir(n), this);
            b->setObjectName(QStringLiteral("page_%1").arg(n));
            b->setAccessibleName(QString::number(n));
            botones_->addWidget(b);
        }
        botones_->addSpacing(2);
    }
    botones_->addSpacing(8);
    nav(QStringLiteral("caret-right"), QStringLiteral("Siguiente"), p_ < P_, p_ + 1, QStringLiteral("siguiente"));
    botones_->addSpacing(4);
    nav(QStringLiteral("caret-double-right"), QStringLiteral("Última página"), p_ < P_, P_, QStringLiteral("ultima"));
    // The number of buttons changes with the page, so the layout is asked to recompute its size.
    updateGeometry();
}

// ---------------------------------------------------------------- table cells

namespace {
// A right-aligned monospaced figure that scales its font down to its width instead of eliding or
// wrapping.
class CeldaNumerica : public QWidget {
public:
    CeldaNumerica(QString t, RolColor rol, bool fuerte, QWidget *p) : QWidget(p), t_(std::move(t)), rol_(rol), fuerte_(fuerte)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setAccessibleName(t_);
    }
    QFont fuente() const { return AppType::fuente(QStringLiteral("JetBrains Mono"), 12.5, fuerte_ ? 600 : 500); }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(fuente());
        return {fm.horizontalAdvance(t_) + 2, fm.height()};
    }
    // The minimum width is only 8 px. That lets columns squeeze the cell, and paintEvent then
    // shrinks the text.
    QSize minimumSizeHint() const override { return {8, QFontMetrics(fuente()).height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont f = fuente();
        const qreal ancho = QFontMetricsF(f).horizontalAdvance(t_);
        // Scales the point size by the width ratio with 2 % slack. Text 120 px wide in a 100 px
        // cell is drawn at about 0.817 of its size.
        if (ancho > width() && ancho > 0)
            f.setPointSizeF(f.pointSizeF() * width() / ancho * 0.98);  // shrinks to fit, never wraps
        p.setFont(f);
        // RolColor selects a member of the colour set. A null role falls back to text1.
        p.setPen(rol_ ? OrvaneColors::c().*rol_ : OrvaneColors::c().text1);
        p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, t_);
    }

private:
    QString t_;
    RolColor rol_;
    bool fuerte_;
};
}

namespace AppTableCell {
QWidget *numeric(const QString &texto, RolColor color, bool strong, QWidget *parent)
{
    return new CeldaNumerica(texto, color, strong, parent);
}
}

AppRowActionButton::AppRowActionButton(const QString &icono, RolColor color, const QString &tooltip,
                                       std::function<void()> onPressed, QWidget *parent)
    : QWidget(parent)
{
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    // An empty callback makes the button muted: its icon uses the border colour instead of the
    // given colour.
    const bool habil = bool(onPressed);
    p_ = OrvanePressable::botonIcono({.icono = icono, .tam = 16, .color = habil ? color : &OrvaneColors::border,
                                      .tinte = color, .radio = 6, .padding = 6, .tooltip = tooltip, .tamMinimo = true,
                                      .onTap = std::move(onPressed)},
                                     this);
    if (!habil)
        p_->setCursor(Qt::PointingHandCursor);
    l->addWidget(p_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// ---------------------------------------------------------------- skeletons

qreal opacidadPulsoEsqueleto()
{
    // Created on first call and shared by every caller. It loops forever over 2400 ms, 0.35 up to
    // 0.75 at the midpoint and back.
    static QVariantAnimation *anim = [] {
        auto *a = new QVariantAnimation;
        a->setStartValue(0.35);
        a->setKeyValueAt(0.5, 0.75);
        a->setEndValue(0.35);
        a->setDuration(2400);
        a->setEasingCurve(QEasingCurve::InOutSine);
        a->setLoopCount(-1);
        a->start();
        return a;
    }();
    // All skeletons read the same current value, so they pulse in step.
    return anim->currentValue().toReal();
}

namespace {
// Repaints every skeleton on screen while the pulse runs.
void seguirPulso(QWidget *w)
{
    // The timer is a child of the widget, so it stops and is freed with it. It fires every 33 ms,
    // about 30 repaints a second.
    auto *t = new QTimer(w);
    t->setInterval(33);
    // Hidden skeletons skip the repaint but their timer keeps running.
    QObject::connect(t, &QTimer::timeout, w, [w] {
        if (w->isVisible())
            w->update();
    });
    t->start();
}
}

SkeletonBox::SkeletonBox(int ancho, int alto, QWidget *parent) : QWidget(parent)
{
    setFixedSize(ancho, alto);
    seguirPulso(this);
}

void SkeletonBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(conOpacidad(OrvaneColors::c().border, opacidadPulsoEsqueleto()));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
}

TableSkeleton::TableSkeleton(QList<int> columnFlexes, int rows, int rowHeight, QWidget *parent)
    : QWidget(parent), flexes_(std::move(columnFlexes)), filas_(rows), alto_(rowHeight)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Height is 44 px of header, a 1 px line, the rows, and a 1 px separator between rows. The
    // defaults of 8 rows of 48 px give 44 + 1 + 384 + 7 = 436.
    setFixedHeight(44 + 1 + filas_ * alto_ + (filas_ - 1));
    seguirPulso(this);
}

qreal TableSkeleton::anchoBarra(int fila, int columna, int flex)
{
    static const qreal w[] = {0.55, 0.75, 0.9};
    // Varies bar widths by row and column without randomness, so repaints are stable. Row 1,
    // column 2, flex 20: (13 + 14) mod 3 = 0, so 20 × 6 × 0.55 = 66.
    return flex * 6.0 * w[(13 * fila + 7 * columna) % 3];
}

qreal TableSkeleton::anchoCabecera(int flex)
{
    // Small flexes use 5.5 f, larger ones 4 f + 10. Flex 4 gives 22 and flex 10 gives 50; the two
    // cross near f = 6.67.
    return qMin(5.5 * flex, 4.0 * flex + 10);
}

QSize TableSkeleton::sizeHint() const
{
    return {600, 44 + 1 + filas_ * alto_ + (filas_ - 1)};
}

void TableSkeleton::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF caja = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath forma;
    forma.addRoundedRect(caja, 14, 14);
    p.fillPath(forma, c.surface);
    p.save();
    p.setClipPath(forma);
    p.fillRect(QRectF(0, 0, width(), 44), c.surfaceAlt);
    p.fillRect(QRectF(0, 44, width(), 1), c.borderSubtle);
    const QColor barra = conOpacidad(c.border, opacidadPulsoEsqueleto());
    int total = 0;
    for (int f : flexes_)
        total += f;
    // Columns share the width minus 20 px padding on each side, in proportion to their flex.
    const qreal util = width() - 40;
    auto columnas = [&](qreal yCentro, std::function<qreal(int, int)> ancho, qreal alto) {
        qreal x = 20;
        for (int i = 0; i < flexes_.size(); ++i) {
            // With all flexes zero, every column gets zero width instead of dividing by zero.
            const qreal anchoCol = total > 0 ? util * flexes_[i] / total : 0;
            // A bar is at most its column width minus 16 px, so neighbouring bars keep a gap. A
            // narrow column can leave it at zero.
            const qreal w = qMin(ancho(i, flexes_[i]), qMax<qreal>(0, anchoCol - 16));
            p.setPen(Qt::NoPen);
            p.setBrush(barra);
            p.drawRoundedRect(QRectF(x, yCentro - alto / 2, w, alto), 6, 6);
            x += anchoCol;
        }
    };
    // Header bars are 10 px high, centred in the 44 px header.
    columnas(22, [](int, int f) { return anchoCabecera(f); }, 10);
    for (int r = 0; r < filas_; ++r) {
        // Rows start below the header line, each taking its height plus a 1 px separator.
        const qreal y = 45 + r * (alto_ + 1);
        if (r > 0)
            p.fillRect(QRectF(0, y - 1, width(), 1), c.borderSubtle);
        qreal x = 20;
        for (int i = 0; i < flexes_.size(); ++i) {
            const qreal anchoCol = total > 0 ? util * flexes_[i] / total : 0;
            // The first column's bars are 10 px high, the others 12 px.
            const qreal alto = i == 0 ? 10 : 12;
            const qreal w = qMin(anchoBarra(r, i, flexes_[i]), qMax<qreal>(0, anchoCol - 16));
            p.setBrush(barra);
            p.drawRoundedRect(QRectF(x, y + alto_ / 2.0 - alto / 2, w, alto), 6, 6);
            x += anchoCol;
        }
    }
    // The clip ends before the outline is drawn, so the 1 px border lies over the rounded edge of
    // the fills.
    p.restore();
    p.setPen(QPen(c.borderSubtle, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(caja, 14, 14);
}
