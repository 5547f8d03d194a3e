/*
 * Implements the framing views: a page header, a plain card, a sparkline painter, a KPI card and a
 * status badge. The page header stacks a title row over a figure strip that scrolls sideways. Each
 * view paints itself from OrvaneColors::c() read at paint time. The KPI card computes its bottom
 * row in one place, filaInferior, which both paintEvent and the public queries use, so the
 * reported geometry is the geometry drawn. The badge's static medida and pintar size and draw a
 * badge on any painter, and its own paintEvent goes through pintar too.
 */
#include "widgets/shared/app_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"

#include <cmath>

namespace {
// The change chip's text of a KPI card.
QFont fuenteChipCambio()
{
    // filaInferior measures the chip with this font and paintEvent draws the chip text with it, so
    // the chip's width fits the text it holds.
    return AppType::fuente(QStringLiteral("JetBrains Mono"), 10.5, 600);
}
}

// ---------------------------------------------------------------- AppPageHeader

AppPageHeader::AppPageHeader(const QString &title, const QString &subtitle, QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(28, 20, 28, 0);
    col->setSpacing(0);
    filaTitulo_ = new QWidget(this);
    fila_ = new QHBoxLayout(filaTitulo_);
    fila_->setContentsMargins(0, 0, 0, 0);
    fila_->setSpacing(0);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(3);
    titulo_ = AppType::etiqueta(title, AppTextStyle::pageTitle, nullptr, filaTitulo_);
    titulo_->setMinimumWidth(40);
    // Ignored horizontally lets the title narrow below the width of its text instead of widening
    // the header; 40 px is its floor.
    titulo_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    subtitulo_ = AppType::etiqueta(subtitle, AppTextStyle::bodyMuted, nullptr, filaTitulo_);
    subtitulo_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    subtitulo_->setVisible(!subtitle.isEmpty());
    textos->addWidget(titulo_);
    textos->addWidget(subtitulo_);
    fila_->addLayout(textos, 1);
    col->addWidget(filaTitulo_);

    // The figure strip scrolls only sideways; its height is fixed in addKpi from the tallest
    // figure.
    franja_ = new QScrollArea(this);
    franja_->setFocusPolicy(Qt::NoFocus);
    franja_->setFrameShape(QFrame::NoFrame);
    franja_->setWidgetResizable(true);
    franja_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    franja_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *cont = new QWidget;
    filaKpis_ = new QHBoxLayout(cont);
    filaKpis_->setContentsMargins(0, 0, 0, 0);
    filaKpis_->setSpacing(12);
    // The trailing stretch packs the figures to the left, because addKpi inserts each one before
    // it: with two figures the layout is kpi0, kpi1, stretch, and the third goes in at index 2.
    filaKpis_->addStretch(1);
    franja_->setWidget(cont);
    // Hidden until the first addKpi, so a header without figures takes no room for the strip.
    franja_->hide();
    col->addSpacing(16);
    col->addWidget(franja_);
    auto *linea = new QWidget(this);
    linea->setFixedHeight(1);
    linea->setObjectName(QStringLiteral("divisor"));
    col->addSpacing(16);
    col->addWidget(linea);
    // autoFillBackground is required for the Window colour set in the palette to be painted on the
    // 1 px line.
    alCambiarTema(linea, [linea] {
        QPalette p = linea->palette();
        p.setColor(QPalette::Window, OrvaneColors::c().borderSubtle);
        linea->setPalette(p);
        linea->setAutoFillBackground(true);
    });
    // Fixed vertically: the header keeps the height of its size hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    AppFadeSlide::animar(filaTitulo_, 0, -0.30);
}

int AppPageHeader::retardoKpi(int indice)
{
    // Steps of 60 ms per index, computed by AppMotion::stagger.
    return AppMotion::stagger(indice, 60);
}

void AppPageHeader::setTitle(const QString &t)
{
    titulo_->setText(t);
}

void AppPageHeader::setSubtitle(const QString &s)
{
    subtitulo_->setText(s);
    subtitulo_->setVisible(!s.isEmpty());
}

void AppPageHeader::setOnBack(std::function<void()> f)
{
    // The previous back button's container is deleted first, so calling again replaces the button,
    // and an empty function leaves the header with no back button.
    delete atras_;
    atras_ = nullptr;
    if (!f)
        return;
    auto *cont = new QWidget(filaTitulo_);
    auto *h = new QHBoxLayout(cont);
    h->setContentsMargins(0, 0, 4, 0);
    auto *b = OrvanePressable::botonIcono({.icono = QStringLiteral("arrow-left"), .tam = 20, .color = &OrvaneColors::text2,
                                           .tinte = &OrvaneColors::text2, .radio = 9, .padding = 8,
                                           .tooltip = QStringLiteral("Volver"), .onTap = std::move(f)},
                                          cont);
    b->setObjectName(QStringLiteral("volver"));
    h->addWidget(b);
    // Index 0 puts the arrow before the title and subtitle column.
    fila_->insertWidget(0, cont, 0, Qt::AlignVCenter);
    atras_ = cont;
}

void AppPageHeader::addAction(QWidget *accion)
{
    // The text column was added with stretch 1, so each appended action sits at the right end, 8
    // px after whatever precedes it.
    fila_->addSpacing(8);
    fila_->addWidget(accion, 0, Qt::AlignVCenter);
}

void AppPageHeader::addKpi(QWidget *kpi)
{
    // i is the figure's index before it is appended; it gives both its place before the stretch
    // and its entry delay.
    const int i = int(kpis_.size());
    kpis_.append(kpi);
    filaKpis_->insertWidget(i, kpi);
    franja_->show();
    // The vertical scrollbar is off, so the strip must be exactly as tall as its tallest figure;
    // this is recomputed on every addition.
    int alto = 0;
    for (QWidget *k : kpis_)
        alto = qMax(alto, k->sizeHint().height());
    franja_->setFixedHeight(alto);
    AppFadeSlide::animar(kpi, retardoKpi(i), 0.08);
}

void AppPageHeader::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), OrvaneColors::c().surface);
}

// ---------------------------------------------------------------- AppCard

AppCard::AppCard(QMargins padding, QWidget *parent) : QWidget(parent)
{
    contenido_ = new QVBoxLayout(this);
    // The extra 1, 1, 1, 3 px match the inset of the box painted in paintEvent and leave room
    // below it for the shadow: a padding of 20 gives margins 21, 21, 21, 23.
    contenido_->setContentsMargins(padding + QMargins(1, 1, 1, 3));
    contenido_->setSpacing(0);
}

void AppCard::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF caja = QRectF(rect()).adjusted(1, 1, -1, -3);
    // One soft shadow offset 1 px downward, with a different colour for dark and light palettes.
    pintarSombras(p, caja, 14, {Sombra{c.oscuro ? QColor(0, 0, 0, 0x14) : QColor(0x14, 0x12, 0x0F, 0x0A), QPointF(0, 1), 2, 0}});
    QPainterPath forma;
    forma.addRoundedRect(caja, 14, 14);
    p.fillPath(forma, c.surface);
    p.save();
    // The clip keeps the 1 px highlight on the top rim inside the rounded corners.
    p.setClipPath(forma);
    p.fillRect(QRectF(caja.left(), caja.top(), caja.width(), 1),
               c.oscuro ? QColor(255, 255, 255, 0x0F) : QColor(255, 255, 255, 0xE6));
    p.restore();
    p.setPen(QPen(c.borderSubtle, 1));
    p.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the 1 px pen lands on whole pixels.
    p.drawRoundedRect(caja.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

// ---------------------------------------------------------------- SparklinePainter

QList<QPointF> SparklinePainter::puntos(const QRectF &r) const
{
    QList<QPointF> pts;
    const int n = int(series.size());
    // Fewer than two values draw no line, and paint then returns without drawing.
    if (n < 2)
        return pts;
    const auto [mn, mx] = std::minmax_element(series.begin(), series.end());
    const double lo = *mn;
    double rango = *mx - lo;
    // A flat series would divide by zero. With rango set to 1, every (value − lo) is 0, so all
    // points lie on the bottom edge.
    if (std::abs(rango) < 0.0001)
        rango = 1;
    // Points are spread evenly from the left edge to the right edge: width 48 with n = 5 gives
    // paso 12 and x offsets 0, 12, 24, 36, 48. For series [2, 4, 6], lo is 2 and rango is 4, so
    // the value 4 lands at mid-height.
    const double paso = r.width() / (n - 1);
    for (int i = 0; i < n; ++i)
        pts << QPointF(r.left() + paso * i, r.top() + r.height() - (series[i] - lo) / rango * r.height());
    return pts;
}

void SparklinePainter::paint(QPainter &p, const QRectF &r) const
{
    const QList<QPointF> pts = puntos(r);
    if (pts.isEmpty())
        return;
    QPainterPath linea(pts.first());
    for (int i = 1; i < pts.size(); ++i)
        linea.lineTo(pts[i]);
    // The fill follows the line, then drops to the bottom-right corner, runs along the bottom and
    // closes back to the first point.
    QPainterPath relleno = linea;
    relleno.lineTo(r.bottomRight());
    relleno.lineTo(r.bottomLeft());
    relleno.closeSubpath();
    // Vertical gradient from 16 % of the colour at the top to transparent at the bottom.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, conOpacidad(color, 0.16));
    g.setColorAt(1, conOpacidad(color, 0.0));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(relleno, g);
    p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(linea);
    p.restore();
}

bool SparklinePainter::shouldRepaint(const SparklinePainter &anterior) const
{
    // Compares the shared data pointers, not the values. A copy of the same implicitly shared list
    // counts as unchanged; an equal list in its own buffer counts as changed.
    if (series.constData() != anterior.series.constData() || series.size() != anterior.series.size())
        return true;
    return color != anterior.color;
}

// ---------------------------------------------------------------- AppKpiCard

AppKpiCard::AppKpiCard(const QString &label, const QString &value, const QString &icono, int width, QWidget *parent)
    : QWidget(parent), label_(label), valor_(value), icono_(icono), ancho_(width)
{
    // Its width when there is room; a row a little too narrow (four cards beside the sidebar at
    // 1200 px) narrows the cards by up to 15 % before the row has to scroll sideways.
    const QSize tam = sizeHint();
    // The constructor runs sizeHint to set its limits. With width 210, the integer expression 210
    // * 15 / 100 gives 31, so the card may shrink 31 px below its hint width.
    setFixedHeight(tam.height());
    setMaximumWidth(tam.width());
    setMinimumWidth(tam.width() - width * 15 / 100);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Screen readers get "label: value"; setValue refreshes it.
    setAccessibleName(label + QStringLiteral(": ") + value);
}

QSize AppKpiCard::sizeHint() const
{
    const QMargins m = margenSombra(OrvaneElevation::e0);
    const int valorAlto = QFontMetrics(AppType::fuente(AppTextStyle::kpiValue)).height();
    const int labelAlto = QFontMetrics(AppType::fuente(AppTextStyle::label)).height();
    // Height is 14 px top padding, a label row of at least 15 px, 6 px gap, the value line, 8 px
    // gap, the 22 px bottom row, 14 px bottom padding, plus the shadow margins; filaInferior and
    // paintEvent use the same steps.
    return {ancho_ + m.left() + m.right(), 14 + qMax(labelAlto, 15) + 6 + valorAlto + 8 + 22 + 14 + m.top() + m.bottom()};
}

void AppKpiCard::setLabel(const QString &l)
{
    label_ = l;
    update();
}

void AppKpiCard::setValue(const QString &v)
{
    valor_ = v;
    setAccessibleName(label_ + QStringLiteral(": ") + v);
    update();
}

void AppKpiCard::setChangePercent(std::optional<double> c)
{
    cambio_ = c;
    update();
}

void AppKpiCard::setCaption(const QString &c)
{
    caption_ = c;
    update();
}

void AppKpiCard::setSeries(QList<double> s)
{
    series_ = std::move(s);
    update();
}

QString AppKpiCard::textoCambio(double cambio)
{
    // The sign is dropped because the chip shows direction with an arrow.
    return moneda::formatearNumero(std::abs(cambio), 1, 1) + QLatin1Char('%');
}

RolColor AppKpiCard::rolSparkline(std::optional<double> cambio)
{
    // No change at all also takes accent.
    return (cambio && *cambio >= 0) ? &OrvaneColors::success : &OrvaneColors::accent;
}

AppKpiCard::FilaInferior AppKpiCard::filaInferior() const
{
    // The content box is the shadow-free box inset by 16 px on each side and 14 px at top and
    // bottom, as in paintEvent.
    const QRectF caja = QRectF(rect()).marginsRemoved(QMarginsF(margenSombra(OrvaneElevation::e0)));
    const QRectF in = caja.adjusted(16, 14, -16, -14);
    const qreal altoFila = qMax<qreal>(QFontMetricsF(AppType::fuente(AppTextStyle::label)).height(), 15);
    const qreal altoValor = QFontMetricsF(AppType::fuente(AppTextStyle::kpiValue)).height();
    FilaInferior f;
    // The row starts below the label row, 6 px gap, value line and 8 px gap.
    f.fila = QRectF(in.left(), in.top() + altoFila + 6 + altoValor + 8, in.width(), 22);
    qreal x = f.fila.left();
    if (cambio_) {
        // Chip width is 6 px padding, 10 px arrow, 2 px gap, the text and 6 px padding; a text 30
        // px wide gives a 54 px chip.
        f.chip = 6 + 10 + 2 + QFontMetricsF(fuenteChipCambio()).horizontalAdvance(textoCambio(*cambio_)) + 6;
        x += f.chip + (caption_.isEmpty() ? 0 : 6);
    }
    // Rounded up plus one pixel so the caption measured here is not elided by rounding when drawn.
    const qreal anchoCaption = caption_.isEmpty() ? 0 : std::ceil(QFontMetricsF(AppType::fuente(AppTextStyle::caption)).horizontalAdvance(caption_)) + 1;
    if (dibujaSparkline()) {
        // Example: a 178 px row, a 54 px chip plus its 6 px gap, and a 61 px caption plus 6 px
        // leave 51 px, so the sparkline takes 48. Leaving 20 px would drop it.
        const qreal resto = f.fila.right() - x - (caption_.isEmpty() ? 0 : anchoCaption + 6);
        f.sparkline = resto >= 24 ? std::min<qreal>(48, resto) : 0;
    }
    // The caption stops 6 px before the sparkline; qMax keeps its width from going negative on a
    // cramped card.
    const qreal finTexto = f.sparkline > 0 ? f.fila.right() - f.sparkline - 6 : f.fila.right();
    f.caption = QRectF(x, f.fila.top(), qMax<qreal>(0, finTexto - x), f.fila.height());
    return f;
}

void AppKpiCard::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF caja = QRectF(rect()).marginsRemoved(QMarginsF(margenSombra(OrvaneElevation::e0)));
    // The e0 shadows are painted into the margin kept around the box.
    pintarSombras(p, caja, 14, sombrasDe(OrvaneElevation::e0, c.oscuro));
    QPainterPath forma;
    forma.addRoundedRect(caja, 14, 14);
    p.fillPath(forma, c.surface);
    p.save();
    p.setClipPath(forma);
    p.fillRect(QRectF(caja.left(), caja.top(), caja.width(), 1),
               c.oscuro ? QColor(255, 255, 255, 0x0F) : QColor(255, 255, 255, 0xE6));
    const QRectF in = caja.adjusted(16, 14, -16, -14);
    const FilaInferior abajo = filaInferior();
    const QFont fcap = AppType::fuente(AppTextStyle::caption);
    // Elided to the width from filaInferior, so the painted caption agrees with rectCaption.
    const QString captionVisible = QFontMetrics(fcap).elidedText(caption_, Qt::ElideRight, int(abajo.caption.width()));
    // Top row: label and icon.
    const QFont fl = AppType::fuente(AppTextStyle::label);
    const qreal altoFila = qMax<qreal>(QFontMetricsF(fl).height(), 15);
    p.setFont(fl);
    p.setPen(c.text2);
    // Leaves 15 px for the icon and an 8 px gap at the right.
    const QString labelVisible = QFontMetrics(fl).elidedText(label_, Qt::ElideRight, int(in.width() - 15 - 8));
    p.drawText(QRectF(in.left(), in.top(), in.width() - 15 - 8, altoFila), Qt::AlignVCenter | Qt::AlignLeft, labelVisible);
    // A label or caption shortened by the card's width (the large text) reads whole in the tooltip.
    QStringList tip;
    if (labelVisible != label_)
        tip << label_;
    if (captionVisible != caption_)
        tip << caption_;
    // Set only when the text differs, so painting does not reset the tooltip each time. An empty
    // join clears it when nothing is shortened.
    if (toolTip() != tip.join(QLatin1Char('\n')))
        setToolTip(tip.join(QLatin1Char('\n')));
    pintarIcono(p, QRectF(in.right() - 15, in.top(), 15, altoFila), icono_, EstiloIcono::regular, 15, c.text4);
    // Value, scaled down to fit.
    QFont fv = AppType::fuente(AppTextStyle::kpiValue);
    const qreal altoValor = QFontMetricsF(fv).height();
    const qreal anchoValor = QFontMetricsF(fv).horizontalAdvance(valor_);
    // Shrinks the font in proportion: a 220 px value in a 178 px box gets 178 / 220 × 0.98, about
    // 0.79 of its size. The 0.98 leaves a little slack.
    if (anchoValor > in.width())
        fv.setPointSizeF(fv.pointSizeF() * in.width() / anchoValor * 0.98);
    p.setFont(fv);
    p.setPen(c.text1);
    const qreal yValor = in.top() + altoFila + 6;
    // The line height stays the unscaled altoValor, so shrinking the text does not move the bottom
    // row.
    p.drawText(QRectF(in.left(), yValor, in.width(), altoValor), Qt::AlignVCenter | Qt::AlignLeft, valor_);
    // Bottom row.
    const QRectF &fila = abajo.fila;
    if (cambio_) {
        // A change of exactly zero counts as up: green with the up arrow.
        const bool sube = *cambio_ >= 0;
        const QColor col = sube ? c.success : c.danger;
        // An 18 px pill centred in the 22 px row; radius 9 rounds both ends fully.
        const QRectF chip(fila.left(), fila.center().y() - 9, abajo.chip, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(conOpacidad(col, 0.12));
        p.drawRoundedRect(chip, 9, 9);
        pintarIcono(p, QRectF(chip.left() + 6, chip.top(), 10, chip.height()),
                    sube ? QStringLiteral("arrow-up") : QStringLiteral("arrow-down"), EstiloIcono::bold, 10, col);
        p.setFont(fuenteChipCambio());
        p.setPen(col);
        // The text starts 18 px in (6 + 10 + 2), matching the width summed in filaInferior.
        p.drawText(QRectF(chip.left() + 18, chip.top(), abajo.chip - 18, chip.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   textoCambio(*cambio_));
    }
    if (!caption_.isEmpty()) {
        p.setFont(fcap);
        p.setPen(c.text4);
        p.drawText(abajo.caption, Qt::AlignVCenter | Qt::AlignLeft, captionVisible);
    }
    if (abajo.sparkline > 0)
        SparklinePainter{series_, c.*rolSparkline(cambio_)}.paint(p, QRectF(fila.right() - abajo.sparkline, fila.top(), abajo.sparkline, 22));
    // Restoring drops the clip so the border is drawn over the full rim.
    p.restore();
    p.setPen(QPen(c.borderSubtle, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(caja.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

// ---------------------------------------------------------------- AppStatusBadge

AppStatusBadge::AppStatusBadge(const QString &label, Kind kind, QWidget *parent)
    : QWidget(parent), label_(label), kind_(kind)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

AppStatusBadge::AppStatusBadge(const Insignia &insignia, QWidget *parent) : QWidget(parent), label_(insignia.texto), rol_(insignia.rol)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label_);
    // Only this constructor subscribes to theme changes, since only the role badge reads a colour
    // from the palette at paint time.
    alCambiarTema(this, [this] { update(); });
}

AppStatusBadge::AppStatusBadge(const QString &label, const QColor &color, const QColor &background, QWidget *parent)
    : QWidget(parent), label_(label), color_(color), fondo_(background)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

void AppStatusBadge::setLabel(const QString &l)
{
    label_ = l;
    setAccessibleName(l);
    updateGeometry();
    update();
}

QColor AppStatusBadge::colorDe(Kind kind)
{
    const OrvaneColors &c = OrvaneColors::c();
    switch (kind) {
    case Kind::success: return c.success;
    case Kind::error: return c.danger;
    case Kind::warning: return c.warning;
    case Kind::info: return c.info;
    }
    // Reached only with a value outside the four listed kinds.
    return c.info;
}

QColor AppStatusBadge::fondoDe(const QColor &color, const QColor &fondo)
{
    if (fondo.isValid())
        return fondo;
    QColor f = color;
    // Alpha 20 of 255, about 8 % opacity.
    f.setAlpha(20);
    return f;
}

QColor AppStatusBadge::colorEfectivo() const
{
    // A kind wins over a role, and a role wins over the explicit colour.
    if (kind_)
        return colorDe(*kind_);
    return rol_ ? OrvaneColors::c().*rol_ : color_;
}

QColor AppStatusBadge::fondoEfectivo() const
{
    // Kind and role badges always take a 12 % background; explicit-colour badges use the given
    // background or fondoDe's default.
    if (kind_ || rol_)
        return conOpacidad(colorEfectivo(), 0.12);
    return fondoDe(color_, fondo_);
}

namespace {
QFont fuenteInsignia()
{
    return AppType::fuente(QStringLiteral("Inter"), 10.5, 600, 0.3);
}
}

QFont AppStatusBadge::fuente() const
{
    return fuenteInsignia();
}

QSize AppStatusBadge::medida(const QString &label)
{
    const QFontMetrics fm(fuenteInsignia());
    // Width is 8 px left padding, 6 px dot, 5 px gap, the text, 8 px right padding and 1 extra
    // pixel; height is the font height plus 6.
    return {8 + 6 + 5 + fm.horizontalAdvance(label) + 8 + 1, fm.height() + 6};
}

QSize AppStatusBadge::sizeHint() const
{
    return medida(label_);
}

void AppStatusBadge::pintar(QPainter &p, const QRectF &r, const QString &label, const QColor &color, const QColor &fondo)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fondo);
    // A radius of half the height makes pill-shaped ends.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setBrush(color);
    // The 6 px dot sits 8 px in, centred vertically.
    p.drawEllipse(QRectF(r.left() + 8, r.center().y() - 3, 6, 6));
    p.setFont(fuenteInsignia());
    p.setPen(color);
    // Narrower than its text (a narrow column), the label ends in an ellipsis inside the pill.
    const QRectF texto(r.left() + 8 + 6 + 5, r.top(), r.width() - 19 - 8, r.height());
    // The text box subtracts the 19 px before the text and the 8 px after it. The extra pixel from
    // medida and the +1 here leave slack, so a badge at its own medida does not elide through
    // rounding.
    p.drawText(texto, Qt::AlignVCenter | Qt::AlignLeft, QFontMetricsF(fuenteInsignia()).elidedText(label, Qt::ElideRight, texto.width() + 1));
    p.restore();
}

void AppStatusBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    pintar(p, rect(), label_, colorEfectivo(), fondoEfectivo());
}
