/*
 * Draws the brand side of the sign-in screen: a gradient background with a glow and a cached dot
 * grid, the brand row, a sliding carousel of three fixed slides, a tilted sample figure card and
 * three dashes marking the current slide. A repeating timer calls avanzar, which, like a tap on a
 * dash, goes through irASlide; the carousel animates its position and, when the move ends, calls
 * back so the panel stores the index, updates the dashes and emits slideCambiado. The index
 * therefore changes only on arrival, and a move replaced by a newer one never reports.
 */
#include "widgets/branding_panel.h"

#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "widgets/marca_orvane.h"
#include "widgets/shared/app_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

// ---------------------------------------------------------------- FondoMarca

FondoMarca::FondoMarca(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills the whole rectangle with the gradient, so Qt need not clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FondoMarca::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QLinearGradient degradado(r.bottomLeft(), r.topRight());
    degradado.setColorAt(0, c.sidebarBg);
    degradado.setColorAt(1, c.brandGradientEnd);
    p.fillRect(r, degradado);
    // A soft glow of 520 × 520, partly off the top right corner.
    const QPointF centro(r.right() - 120, r.top() + 60);
    QRadialGradient brillo(centro, 260);
    brillo.setColorAt(0, conOpacidad(c.accent, 0.28));
    brillo.setColorAt(1, conOpacidad(c.accent, 0.0));
    p.fillRect(QRectF(centro - QPointF(260, 260), QSizeF(520, 520)), brillo);
    // The dot grid is drawn once for a size and kept.
    const qreal dpr = devicePixelRatioF();
    // The cache is keyed by the device-pixel size, so a resize or a move to a screen with another
    // pixel ratio redraws it.
    if (puntos_.size() != size() * dpr) {
        puntos_ = QPixmap(size() * dpr);
        puntos_.setDevicePixelRatio(dpr);
        puntos_.fill(Qt::transparent);
        QPainter pp(&puntos_);
        pp.setRenderHint(QPainter::Antialiasing);
        pp.setPen(Qt::NoPen);
        pp.setBrush(QColor(255, 255, 255, qRound(255 * 0.05)));
        // Dots 1.5 px in radius every 28 logical pixels at 5 % white, counted from the top left
        // corner, including the edges at 0.
        for (qreal y = 0; y <= height(); y += 28)
            for (qreal x = 0; x <= width(); x += 28)
                pp.drawEllipse(QPointF(x, y), 1.5, 1.5);
    }
    p.drawPixmap(0, 0, puntos_);
}

// ---------------------------------------------------------------- slides

const QList<BrandingPanel::Slide> &BrandingPanel::slides()
{
    // Three slides, the same count as the dashes Guiones draws; the line breaks in each text are
    // where the labels wrap.
    static const QList<Slide> s{
        {QStringLiteral("Gestiona tu\nnegocio con\nprecisión."),
         QStringLiteral("Control total de ventas, compras,\ninventario y finanzas en un solo lugar.")},
        {QStringLiteral("Vende sin\nperder el\ncontrol."),
         QStringLiteral("Factura, cobra y gestiona créditos\ncon trazabilidad completa en cada venta.")},
        {QStringLiteral("Tu equipo,\norganizado y\nseguro."),
         QStringLiteral("Roles y permisos por persona, con\nauditoría de cada movimiento del sistema.")},
    };
    return s;
}

// The carousel: the slides side by side, moved by a position in slide units.
class BrandingPanel::Carrusel : public QWidget {
public:
    explicit Carrusel(QWidget *padre) : QWidget(padre)
    {
        // The height is fixed because the slides are placed by hand in colocar() and not by a
        // layout.
        setFixedHeight(220);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        for (const Slide &s : slides()) {
            auto *w = new QWidget(this);
            auto *col = new QVBoxLayout(w);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(14);
            auto *t = new QLabel(s.titular, w);
            t->setObjectName(QStringLiteral("titularSlide"));
            AppType::aplicar(t, AppTextStyle::heroTitle);
            auto *b = new QLabel(s.cuerpo, w);
            b->setFont(AppType::fuente(QStringLiteral("Inter"), 15, 400));
            QPalette pb = b->palette();
            pb.setColor(QPalette::WindowText, QColor(255, 255, 255, qRound(255 * 0.55)));
            b->setPalette(pb);
            col->addWidget(t);
            col->addWidget(b);
            col->addStretch(1);
            paginas_.append(w);
        }
        anim_ = new QVariantAnimation(this);
        anim_->setEasingCurve(QEasingCurve::InOutCubic);
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            posicion_ = v.toReal();
            colocar();
        });
    }
    // Animates to a slide; `alLlegar` runs when the move ends.
    void irA(int indice, std::function<void(int)> alLlegar)
    {
        anim_->stop();
        // Dropping every connection of the animation to this also drops the finished callback of a
        // move still running, so an interrupted move never reports its arrival.
        anim_->disconnect(this, nullptr);
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            posicion_ = v.toReal();
            colocar();
        });
        const int dur = AppMotion::of(kTransicionMs);
        // With a duration of 0 the carousel jumps at once and `alLlegar` runs before irA returns.
        if (dur == 0) {
            posicion_ = indice;
            colocar();
            alLlegar(indice);
            return;
        }
        connect(anim_, &QVariantAnimation::finished, this, [indice, alLlegar] { alLlegar(indice); });
        anim_->setDuration(dur);
        // Starting from the current position lets an interrupted move continue from where it
        // stands, e.g. from 0.4 to 2.
        anim_->setStartValue(posicion_);
        anim_->setEndValue(qreal(indice));
        anim_->start();
    }

protected:
    void resizeEvent(QResizeEvent *) override { colocar(); }

private:
    void colocar()
    {
        for (int i = 0; i < paginas_.size(); ++i)
            paginas_[i]->setGeometry(qRound((i - posicion_) * width()), 0, width(), height());
    }
    QList<QWidget *> paginas_;
    QVariantAnimation *anim_;
    qreal posicion_ = 0;
};

// The three dashes: the current one in the accent colour; a tap chooses a slide.
class BrandingPanel::Guiones : public QWidget {
public:
    Guiones(std::function<void(int)> alTocar, QWidget *padre) : QWidget(padre), alTocar_(std::move(alTocar))
    {
        // 88 × 19: three 24 px dashes with 8 px gaps, and 8 px above and below the 3 px dash as a
        // larger tap area.
        setFixedSize(3 * 24 + 2 * 8, 3 + 2 * 8);
        setCursor(Qt::PointingHandCursor);
        for (int i = 0; i < 3; ++i)
            colores_[i] = objetivo(i);
        anim_ = new QVariantAnimation(this);
        anim_->setStartValue(0.0);
        anim_->setEndValue(1.0);
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            for (int i = 0; i < 3; ++i)
                colores_[i] = mezclar(desde_[i], objetivo(i), v.toReal());
            update();
        });
        // On a theme change the colours jump to their new targets without fading.
        alCambiarTema(this, [this] {
            for (int i = 0; i < 3; ++i)
                colores_[i] = objetivo(i);
            update();
        });
    }
    void setActual(int i)
    {
        if (i == actual_)
            return;
        actual_ = i;
        // The start colours are the current ones, so a fade interrupted halfway starts the next
        // one from its mixed colours.
        for (int k = 0; k < 3; ++k)
            desde_[k] = colores_[k];
        anim_->stop();
        const int dur = AppMotion::of(240);
        if (dur == 0) {
            for (int k = 0; k < 3; ++k)
                colores_[k] = objetivo(k);
            update();
            return;
        }
        anim_->setDuration(dur);
        anim_->start();
    }
    QRectF rectGuion(int i) const { return QRectF(i * (24 + 8), 8, 24, 3); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            p.setBrush(colores_[i]);
            p.drawRoundedRect(rectGuion(i), 1.5, 1.5);
        }
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Each dash with its following gap spans 32 px: x = 40 gives 1, x = 28 (in a gap) gives 0,
        // and any x past the end is clamped to 2.
        const int i = qBound(0, int(e->position().x() / (24 + 8)), 2);
        if (alTocar_)
            alTocar_(i);
    }

private:
    QColor objetivo(int i) const
    {
        // The current dash takes the theme's accent colour; the others take white at 20 %.
        return i == actual_ ? OrvaneColors::c().accent : QColor(255, 255, 255, qRound(255 * 0.20));
    }
    std::function<void(int)> alTocar_;
    int actual_ = 0;
    QColor colores_[3], desde_[3];
    QVariantAnimation *anim_;
};

namespace {
// A translucent figure card, drawn tilted by −2°: fixed sample texts, not business data.
class TarjetaMuestra : public QWidget {
public:
    explicit TarjetaMuestra(QWidget *padre) : QWidget(padre)
    {
        // 8 px around the 230 × 132 card, room for its corners once it is turned by 2°.
        setFixedSize(230 + 16, 132 + 16);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The card is drawn around the widget's centre, so the rotation turns it in place.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(-2);
        const QRectF caja(-115, -66, 230, 132);
        p.setPen(QPen(QColor(255, 255, 255, 0x26), 1));
        p.setBrush(QColor(255, 255, 255, 0x14));
        p.drawRoundedRect(caja, 14, 14);
        const qreal x = caja.left() + 18;
        p.setPen(QColor(255, 255, 255, qRound(255 * 0.6)));
        p.setFont(AppType::fuente(QStringLiteral("Inter"), 10, 600, 1.0));
        p.drawText(QPointF(x, caja.top() + 28), QStringLiteral("VENTAS DEL MES"));
        p.setPen(Qt::white);
        const QFont cifra = AppType::fuente(QStringLiteral("JetBrains Mono"), 26, 600, -0.52);
        p.setFont(cifra);
        p.drawText(QPointF(x, caja.top() + 64), QStringLiteral("$18.4M"));
        // The green chip with an upward arrow.
        const QColor verde(0x34, 0xD3, 0x99);
        const QFont fc = AppType::fuente(QStringLiteral("Inter"), 11, 600);
        const qreal anchoTexto = QFontMetricsF(fc).horizontalAdvance(QStringLiteral("18,2%"));
        // The chip starts 10 px after the figure's width and holds 8 px of padding, a 12 px icon,
        // 4 px of gap, the text and 8 px of padding.
        const QRectF chip(x + QFontMetricsF(cifra).horizontalAdvance(QStringLiteral("$18.4M")) + 10, caja.top() + 44,
                          8 + 12 + 4 + anchoTexto + 8, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(verde.red(), verde.green(), verde.blue(), 0x33));
        p.drawRoundedRect(chip, 11, 11);
        pintarIcono(p, QRectF(chip.left() + 8, chip.top() + 5, 12, 12), QStringLiteral("arrow-up"), EstiloIcono::bold, 12, verde);
        p.setPen(verde);
        p.setFont(fc);
        // 24 = 8 px padding + 12 px icon + 4 px gap; the extra 2 px keep the text from being
        // clipped.
        p.drawText(QRectF(chip.left() + 24, chip.top(), anchoTexto + 2, chip.height()), Qt::AlignVCenter, QStringLiteral("18,2%"));
        SparklinePainter{{4, 6, 5, 8, 7, 10, 12}, verde}.paint(p, QRectF(x, caja.top() + 80, caja.width() - 36, 34));
    }
};
}

BrandingPanel::BrandingPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("brandingPanel"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(60, 60, 60, 60);
    col->setSpacing(0);
    auto *marca = new QHBoxLayout;
    marca->setSpacing(14);
    marca->addWidget(new MarcaOrvane(48, 12, this));
    auto *nombre = new QLabel(QStringLiteral("ORVANE VEL"), this);
    nombre->setFont(AppType::fuente(QStringLiteral("Inter"), 15, 800, 2.0));
    QPalette pn = nombre->palette();
    pn.setColor(QPalette::WindowText, Qt::white);
    nombre->setPalette(pn);
    marca->addWidget(nombre);
    marca->addStretch(1);
    col->addLayout(marca);
    // The two stretches share the spare height, keeping the carousel and card in the middle
    // between the brand row and the dashes.
    col->addStretch(1);
    carrusel_ = new Carrusel(this);
    col->addWidget(carrusel_);
    col->addSpacing(20);
    col->addWidget(new TarjetaMuestra(this), 0, Qt::AlignLeft);
    col->addStretch(1);
    guiones_ = new Guiones([this](int i) { irASlide(i); }, this);
    guiones_->setObjectName(QStringLiteral("guiones"));
    col->addWidget(guiones_, 0, Qt::AlignLeft);

    timer_ = new QTimer(this);
    timer_->setInterval(kIntervaloMs);
    connect(timer_, &QTimer::timeout, this, &BrandingPanel::avanzar);
    // The timer repeats, so the slides keep turning whether or not a tap has moved them.
    timer_->start();
}

BrandingPanel::~BrandingPanel()
{
    // Stops the timer before its children are destroyed, so no advance fires during teardown.
    timer_->stop();
}

void BrandingPanel::avanzar()
{
    // Counts from the index of the last finished move: from 2 it goes to 0; if it fires mid-move
    // it aims at the same slide again.
    irASlide((actual_ + 1) % int(slides().size()));
}

void BrandingPanel::irASlide(int indice)
{
    QPointer<BrandingPanel> yo(this);
    // The callback runs only for a move that is not replaced, and the QPointer skips it once the
    // panel is gone.
    carrusel_->irA(indice, [yo](int i) {
        if (yo)
            yo->alTerminarMovimiento(i);
    });
}

void BrandingPanel::alTerminarMovimiento(int indice)
{
    // Arriving at the slide already shown changes nothing and emits nothing.
    if (indice == actual_)
        return;
    actual_ = indice;
    guiones_->setActual(indice);
    emit slideCambiado(indice);
}
