/*
 * Keeps the theme state (dark or light, compact fields, text scale) in one function-local struct
 * and applies it to the whole application. aplicarTema switches the palette in effect, installs a
 * Fusion-based proxy style on its first call, then sets the default font, the QPalette and a style
 * sheet whose placeholders are filled from the current colours. Labels styled through AppType
 * carry their style and colour role as dynamic properties, so aplicarTema can find each one and
 * repaint it from the new palette before emitting AppTheme::cambiado. Anything registered with
 * alCambiarTema runs at once and again on every emission. Font sizes are given in logical pixels
 * and converted to points with the text scale.
 */
#include "theme/app_theme.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include <algorithm>

#include "theme/app_fonts.h"
#include "theme/orvane_colors.h"

// Defined in orvane_colors.cpp. aplicarTema must call it before reading OrvaneColors::c(), so
// everything built afterwards uses the new palette.
void fijarPaletaEnEfecto(bool oscuro);

namespace {
// Process-wide state read by the static AppTheme accessors; only aplicarTema and fijarEscalaTexto
// change it.
struct EstadoTema {
    bool oscuro = false;
    bool compactas = false;
    qreal escala = 1.0;
};
EstadoTema &estado()
{
    static EstadoTema e;
    return e;
}

// Check boxes and radio buttons drawn in the kit's own look, whatever widget holds them (payroll's
// inclusion ticks, "Enviar a cocina", "Ver inactivas"...): a rounded box outlined in a muted text
// colour (visible on both themes), filled with the accent and a white tick when ticked, a white
// dash when mixed; a radio button is a ring with an accent dot. Disabled ones fade.
class EstiloOrvane : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // Only check-box and radio indicators are drawn here; every other primitive goes to the
    // wrapped style. The indicator is a square of side min(width, height) − 2, centred in the
    // option rect: a 20×16 rect gives a 14 px square placed 3 px in and 1 px down.
    void drawPrimitive(PrimitiveElement e, const QStyleOption *o, QPainter *p, const QWidget *w) const override
    {
        if (e != PE_IndicatorCheckBox && e != PE_IndicatorRadioButton) {
            QProxyStyle::drawPrimitive(e, o, p, w);
            return;
        }
        const OrvaneColors &c = OrvaneColors::c();
        const bool activo = o->state & State_Enabled;
        const bool marcado = o->state & State_On;
        const bool mixto = o->state & State_NoChange;
        const qreal lado = std::min(o->rect.width(), o->rect.height()) - 2;
        const QRectF caja(o->rect.x() + (o->rect.width() - lado) / 2.0, o->rect.y() + (o->rect.height() - lado) / 2.0, lado, lado);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Both branches end in p->restore(), which undoes this opacity and the render hint.
        if (!activo)
            p->setOpacity(0.45);
        // Focus takes precedence over the theme-dependent muted outline.
        const QColor borde = (o->state & State_HasFocus) ? c.accent : (estado().oscuro ? c.text4.lighter(140) : c.text3);
        if (e == PE_IndicatorRadioButton) {
            p->setPen(QPen(marcado ? c.accent : borde, 1.5));
            p->setBrush(c.surface);
            // The square is inset by half of the 1.5 px pen, so the antialiased stroke stays
            // inside it.
            p->drawEllipse(caja.adjusted(0.75, 0.75, -0.75, -0.75));
            if (marcado) {
                p->setPen(Qt::NoPen);
                p->setBrush(c.accent);
                // The dot's radius is 27% of the side, so a 14 px square gets a dot of about 3.8
                // px.
                const qreal r = lado * 0.27;
                p->drawEllipse(caja.center(), r, r);
            }
            p->restore();
            return;
        }
        const QRectF r = caja.adjusted(0.75, 0.75, -0.75, -0.75);
        // Ticked and mixed boxes are filled with the accent and have no outline; only an unticked
        // box draws the border.
        if (marcado || mixto) {
            p->setPen(Qt::NoPen);
            p->setBrush(c.accent);
        } else {
            p->setPen(QPen(borde, 1.5));
            p->setBrush(c.surface);
        }
        p->drawRoundedRect(r, 4, 4);
        // The stroke grows with the box at side / 9 but never drops below 1.6 px: a 14 px box gets
        // 1.6 px and an 18 px box gets 2 px.
        QPen trazo(Qt::white, std::max<qreal>(1.6, lado / 9.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p->setPen(trazo);
        p->setBrush(Qt::NoBrush);
        // When both flags are set, mixed wins. The dash spans the middle 44% of the box.
        if (mixto) {
            p->drawLine(QPointF(r.left() + r.width() * 0.28, r.center().y()), QPointF(r.right() - r.width() * 0.28, r.center().y()));
        } else if (marcado) {
            // The tick's points are fractions of the box, so it scales with the indicator.
            QPainterPath tick;
            tick.moveTo(r.left() + r.width() * 0.25, r.top() + r.height() * 0.52);
            tick.lineTo(r.left() + r.width() * 0.43, r.top() + r.height() * 0.70);
            tick.lineTo(r.left() + r.width() * 0.76, r.top() + r.height() * 0.32);
            p->drawPath(tick);
        }
        p->restore();
    }
};

// Opaque colours become #rrggbb; translucent ones become rgba() with alpha as an integer from 0 to
// 255.
QString css(const QColor &c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QString hojaDeEstilo(const OrvaneColors &c)
{
    QString s = QStringLiteral(R"(
QToolTip { background-color: %text1; color: %bg; border: none; border-radius: 6px; padding: 6px 10px;
  font-family: "Inter"; font-size: 11px; font-weight: 500; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; border: none; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; border: none; }
QScrollBar::handle:vertical { background: %border; border-radius: 3px; min-height: 36px; margin: 2px; }
QScrollBar::handle:horizontal { background: %border; border-radius: 3px; min-width: 36px; margin: 2px; }
QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %borderStrong; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QMenu { background-color: %surface; border: 1px solid %borderSubtle; border-radius: 9px; padding: 4px;
  font-family: "Inter"; font-size: 13px; color: %text1; }
QMenu::item { padding: 8px 16px; border-radius: 6px; background: transparent; }
QMenu::item:selected { background-color: %surfaceAlt; }
QMenu::item:disabled { color: %text3; }
QMenu::separator { height: 1px; background: %borderSubtle; margin: 4px 0; }
QScrollArea { background: transparent; }
QScrollArea > QWidget#qt_scrollarea_viewport { background: transparent; }
QScrollArea > QWidget#qt_scrollarea_viewport > QWidget { background: transparent; }
)");
    // Order matters because replace() matches substrings. %borderStrong and %borderSubtle must go
    // before %border, and %surfaceAlt before %surface; otherwise the shorter token would be
    // rewritten inside the longer ones and leave stray text behind.
    const struct {
        const char *n;
        QColor v;
    } t[] = {{"%text1", c.text1}, {"%bg", c.bg}, {"%borderStrong", c.borderStrong}, {"%borderSubtle", c.borderSubtle},
             {"%border", c.border}, {"%surfaceAlt", c.surfaceAlt}, {"%surface", c.surface}, {"%text3", c.text3}};
    for (const auto &e : t)
        s.replace(QLatin1String(e.n), css(e.v));
    return s;
}

// Maps theme roles onto QPalette roles so that stock Qt widgets follow the theme. Disabled text
// and backgrounds get muted colours of their own.
QPalette paletaQt(const OrvaneColors &c)
{
    QPalette p;
    p.setColor(QPalette::Window, c.bg);
    p.setColor(QPalette::WindowText, c.text1);
    p.setColor(QPalette::Base, c.surface);
    p.setColor(QPalette::AlternateBase, c.surfaceAlt);
    p.setColor(QPalette::Text, c.text1);
    p.setColor(QPalette::Button, c.surface);
    p.setColor(QPalette::ButtonText, c.text1);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, c.accentSoft);
    p.setColor(QPalette::HighlightedText, c.text1);
    p.setColor(QPalette::PlaceholderText, c.text4);
    p.setColor(QPalette::ToolTipBase, c.text1);
    p.setColor(QPalette::ToolTipText, c.bg);
    p.setColor(QPalette::Link, c.accent);
    p.setColor(QPalette::LinkVisited, c.accent);
    p.setColor(QPalette::Light, c.surface);
    p.setColor(QPalette::Midlight, c.surfaceAlt);
    p.setColor(QPalette::Mid, c.border);
    p.setColor(QPalette::Dark, c.borderStrong);
    p.setColor(QPalette::Shadow, Qt::black);
    for (auto rol : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, rol, c.text4);
    p.setColor(QPalette::Disabled, QPalette::Base, c.surfaceAlt);
    p.setColor(QPalette::Disabled, QPalette::Button, c.surfaceAlt);
    return p;
}

// Dynamic property names. Their presence is what marks a label as themed when aplicarTema scans
// all widgets.
const char *kPropEstilo = "_orvaneEstiloTexto";
const char *kPropRol = "_orvaneRolTexto";

// Rebuilds a themed label's font and colour from its stored properties, using the palette in
// effect. Both WindowText and Text are set.
void pintarEtiqueta(QLabel *l)
{
    const auto estilo = AppTextStyle(l->property(kPropEstilo).toInt());
    const int idxRol = l->property(kPropRol).toInt();
    QColor color;
    // A stored 0, or an index beyond the list, falls back to the style's own colour. A stored 1
    // reads roles().at(0).
    if (idxRol > 0 && idxRol <= OrvaneColors::roles().size()) {
        // The role is stored as its position in OrvaneColors::roles() (+1 so that 0 means "none").
        color = OrvaneColors::c().*(OrvaneColors::roles().at(idxRol - 1));
    } else {
        color = AppType::color(estilo);
    }
    l->setFont(AppType::fuente(estilo));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    l->setPalette(p);
}

// indexOf gives −1 for a pointer that is not in the list. aplicar then stores −1 + 1 = 0, which
// pintarEtiqueta treats as "no role".
int desplazamientoRol(RolColor rol)
{
    return int(OrvaneColors::roles().indexOf(rol));
}
}

// Allocated once and never deleted; it serves as the sender of cambiado.
AppTheme *AppTheme::instancia()
{
    static AppTheme *t = new AppTheme;
    return t;
}

bool AppTheme::oscuro() { return estado().oscuro; }
bool AppTheme::tablasCompactas() { return estado().compactas; }
int AppTheme::paddingVerticalCampo() { return estado().compactas ? 7 : 11; }

// The body font's line height plus padding on both sides plus 9: a line height of h gives h + 31
// normally, or h + 23 with compact tables.
int AppTheme::altoCaja()
{
    return QFontMetrics(AppType::fuente(AppTextStyle::body)).height() + 2 * paddingVerticalCampo() + 9;
}
qreal AppTheme::escalaTexto() { return estado().escala; }

void AppTheme::fijarEscalaTexto(qreal escala)
{
    // Zero or negative values become 1.0, so fuente() never produces a non-positive size. Existing
    // labels pick up the new scale only when aplicarTema rebuilds their fonts.
    estado().escala = escala > 0 ? escala : 1.0;
}

void aplicarTema(QApplication &app, bool oscuro, bool tablasCompactas)
{
    // Fonts are loaded and the state and palette switched first, because the style sheet, the
    // QPalette and the label refresh all read OrvaneColors::c() and the compact flag.
    cargarFuentes();
    estado().oscuro = oscuro;
    estado().compactas = tablasCompactas;
    fijarPaletaEnEfecto(oscuro);
    const OrvaneColors &c = OrvaneColors::c();
    // The proxy style is installed only once, because it reads the palette in effect each time it
    // paints. If Fusion cannot be created, the flag is still set and the existing style stays.
    static bool estiloFijado = false;
    if (!estiloFijado) {
        if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            app.setStyle(new EstiloOrvane(fusion));
        estiloFijado = true;
    }
    QFont base = AppType::fuente(AppTextStyle::body);
    app.setFont(base);
    app.setPalette(paletaQt(c));
    app.setStyleSheet(hojaDeEstilo(c));
    const auto widgets = QApplication::allWidgets();
    for (QWidget *w : widgets) {
        if (auto *l = qobject_cast<QLabel *>(w); l && l->property(kPropEstilo).isValid())
            pintarEtiqueta(l);
    }
    // Listeners run after the palette and labels have been updated, so they read the new colours.
    // The repaint loop then uses the widget list taken before they ran.
    emit AppTheme::instancia()->cambiado();
    for (QWidget *w : widgets)
        w->update();
}

// f runs synchronously first. The connection has contexto as its context, so it is dropped when
// contexto is destroyed.
void alCambiarTema(QObject *contexto, std::function<void()> f)
{
    f();
    QObject::connect(AppTheme::instancia(), &AppTheme::cambiado, contexto, [f] { f(); });
}

QWidget *lineaDivisoria(QWidget *padre, RolColor color)
{
    auto *linea = new QWidget(padre);
    linea->setFixedHeight(1);
    linea->setAutoFillBackground(true);
    // The line is both the context and the capture, so the lambda cannot outlive it. The colour
    // role is read from the palette in effect on each change.
    alCambiarTema(linea, [linea, color] {
        QPalette p = linea->palette();
        p.setColor(QPalette::Window, OrvaneColors::c().*color);
        linea->setPalette(p);
    });
    return linea;
}

namespace AppType {
QFont fuente(const QString &familia, qreal tamPx, int peso, qreal espaciado)
{
    QFont f(familia);
    // Pixels are converted to points at 96 dpi after the text scale is applied: 13.5 px at scale
    // 1.0 gives 10.125 pt, and at 1.2 gives 12.15 pt.
    f.setPointSizeF(tamPx * AppTheme::escalaTexto() * 72.0 / 96.0);
    f.setWeight(QFont::Weight(peso));
    // Letter spacing is absolute, in pixels, and is set only when non-zero.
    if (espaciado != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, espaciado);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QFont fuente(AppTextStyle e)
{
    static const QString inter = QStringLiteral("Inter"), mono = QStringLiteral("JetBrains Mono"),
                         lexend = QStringLiteral("Lexend");
    switch (e) {
    case AppTextStyle::display: return fuente(inter, 32, 700, -1.0);
    case AppTextStyle::pageTitle: return fuente(inter, 26, 600, -0.7);
    case AppTextStyle::kpiValue: return fuente(mono, 26, 600, -0.52);
    case AppTextStyle::headline: return fuente(lexend, 21, 600, -0.4);
    case AppTextStyle::dialogTitle: return fuente(inter, 18, 600, -0.4);
    case AppTextStyle::sectionTitle: return fuente(inter, 15, 600, -0.15);
    case AppTextStyle::title: return fuente(inter, 13, 600, -0.078);
    case AppTextStyle::body:
    case AppTextStyle::bodyMuted: return fuente(inter, 13.5, 400);
    case AppTextStyle::caption: return fuente(inter, 11, 400);
    case AppTextStyle::label:
    case AppTextStyle::labelMuted: return fuente(inter, 10.5, 600, 0.945);
    case AppTextStyle::figure: return fuente(mono, 12.5, 500);
    case AppTextStyle::heroTitle: return fuente(inter, 40, 700, -1.4);
    case AppTextStyle::sidebarGroup: return fuente(inter, 10, 700, 1.2);
    case AppTextStyle::sidebarItem: return fuente(inter, 13, 500);
    }
    // Reached only for values outside the enum; it falls back to the body font.
    return fuente(inter, 13.5, 400);
}

RolColor rol(AppTextStyle e)
{
    switch (e) {
    case AppTextStyle::bodyMuted:
    case AppTextStyle::label: return &OrvaneColors::text2;
    case AppTextStyle::caption:
    case AppTextStyle::labelMuted: return &OrvaneColors::text3;
    // nullptr marks a fixed colour that does not follow the theme; color() turns it into white.
    case AppTextStyle::heroTitle: return nullptr;
    case AppTextStyle::sidebarGroup: return &OrvaneColors::sidebarTextMuted;
    case AppTextStyle::sidebarItem: return &OrvaneColors::sidebarText;
    default: return &OrvaneColors::text1;
    }
}

QColor color(AppTextStyle e)
{
    const RolColor r = rol(e);
    return r ? OrvaneColors::c().*r : QColor(Qt::white);
}

void aplicar(QLabel *etiqueta, AppTextStyle estilo, RolColor r)
{
    // The properties are stored before painting so that every later aplicarTema repaints this
    // label in the same way.
    etiqueta->setProperty(kPropEstilo, int(estilo));
    etiqueta->setProperty(kPropRol, r ? desplazamientoRol(r) + 1 : 0);
    pintarEtiqueta(etiqueta);
}

QLabel *etiqueta(const QString &texto, AppTextStyle estilo, RolColor r, QWidget *padre)
{
    auto *l = new QLabel(texto, padre);
    aplicar(l, estilo, r);
    return l;
}
}
