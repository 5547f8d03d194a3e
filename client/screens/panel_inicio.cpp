/*
 * The home dashboard. PanelInicio asks its controller to load the figures and follows the
 * controller's loading signal. A QStackedLayout shows a loader while the load runs, a failure page
 * with the error and a retry button when the load fails, or a scrollable page of figures once
 * there is data. The figures page is thrown away and rebuilt from the controller's data each time
 * a load ends or the session changes, and only the sections the user may see are built. The static
 * PanelInicio rules (KPIs, sparkline, due-date labels and colours, axis format, hover index, grid
 * arrangement) work on JSON and dates alone, and the card builders and the chart call them. The
 * income chart reveals itself with an animation and shows a tooltip on hover. The shortcut tiles
 * paint themselves and call the section callback. The register tile follows the register notifier.
 */
#include "screens/panel_inicio.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "providers/seccion_provider.h"
#include "screens/ordenes_servicio_screen.h"
#include "screens/tarjeta_tocable.h"
#include "services/dashboard_service.h"
#include "theme/app_fonts.h"
#include "theme/app_loader.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "utils/reloj.h"
#include "widgets/caja/caja_acciones.h"
#include "widgets/caja/caja_panel.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/orvane_toast.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {
// Decodes the literal as UTF-8, so accented texts such as "miércoles" or "Órdenes" come out right.
QString s(const char *t) { return QString::fromUtf8(t); }

// The chart's texts keep their size whatever the user's text scale.
QFont fuenteFija(const QString &familia, int px, int peso = 400)
{
    QFont f(familia);
    f.setPixelSize(px);
    // `peso` is given on the 100–900 weight scale, which QFont::Weight uses in Qt 6, so 400 is
    // regular and 700 is bold.
    f.setWeight(QFont::Weight(peso));
    return f;
}
// A missing or non-numeric value reads as 0 here.
double numero(const QJsonValue &v) { return v.toDouble(); }
// An amount that Dinero::desdeJson cannot read becomes a default Dinero instead of an error, so
// one bad field doesn't stop a card from being built.
Dinero monto(const QJsonValue &v) { return Dinero::desdeJson(v).value_or(Dinero()); }
QString pesos(Dinero d) { return moneda::formatoMoneda(d.pesos()); }
QString pesos(const QJsonValue &v) { return pesos(monto(v)); }

// The card frame: the kit's card, its content a column 10 px apart.
AppCard *tile(QWidget *padre, const QString &nombre)
{
    // Margins are left, top, right, bottom. The top is 2 px more than the bottom.
    auto *t = new AppCard(QMargins(15, 13, 15, 11), padre);
    t->setObjectName(nombre);
    t->contenido()->setSpacing(10);
    return t;
}

// The head row of a card: a 3 × 13 bar in the card's colour, the label, an optional view at the
// right, and a divider under it.
QWidget *sectionLabel(const QString &label, RolColor color, QWidget *trailing, QWidget *padre)
{
    auto *w = new QWidget(padre);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(8);
    auto *barra = new QWidget(w);
    barra->setFixedSize(3, 13);
    // RolColor is a pointer to a member of OrvaneColors, so the colour is looked up in the current
    // palette each time the theme changes, not fixed when the card is built.
    alCambiarTema(barra, [barra, color] {
        barra->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg((OrvaneColors::c().*color).name()));
    });
    fila->addWidget(barra);
    auto *t = AppType::etiqueta(label, AppTextStyle::labelMuted, &OrvaneColors::text2, w);
    t->setObjectName(QStringLiteral("tituloTarjetaPanel"));
    fila->addWidget(t);
    fila->addStretch(1);
    if (trailing) {
        // Callers create the trailing view with no parent, and it is adopted here so that it is
        // deleted along with the head row.
        trailing->setParent(w);
        fila->addWidget(trailing);
    }
    col->addLayout(fila);
    auto *div = new QWidget(w);
    div->setFixedHeight(1);
    alCambiarTema(div, [div] { div->setStyleSheet(QStringLiteral("background: %1;").arg(OrvaneColors::c().border.name())); });
    col->addWidget(div);
    return w;
}

QLabel *texto(const QString &t, AppTextStyle estilo, RolColor rol, QWidget *padre, const QString &nombre = {})
{
    auto *l = AppType::etiqueta(t, estilo, rol, padre);
    if (!nombre.isEmpty())
        l->setObjectName(nombre);
    return l;
}

QWidget *divisor(QWidget *padre)
{
    auto *div = new QWidget(padre);
    div->setFixedHeight(1);
    alCambiarTema(div, [div] { div->setStyleSheet(QStringLiteral("background: %1;").arg(OrvaneColors::c().border.name())); });
    return div;
}

// A chip: text in a colour on that colour at `alfa` of 255.
QLabel *chip(const QString &t, const QColor &color, int alfa, QWidget *padre)
{
    auto *l = new QLabel(t, padre);
    QFont f = AppType::fuente(AppTextStyle::caption);
    f.setBold(true);
    f.setPixelSize(11);
    l->setFont(f);
    QColor fondo = color;
    // Only the background gets the alpha; the text keeps the full colour.
    fondo.setAlpha(alfa);
    // HexArgb keeps the alpha channel in the stylesheet string; a plain name() would lose it.
    l->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 1px 7px;").arg(color.name(QColor::HexArgb), fondo.name(QColor::HexArgb)));
    return l;
}

// ---------------------------------------------------------------------------------------------
// Month's income chart

class GraficoIngresos : public QWidget {
public:
    // The same constant is the widget's fixed height and H in paintEvent, so the baseline (132)
    // and the plot height (112) worked out there always fit the widget.
    static constexpr int kAlto = 160;
    GraficoIngresos(QJsonArray serie, QWidget *padre) : QWidget(padre), serie_(std::move(serie))
    {
        setObjectName(QStringLiteral("graficoIngresos"));
        setFixedHeight(kAlto);
        setMouseTracking(true);
        // A value that runs from 0 to 1 over 700 ms drives progreso_. paintEvent turns it into a
        // clip width, so the curve and its labels are revealed from left to right.
        // DeleteWhenStopped frees the animation when it ends.
        auto *a = new QVariantAnimation(this);
        a->setDuration(700);
        a->setStartValue(0.0);
        a->setEndValue(1.0);
        a->setEasingCurve(QEasingCurve::OutCubic);
        connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            progreso_ = v.toReal();
            update();
        });
        // Marks the widget with a "revelado" property once the reveal has finished, for code that
        // reads that property.
        connect(a, &QVariantAnimation::finished, this, [this] { setProperty("revelado", true); });
        a->start(QAbstractAnimation::DeleteWhenStopped);
        // paintEvent reads its colours from the palette each time, so a repaint is enough to
        // follow a theme change.
        alCambiarTema(this, [this] { update(); });
    }
    std::optional<int> hover() const { return hover_; }
    void pasar(double x)
    {
        // Works out the nearest day for the pointer's x. Outside the plot it gets nullopt, which
        // clears both the hover and the pointer position, so no guide line and no tooltip are
        // drawn.
        const std::optional<int> i = PanelInicio::indiceHover(x, width(), int(serie_.size()));
        hover_ = i;
        punteroX_ = i ? std::optional<double>(x) : std::nullopt;
        update();
    }

protected:
    void mouseMoveEvent(QMouseEvent *e) override { pasar(e->position().x()); }
    void leaveEvent(QEvent *) override
    {
        hover_.reset();
        punteroX_.reset();
        update();
    }
    void paintEvent(QPaintEvent *) override
    {
        const int n = int(serie_.size());
        if (n == 0)
            return;
        const OrvaneColors &c = OrvaneColors::c();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Geometry: the baseline is b = 132, the plot runs from y = 20 to 132 (alto = 112), and
        // from x = 52 across ancho = W − 60. This leaves 52 px on the left for the value labels
        // and 8 px on the right. With W = 600, ancho is 540.
        const double W = width(), H = kAlto, b = H - 28, alto = b - 20, ancho = W - 60;
        // Starting at 0.01 and not at 0 keeps the y scale from dividing by zero when every total
        // is 0; the curve then lies flat on the baseline.
        double maxY = 0.01;
        for (const QJsonValue &v : serie_)
            maxY = std::max(maxY, numero(v.toObject().value(QStringLiteral("total"))));
        // Points are spread evenly from x = 52 to 52 + ancho, and a single point sits in the
        // middle. With n = 31 and ancho = 540 the step is 18, so index 15 is at x = 322.
        const auto xOf = [&](int i) { return n > 1 ? 52 + i * ancho / (n - 1) : 52 + ancho / 2; };
        const auto yOf = [&](double v) { return maxY > 0 ? b - v / maxY * alto : b; };
        const QDate hoy = reloj::hoyServidor();
        // When no entry has the server's date for today, for example a series from another month,
        // the curve runs to the last entry.
        int indiceHoy = n - 1;
        for (int i = 0; i < n; ++i)
            if (QDate::fromString(serie_.at(i).toObject().value(QStringLiteral("fecha")).toString(), Qt::ISODate) == hoy) {
                indiceHoy = i;
                break;
            }
        // Grid and value labels.
        QFont fy = fuenteFija(QStringLiteral("JetBrains Mono"), 12);
        p.setFont(fy);
        // Four grid lines, from the bottom up at y = 132, 94.7, 57.3 and 20. Their labels are 0,
        // maxY/3, 2·maxY/3 and maxY, right-aligned in the 47 px to the left of the plot.
        for (int j = 0; j <= 3; ++j) {
            const double y = (1 - j / 3.0) * alto + 20;
            p.setPen(QPen(c.border, 1));
            p.drawLine(QPointF(52, y), QPointF(W - 8, y));
            p.setPen(c.text4);
            p.drawText(QRectF(0, y - 8, 47, 16), Qt::AlignRight | Qt::AlignVCenter, PanelInicio::fmtY(j * maxY / 3));
        }
        p.save();
        // Everything drawn from here up to restore() is clipped to the part revealed so far. The
        // tooltip is drawn after restore(), so it is never cut off.
        p.setClipRect(QRectF(52, 0, std::clamp(progreso_, 0.0, 1.0) * ancho, H));
        // Area through the days up to today (Catmull-Rom).
        QList<QPointF> pts;
        // Only the days up to today are plotted. Later days still get faded day labels but no
        // curve and no marker.
        for (int i = 0; i <= indiceHoy; ++i)
            pts << QPointF(xOf(i), yOf(numero(serie_.at(i).toObject().value(QStringLiteral("total")))));
        // The area starts on the baseline under the first point, climbs to it, follows the curve
        // and drops back to the baseline under the last point. A single point gives a zero-width
        // area.
        QPainterPath area(QPointF(pts.first().x(), b));
        area.lineTo(pts.first());
        for (int i = 0; i + 1 < pts.size(); ++i) {
            // A Catmull-Rom spline turned into Bézier segments: the control points are p1 + (p2 −
            // p0)/6 and p2 − (p3 − p1)/6. At the two ends the missing neighbour is the end point
            // itself, so the curve still passes through every data point.
            const QPointF p0 = pts.at(std::max(0, i - 1)), p1 = pts.at(i), p2 = pts.at(i + 1), p3 = pts.at(std::min(int(pts.size()) - 1, i + 2));
            area.cubicTo(p1 + (p2 - p0) / 6, p2 - (p3 - p1) / 6, p2);
        }
        area.lineTo(QPointF(pts.last().x(), b));
        area.closeSubpath();
        // The fill fades from the accent colour at alpha 31 at the top of the plot to transparent
        // at the baseline.
        QLinearGradient g(0, 20, 0, b);
        QColor a0 = c.accent, a1 = c.accent;
        a0.setAlpha(31);
        a1.setAlpha(0);
        g.setColorAt(0, a0);
        g.setColorAt(1, a1);
        p.fillPath(area, g);
        QColor acento = c.accent;
        // When today is not the last day of the series, a dashed vertical line marks it: 4 px
        // dashes every 8 px from the top of the plot down to the baseline.
        if (indiceHoy != n - 1) {
            acento.setAlpha(80);
            p.setPen(QPen(acento, 1));
            for (double y = 20; y < b; y += 8)
                p.drawLine(QPointF(xOf(indiceHoy), y), QPointF(xOf(indiceHoy), std::min(y + 4, b)));
        }
        // The `< n` check guards against a hover index left from a series of a different length.
        if (hover_ && *hover_ < n) {
            acento.setAlpha(50);
            p.setPen(QPen(acento, 1));
            p.drawLine(QPointF(xOf(*hover_), 20), QPointF(xOf(*hover_), b));
        }
        p.setPen(Qt::NoPen);
        // Ring markers are drawn only for the hovered day, today and the first of the month. A
        // ring is an accent disc with a surface-coloured disc 1.5 px smaller inside it, radius 5
        // when hovered and 3.5 otherwise. A hovered day after today gets no marker, because the
        // loop stops at today.
        for (int i = 0; i <= indiceHoy; ++i) {
            const QDate d = QDate::fromString(serie_.at(i).toObject().value(QStringLiteral("fecha")).toString(), Qt::ISODate);
            const bool h = hover_ == i;
            if (!h && i != indiceHoy && !(d.isValid() && d.day() == 1))
                continue;
            const double r = h ? 5 : 3.5;
            p.setBrush(c.accent);
            p.drawEllipse(pts.at(i), r, r);
            p.setBrush(c.surface);
            p.drawEllipse(pts.at(i), r - 1.5, r - 1.5);
        }
        // Day labels. A regular one that would run into today's or the hovered one (14 beside 15) is left out.
        const auto anchoEtiqueta = [&](int i, bool marcado) {
            const QDate d = QDate::fromString(serie_.at(i).toObject().value(QStringLiteral("fecha")).toString(), Qt::ISODate);
            const QFontMetricsF fm(fuenteFija(QStringLiteral("Inter"), 12, marcado ? 700 : 400));
            const double w = fm.horizontalAdvance(QString::number(d.day()));
            return std::pair<double, double>(xOf(i) - w / 2, xOf(i) + w / 2);
        };
        QList<std::pair<double, double>> marcados;
        // Today and the hovered day, if any, are the marked labels; the −1 from an empty hover is
        // skipped.
        for (int i : {indiceHoy, hover_.value_or(-1)})
            if (i >= 0 && i < n)
                marcados << anchoEtiqueta(i, true);
        for (int i = 0; i < n; ++i) {
            const QDate d = QDate::fromString(serie_.at(i).toObject().value(QStringLiteral("fecha")).toString(), Qt::ISODate);
            if (!d.isValid())
                continue;
            const bool marcado = i == indiceHoy || hover_ == i;
            // Besides the marked days, only day 1 and days 7, 14, 21 and 28 get a label.
            if (!(d.day() == 1 || d.day() % 7 == 0 || marcado))
                continue;
            if (!marcado) {
                const std::pair<double, double> propia = anchoEtiqueta(i, false);
                // A regular label is dropped if its span comes within 3 px of a marked label. Day
                // 14 next to a bold 15 on an 18 px step would overlap, so 14 is not drawn.
                if (std::any_of(marcados.begin(), marcados.end(),
                                [&](const auto &m) { return propia.first < m.second + 3 && propia.second > m.first - 3; }))
                    continue;
            }
            QFont f = fuenteFija(QStringLiteral("Inter"), 12, marcado ? 700 : 400);
            p.setFont(f);
            QColor col = marcado ? c.accent : c.text3;
            // Labels for days after today are drawn at alpha 70, which fades them.
            if (i > indiceHoy)
                col.setAlpha(70);
            p.setPen(col);
            p.drawText(QRectF(xOf(i) - 20, b + 6, 40, 16), Qt::AlignHCenter | Qt::AlignTop, QString::number(d.day()));
        }
        p.restore();
        if (hover_ && punteroX_)
            tooltip(p, *hover_);
    }

private:
    void tooltip(QPainter &p, int i)
    {
        const OrvaneColors &c = OrvaneColors::c();
        const QJsonObject punto = serie_.at(i).toObject();
        const QDate d = QDate::fromString(punto.value(QStringLiteral("fecha")).toString(), Qt::ISODate);
        const int cuenta = punto.value(QStringLiteral("count")).toInt();
        // The 148 px tooltip is placed 12 px to the right of the pointer. If it would run past the
        // right edge, it moves to pointer − 160, which puts its right edge 12 px left of the
        // pointer. It is then clamped inside the widget.
        double izq = *punteroX_ + 12;
        if (izq + 148 > width())
            izq = *punteroX_ + 12 - 148 - 24;
        izq = std::clamp(izq, 0.0, std::max(0.0, width() - 148.0));
        // The box is 62 px tall when there is a sales-count line and 48 px when there are no
        // sales.
        const double alto = cuenta > 0 ? 62 : 48;
        const QRectF caja(izq, 4, 148, alto);
        // The shadow is the box shifted 2 px down, darker on a dark theme.
        QColor sombra(0, 0, 0, c.oscuro ? 90 : 40);
        p.setPen(Qt::NoPen);
        p.setBrush(sombra);
        p.drawRoundedRect(caja.translated(0, 2), 9, 9);
        // The colours are inverted against the page: the box is in text1 and its texts are in bg,
        // with the date at 60 % and the count at 45 % opacity.
        p.setBrush(c.text1);
        p.drawRoundedRect(caja, 9, 9);
        QColor t = c.bg;
        t.setAlphaF(0.6);
        p.setPen(t);
        p.setFont(fuenteFija(QStringLiteral("Inter"), 13, 600));
        p.drawText(caja.adjusted(10, 8, -10, 0), Qt::AlignLeft | Qt::AlignTop, d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : s("?"));
        p.setPen(c.bg);
        p.setFont(fuenteFija(QStringLiteral("Inter"), 17, 700));
        p.drawText(caja.adjusted(10, 24, -10, 0), Qt::AlignLeft | Qt::AlignTop, pesos(punto.value(QStringLiteral("total"))));
        if (cuenta > 0) {
            t.setAlphaF(0.45);
            p.setPen(t);
            p.setFont(fuenteFija(QStringLiteral("Inter"), 12));
            p.drawText(caja.adjusted(10, 44, -10, 0), Qt::AlignLeft | Qt::AlignTop,
                       QString::number(cuenta) + (cuenta == 1 ? s(" venta") : s(" ventas")));
        }
    }

    QJsonArray serie_;
    qreal progreso_ = 0;
    std::optional<int> hover_;
    std::optional<double> punteroX_;
};

QWidget *tarjetaGrafico(const QJsonArray &serie, QWidget *padre)
{
    auto *t = tile(padre, QStringLiteral("tarjetaGrafico"));
    // The summary adds up every entry of the series, including those after today.
    Dinero total;
    qint64 ventas = 0;
    for (const QJsonValue &v : serie) {
        total += monto(v.toObject().value(QStringLiteral("total")));
        ventas += v.toObject().value(QStringLiteral("count")).toInteger();
    }
    auto *resumen = texto(pesos(total) + s(" · ") + cantidad::conteo(ventas, s("venta")), AppTextStyle::caption,
                          &OrvaneColors::text3, nullptr, QStringLiteral("resumenGrafico"));
    t->contenido()->addWidget(sectionLabel(s("INGRESOS — MES ACTUAL"), &OrvaneColors::accent, resumen, t));
    // The chart keeps its own copy of the series for painting and for the tooltip.
    t->contenido()->addWidget(new GraficoIngresos(serie, t));
    return t;
}

// ---------------------------------------------------------------------------------------------
// Cards

// A figure: label, 3 px, value (in a tone or text tone 1).
QWidget *cifra(const QString &label, const QString &valor, RolColor tono, QWidget *padre, const QString &nombre)
{
    auto *w = new QWidget(padre);
    w->setObjectName(nombre);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);
    col->addWidget(texto(label, AppTextStyle::labelMuted, &OrvaneColors::text3, w));
    // A null tone falls back to text1, so only warnings and dangers stand out.
    auto *v = texto(valor, AppTextStyle::kpiValue, tono ? tono : &OrvaneColors::text1, w, QStringLiteral("valorCifra"));
    col->addWidget(v);
    return w;
}

QWidget *tarjetaRama(const QJsonObject &rama, bool restaurante, QWidget *padre)
{
    auto *t = tile(padre, QStringLiteral("tarjetaRama"));
    t->contenido()->addWidget(sectionLabel(s("INGRESO DEL MES POR RAMA"), &OrvaneColors::accent, nullptr, t));
    const Dinero producto = monto(rama.value(QStringLiteral("producto"))), servicio = monto(rama.value(QStringLiteral("servicio")));
    const Dinero suma = producto + servicio;
    const auto parte = [suma](Dinero v) {
        // Each branch's share of the combined total, rounded to a whole percent. With products 100
        // and services 200 that gives 33 % and 67 %. When the total is not positive both shares
        // show 0 %, which avoids dividing by zero.
        return QString::number(std::lround(suma > Dinero() ? double(v.centavos()) / double(suma.centavos()) * 100 : 0)) + s("% del mes");
    };
    auto *fila = new QHBoxLayout;
    fila->setSpacing(14);
    const auto figura = [&](const QString &label, const QString &icono, RolColor tono, Dinero valor, const QString &nombre) {
        auto *w = new QWidget(t);
        w->setObjectName(nombre);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        auto *ic = new QLabel(w);
        ic->setFixedSize(32, 32);
        ic->setAlignment(Qt::AlignCenter);
        // The icon tint and its 12 % background are recomputed on each theme change.
        alCambiarTema(ic, [ic, icono, tono] {
            const QColor c = OrvaneColors::c().*tono;
            ic->setPixmap(pixmapIcono(icono, EstiloIcono::regular, 16, c));
            ic->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(conOpacidad(c, 0.12).name(QColor::HexArgb)));
        });
        h->addWidget(ic, 0, Qt::AlignTop);
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(texto(label, AppTextStyle::labelMuted, &OrvaneColors::text3, w));
        col->addWidget(texto(pesos(valor), AppTextStyle::title, &OrvaneColors::text1, w, QStringLiteral("montoRama")));
        col->addWidget(texto(parte(valor), AppTextStyle::caption, &OrvaneColors::text4, w, QStringLiteral("parteRama")));
        h->addLayout(col, 1);
        fila->addWidget(w, 1);
    };
    figura(s("PRODUCTOS"), s("package"), &OrvaneColors::accent, producto, s("ramaProductos"));
    // The services amount is the same in both cases; a restaurant only labels it as the menu, with
    // its own icon.
    if (restaurante)
        figura(s("CARTA"), s("fork-knife"), &OrvaneColors::info, servicio, s("ramaServicios"));
    else
        figura(s("SERVICIOS"), s("sparkle"), &OrvaneColors::info, servicio, s("ramaServicios"));
    t->contenido()->addLayout(fila);
    return t;
}

QWidget *tarjetaUltimasVentas(const QJsonArray &ventas, QWidget *padre)
{
    auto *t = tile(padre, QStringLiteral("tarjetaUltimasVentas"));
    t->contenido()->addWidget(sectionLabel(s("ÚLTIMAS 5 VENTAS"), &OrvaneColors::info, nullptr, t));
    // An empty list shows a centred message and no rows.
    if (ventas.isEmpty()) {
        auto *v = texto(s("Sin ventas registradas"), AppTextStyle::body, &OrvaneColors::text2, t);
        v->setAlignment(Qt::AlignCenter);
        t->contenido()->addWidget(v);
        return t;
    }
    // A row is built for every entry in the array; the header's count of five relies on what the
    // data sends.
    for (int i = 0; i < ventas.size(); ++i) {
        const QJsonObject v = ventas.at(i).toObject();
        if (i > 0)
            t->contenido()->addWidget(divisor(t));
        auto *fila = new QHBoxLayout;
        fila->setSpacing(10);
        const QString codigo = v.value(QStringLiteral("codigo_comercial")).toString();
        // The sale's code goes in an accent chip at alpha 40. An empty code shows as "-".
        fila->addWidget(chip(codigo.isEmpty() ? s("-") : codigo, OrvaneColors::c().accent, 40, t), 0, Qt::AlignTop);
        auto *col = new QVBoxLayout;
        col->setSpacing(1);
        const QString cliente = v.value(QStringLiteral("nombre_cliente")).toString();
        col->addWidget(new AppCellLabel(cliente.isEmpty() ? s("Consumidor Final") : cliente, AppType::fuente(AppTextStyle::title),
                                        &OrvaneColors::text1, Qt::AlignLeft, t));
        col->addWidget(texto(PanelInicio::fechaVenta(v.value(QStringLiteral("fecha"))), AppTextStyle::caption, &OrvaneColors::text3, t));
        fila->addLayout(col, 1);
        auto *der = new QVBoxLayout;
        der->setSpacing(3);
        auto *total = texto(pesos(v.value(QStringLiteral("total"))), AppTextStyle::figure, &OrvaneColors::text1, t);
        total->setAlignment(Qt::AlignRight);
        der->addWidget(total);
        // The payment method chip is coloured by mpColor, at a faint alpha of 18.
        auto *mp = chip(v.value(QStringLiteral("metodo_pago")).toString(), OrvaneColors::c().*PanelInicio::mpColor(v.value(QStringLiteral("metodo_pago"))),
                        18, t);
        mp->setObjectName(QStringLiteral("metodoVenta"));
        der->addWidget(mp, 0, Qt::AlignRight);
        fila->addLayout(der);
        t->contenido()->addLayout(fila);
    }
    return t;
}

QWidget *tarjetaInventario(const QJsonObject &inv, QWidget *padre)
{
    auto *t = tile(padre, QStringLiteral("tarjetaInventario"));
    t->contenido()->addWidget(sectionLabel(s("RESUMEN DE INVENTARIO"), &OrvaneColors::accent,
                                     texto(s("AL COSTO"), AppTextStyle::labelMuted, &OrvaneColors::text3, nullptr), t));
    auto *rejilla = new QGridLayout;
    rejilla->setHorizontalSpacing(14);
    rejilla->setVerticalSpacing(12);
    rejilla->addWidget(cifra(s("PRODUCTOS"), PanelInicio::entero(inv.value(QStringLiteral("productos"))), nullptr, t, s("cifraProductos")), 0, 0);
    rejilla->addWidget(cifra(s("UNIDADES EN STOCK"), cantidad::formatearCantidad(numero(inv.value(QStringLiteral("unidades")))), nullptr, t,
                             s("cifraUnidades")),
                       0, 1);
    rejilla->addWidget(cifra(s("VALOR DEL INVENTARIO"), pesos(inv.value(QStringLiteral("valor_costo"))), nullptr, t, s("cifraValor")), 1, 0);
    // The counts arrive as numbers and are rounded to whole numbers. One or more items in negative
    // stock takes the fourth cell, in the danger colour. Otherwise that cell shows the sold-out
    // count, in the warning colour only when it is at least 1.
    const qint64 negativos = std::llround(numero(inv.value(QStringLiteral("en_negativo"))));
    const qint64 agotados = std::llround(numero(inv.value(QStringLiteral("agotados"))));
    if (negativos >= 1)
        rejilla->addWidget(cifra(s("EN NEGATIVO"), QString::number(negativos), &OrvaneColors::danger, t, s("cifraCuarta")), 1, 1);
    else
        rejilla->addWidget(cifra(s("AGOTADOS"), QString::number(agotados), agotados >= 1 ? &OrvaneColors::warning : nullptr, t, s("cifraCuarta")), 1, 1);
    rejilla->setColumnStretch(0, 1);
    rejilla->setColumnStretch(1, 1);
    t->contenido()->addLayout(rejilla);
    return t;
}

// Payables or receivables falling due: the first five, with how soon each is due.
QWidget *tarjetaVencimientos(const QJsonArray &lista, bool cobrar, QWidget *padre)
{
    auto *t = tile(padre, cobrar ? QStringLiteral("tarjetaCxc") : QStringLiteral("tarjetaCxp"));
    t->contenido()->addWidget(sectionLabel(cobrar ? s("CXC PRÓXIMAS A VENCER") : s("CXP PRÓXIMAS A VENCER"),
                                     cobrar ? &OrvaneColors::success : &OrvaneColors::danger,
                                     texto(s("30 DÍAS"), AppTextStyle::labelMuted, &OrvaneColors::text3, nullptr), t));
    if (lista.isEmpty()) {
        auto *fila = new QHBoxLayout;
        auto *ic = new QLabel(t);
        alCambiarTema(ic, [ic] { ic->setPixmap(pixmapIcono(QStringLiteral("check-circle"), EstiloIcono::regular, 13, OrvaneColors::c().success)); });
        fila->addWidget(ic);
        fila->addWidget(texto(cobrar ? s("Sin cobros próximos a vencer") : s("Sin vencimientos próximos"), AppTextStyle::body,
                              &OrvaneColors::success, t, QStringLiteral("sinVencimientos")));
        fila->addStretch(1);
        t->contenido()->addLayout(fila);
        return t;
    }
    const QDate hoy = reloj::hoyServidor();
    // At most five rows, whatever the list's length.
    const int n = std::min<int>(5, int(lista.size()));
    for (int i = 0; i < n; ++i) {
        const QJsonObject e = lista.at(i).toObject();
        if (i > 0)
            t->contenido()->addWidget(divisor(t));
        auto *fila = new QHBoxLayout;
        fila->setSpacing(8);
        auto *col = new QVBoxLayout;
        col->setSpacing(1);
        QString nombre = e.value(cobrar ? QStringLiteral("nombre_cliente") : QStringLiteral("nombre_proveedor")).toString();
        col->addWidget(new AppCellLabel(nombre.isEmpty() ? s("-") : nombre, AppType::fuente(AppTextStyle::title), &OrvaneColors::text1,
                                        Qt::AlignLeft, t));
        col->addWidget(texto(PanelInicio::fechaVencimiento(e.value(QStringLiteral("fecha_vencimiento"))), AppTextStyle::caption,
                             &OrvaneColors::text3, t));
        fila->addLayout(col, 1);
        // The same urgency tone colours both the balance and the chip, so an overdue balance shows
        // in red.
        const RolColor tono = PanelInicio::urgColor(e.value(QStringLiteral("fecha_vencimiento")), hoy, cobrar);
        auto *der = new QVBoxLayout;
        der->setSpacing(2);
        auto *saldo = texto(pesos(e.value(QStringLiteral("saldo_pendiente"))), AppTextStyle::figure, tono, t);
        saldo->setAlignment(Qt::AlignRight);
        der->addWidget(saldo);
        auto *urg = chip(PanelInicio::urgLabel(e.value(QStringLiteral("fecha_vencimiento")), hoy), OrvaneColors::c().*tono, 14, t);
        urg->setObjectName(QStringLiteral("urgencia"));
        der->addWidget(urg, 0, Qt::AlignRight);
        fila->addLayout(der);
        t->contenido()->addLayout(fila);
    }
    // Leaves a little space under the last row.
    t->contenido()->addSpacing(4);
    return t;
}

// ---------------------------------------------------------------------------------------------
// Shortcut tiles

class TileAtajo : public TarjetaTocable {
public:
    // A valid `fijo` overrides the theme role `tono` and stays the same in every theme. The
    // register tile passes a default, invalid QColor, so it follows its role.
    TileAtajo(const QString &label, const QString &icono, RolColor tono, QColor fijo, std::function<void()> accion, QWidget *padre)
        : TarjetaTocable(std::move(accion), padre), label_(label), icono_(icono), tono_(tono), fijo_(fijo)
    {
        setAccessibleName(label);
        setFixedHeight(64);
        setMinimumWidth(80);
        alCambiarTema(this, [this] { update(); });
    }
    QString label() const { return label_; }
    void cambiar(const QString &label, const QString &icono, RolColor tono)
    {
        label_ = label;
        icono_ = icono;
        tono_ = tono;
        setAccessibleName(label);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneColors &c = OrvaneColors::c();
        const QColor tono = fijo_.isValid() ? fijo_ : c.*tono_;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool hover = encima();
        // The 1 px and 2 px insets leave room for the 1 px hover lift and the shadow drawn 2 px
        // lower.
        QRectF caja = QRectF(rect()).adjusted(1, 2, -1, -2);
        if (hover) {
            caja.translate(0, -1);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, c.oscuro ? 70 : 22));
            p.drawRoundedRect(caja.translated(0, 2), 14, 14);
        }
        p.setPen(QPen(hover ? tono : c.borderStrong, 1));
        p.setBrush(c.surface);
        p.drawRoundedRect(caja, 14, 14);
        const QPixmap ic = pixmapIcono(icono_, EstiloIcono::regular, 15, tono);
        const qreal dpr = ic.devicePixelRatio();
        // The pixmap's size is in device pixels. Dividing by the DPR gives its logical size, which
        // is needed to centre it on high-DPI screens.
        const QSizeF tam = QSizeF(ic.size()) / dpr;
        p.drawPixmap(QPointF(caja.center().x() - tam.width() / 2, caja.top() + 14), ic);
        QFont f = AppType::fuente(AppTextStyle::caption);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(hover ? tono : c.text2);
        const QRectF zona(caja.left() + 6, caja.top() + 34, caja.width() - 12, 18);
        // The label is elided to the text area, 12 px narrower than the box, so a long name ends
        // in an ellipsis and never overflows.
        p.drawText(zona, Qt::AlignHCenter | Qt::AlignVCenter, QFontMetrics(f).elidedText(label_, Qt::ElideRight, int(zona.width())));
    }

private:
    QString label_, icono_;
    RolColor tono_;
    QColor fijo_;
};

// Cells in rows of at most five, equal widths, empty cells in a short last row.
QWidget *rejillaDe(const QList<QWidget *> &celdas, int espacio, QWidget *padre)
{
    auto *w = new QWidget(padre);
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(espacio);
    g->setVerticalSpacing(espacio);
    // The column count comes from arreglo. With 7 cells that is 2 rows of 4 columns, so the second
    // row has 3 cells and one empty column.
    const int porFila = PanelInicio::arreglo(int(celdas.size())).second;
    for (int i = 0; i < celdas.size(); ++i) {
        // The cells may be built without a parent; they are adopted by the grid's widget here.
        celdas.at(i)->setParent(w);
        g->addWidget(celdas.at(i), i / porFila, i % porFila);
    }
    // Equal stretch for each column keeps every cell the same width, including in a short last
    // row.
    for (int c = 0; c < porFila; ++c)
        g->setColumnStretch(c, 1);
    return w;
}
}

// ---------------------------------------------------------------------------------------------
// Rules

QString PanelInicio::_subtitulo(const QDate &d)
{
    static const QStringList dias = {s("lunes"), s("martes"), s("miércoles"), s("jueves"), s("viernes"), s("sábado"), s("domingo")};
    static const QStringList meses = {s("enero"), s("febrero"), s("marzo"),      s("abril"),   s("mayo"),      s("junio"),
                                      s("julio"), s("agosto"),  s("septiembre"), s("octubre"), s("noviembre"), s("diciembre")};
    // dayOfWeek() is 1 for Monday, which matches the order of `dias`. The year is padded to four
    // digits. The result has the form "<weekday> <day> de <month> de <year>".
    return QStringLiteral("%1 %2 de %3 de %4").arg(dias.at(d.dayOfWeek() - 1)).arg(d.day()).arg(meses.at(d.month() - 1)).arg(d.year(), 4, 10, QLatin1Char('0'));
}

QJsonArray PanelInicio::serieDias(const QJsonObject &datos)
{
    // The month series is used when present; otherwise the seven-day series is used.
    if (datos.contains(QStringLiteral("ventas_mes_dias")))
        return datos.value(QStringLiteral("ventas_mes_dias")).toArray();
    return datos.value(QStringLiteral("ventas_7dias")).toArray();
}

std::optional<double> PanelInicio::cambioHoy(const QJsonObject &datos, const QDateTime &ahora)
{
    // Today's change compared with yesterday. Yesterday is `ahora` minus 86400 s, and its totals
    // are added up over every entry with that date. With 1200 today and 1000 yesterday the result
    // is 20 (%). It is nullopt when either day is 0, so the card shows no percentage instead of a
    // division by zero.
    const double hoy = numero(datos.value(QStringLiteral("kpis")).toObject().value(QStringLiteral("ventas_hoy")));
    const QString ayer = ahora.addSecs(-86400).date().toString(Qt::ISODate);
    double anterior = 0;
    for (const QJsonValue &v : serieDias(datos))
        if (v.toObject().value(QStringLiteral("fecha")).toString() == ayer)
            anterior += numero(v.toObject().value(QStringLiteral("total")));
    if (hoy > 0 && anterior > 0)
        return (hoy - anterior) / anterior * 100;
    return std::nullopt;
}

QList<double> PanelInicio::sparkline(const QJsonArray &serie, const QDate &hoy)
{
    const QString tope = hoy.toString(Qt::ISODate);
    QList<double> r;
    for (const QJsonValue &v : serie)
        if (v.toObject().value(QStringLiteral("fecha")).toString() <= tope)
            r << numero(v.toObject().value(QStringLiteral("total")));
    // With fewer than two points there is no line to draw, so an empty series is returned.
    return r.size() < 2 ? QList<double>() : r;
}

QString PanelInicio::captionAgendadas(qint64 n)
{
    if (n == 0)
        return s("Nada agendado para hoy");
    if (n == 1)
        return s("1 agendada para hoy");
    return QString::number(n) + s(" agendadas para hoy");
}

QPair<int, int> PanelInicio::arreglo(int n)
{
    if (n <= 0)
        return {0, 0};
    // Rows are ceil(n / 5), and each row holds ceil(n / rows), which balances the rows. For
    // example, 6 cells give 2 rows of 3, not 5 + 1. 5 cells give one row of 5, and 11 give 3 rows
    // of 4.
    const int filas = (n + 4) / 5;
    return {filas, (n + filas - 1) / filas};
}

QList<PanelInicio::Kpi> PanelInicio::kpis(const QJsonObject &datos, const std::function<bool(const QString &)> &visible,
                                                  const QDateTime &ahora)
{
    const QJsonObject k = datos.value(QStringLiteral("kpis")).toObject();
    QList<Kpi> r;
    // The two sales cards appear when either the sales or the sales-history section is visible.
    // The "vs ayer" caption appears only when cambioHoy gives a percentage.
    if (visible(s("VENTAS")) || visible(s("HISTORIAL_VENTAS"))) {
        const std::optional<double> cambio = cambioHoy(datos, ahora);
        r << Kpi{s("Ventas hoy"), pesos(k.value(QStringLiteral("ventas_hoy"))), cambio ? s("vs ayer") : s("Corte del día"), s("trend-up"), cambio, {}};
        r << Kpi{s("Ventas del mes"), pesos(k.value(QStringLiteral("ventas_mes"))),
                 cantidad::conteo(k.value(QStringLiteral("ventas_count_mes")).toInteger(), s("transacción"), s("transacciones")), s("chart-line-up"), std::nullopt,
                 sparkline(serieDias(datos), ahora.date())};
    }
    if (visible(s("COMPRAS")) || visible(s("HISTORIAL_COMPRAS")))
        r << Kpi{s("Compras del mes"), pesos(k.value(QStringLiteral("compras_mes"))), s("Acumulado del mes"), s("shopping-bag"), std::nullopt, {}};
    // The orders card needs a "servicios" object in the data as well as the section's right.
    if (datos.value(QStringLiteral("servicios")).isObject() && visible(s("ORDENES_SERVICIO"))) {
        const QJsonObject sv = datos.value(QStringLiteral("servicios")).toObject();
        r << Kpi{s("Órdenes abiertas"), cantidad::entero(sv.value(QStringLiteral("ordenes_abiertas")).toInteger()),
                 captionAgendadas(sv.value(QStringLiteral("agendadas_hoy")).toInteger()), s("wrench"), std::nullopt, {}};
    }
    // A positive balance reads "Pendiente"; zero or a missing value reads "Al día".
    const auto pendiente = [&](const char *clave) { return numero(k.value(QLatin1String(clave))) > 0 ? s("Pendiente") : s("Al día"); };
    if (visible(s("CUENTAS_POR_PAGAR")))
        r << Kpi{s("Por pagar"), pesos(k.value(QStringLiteral("cxp_pendiente"))), pendiente("cxp_pendiente"), s("wallet"), std::nullopt, {}};
    if (visible(s("CUENTAS_POR_COBRAR")))
        r << Kpi{s("Por cobrar"), pesos(k.value(QStringLiteral("cxc_pendiente"))), pendiente("cxc_pendiente"), s("hand-coins"), std::nullopt, {}};
    return r;
}

QString PanelInicio::fechaVenta(const QJsonValue &fecha)
{
    const QString t = fecha.toString();
    if (t.isEmpty())
        return s("-");
    const QDateTime d = QDateTime::fromString(t, Qt::ISODate);
    // A timestamp that parses is shown in the machine's local time as day/month hours:minutes. A
    // string that does not parse shows "-".
    return d.isValid() ? d.toLocalTime().toString(QStringLiteral("dd/MM HH:mm")) : s("-");
}

QString PanelInicio::fechaVencimiento(const QJsonValue &fecha)
{
    // The first 10 characters take the date part of either a plain date or a full timestamp.
    const QDate d = QDate::fromString(fecha.toString().left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : s("-");
}

std::optional<qint64> PanelInicio::diasPara(const QJsonValue &fecha, const QDate &hoy)
{
    const QDate d = QDate::fromString(fecha.toString().left(10), Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    // Days from `hoy` to the due date; the value is negative once the date has passed.
    return hoy.daysTo(d);
}

QString PanelInicio::urgLabel(const QJsonValue &fecha, const QDate &hoy)
{
    const std::optional<qint64> d = diasPara(fecha, hoy);
    if (!d)
        return {};
    if (*d < 0)
        return s("Vencida");
    if (*d == 0)
        return s("Hoy");
    if (*d == 1)
        return s("Mañana");
    // For example, a due date 3 days away gives "En 3 días".
    return s("En ") + QString::number(*d) + s(" días");
}

RolColor PanelInicio::urgColor(const QJsonValue &fecha, const QDate &hoy, bool cobrar)
{
    const std::optional<qint64> d = diasPara(fecha, hoy);
    if (!d)
        return &OrvaneColors::text3;
    if (*d < 0)
        return &OrvaneColors::danger;
    // Days 0 to 7, including today, are shown as a warning. Beyond that, receivables use info and
    // payables use text2. A date that cannot be read gets text3.
    if (*d <= 7)
        return &OrvaneColors::warning;
    return cobrar ? &OrvaneColors::info : &OrvaneColors::text2;
}

RolColor PanelInicio::mpColor(const QJsonValue &metodo)
{
    // The comparison ignores case. Any method other than cash or transfer gets the accent colour.
    const QString m = metodo.toString().toLower();
    if (m == QStringLiteral("efectivo"))
        return &OrvaneColors::success;
    if (m == QStringLiteral("transferencia"))
        return &OrvaneColors::info;
    return &OrvaneColors::accent;
}

QString PanelInicio::entero(const QJsonValue &v)
{
    // Rounds to the nearest whole number, ties away from zero, so 2.5 shows as 3.
    return QString::number(std::llround(v.toDouble()));
}

QString PanelInicio::fmtY(double v)
{
    // Rounded at the shown decimals, a tie going up.
    const auto redondeo = [](double x, int decimales) {
        const double f = std::pow(10.0, decimales);
        return QString::number(std::floor(x * f + 0.5) / f, 'f', decimales);
    };
    if (v >= 1000000)
        return s("$") + redondeo(v / 1000000, 1) + s("M");
    if (v >= 100000)
        return s("$") + redondeo(v / 1000, 0) + s("k");
    if (v >= 1000)
        return s("$") + redondeo(v / 1000, 1) + s("k");
    return s("$") + redondeo(v, 0);
}

std::optional<int> PanelInicio::indiceHover(double x, double w, int n)
{
    if (n <= 0)
        return std::nullopt;
    // Uses the same geometry as paintEvent (the plot starts at 52 and is w − 60 wide), plus 2 px
    // of slack on each side. For example, with w = 600 and n = 31, x = 330 gives 278 · 30 / 540 ≈
    // 15.4, which is index 15.
    const double d = x - 52, ancho = w - 60;
    if (d < -2 || d > ancho + 2)
        return std::nullopt;
    const int i = n > 1 ? int(std::lround(d * (n - 1) / ancho)) : 0;
    return std::clamp(i, 0, n - 1);
}

const QList<PanelInicio::Atajo> &PanelInicio::atajos()
{
    // The shortcuts appear in this order. Each one shows only when its section code is visible to
    // the session. Only the inventory adjustment has a fixed colour.
    static const QList<Atajo> a = {
        {s("Nueva venta"), s("VENTAS"), s("shopping-cart"), &OrvaneColors::info, {}},
        {s("Nueva cotización"), s("COTIZACIONES"), s("file-text"), &OrvaneColors::accent, {}},
        {s("Nueva orden"), s("ORDENES_SERVICIO"), s("wrench"), &OrvaneColors::info, {}},
        {s("Agenda"), s("AGENDA_SERVICIOS"), s("calendar-blank"), &OrvaneColors::accent, {}},
        {s("Nueva compra"), s("COMPRAS"), s("shopping-bag"), &OrvaneColors::success, {}},
        {s("Cuentas por cobrar"), s("CUENTAS_POR_COBRAR"), s("hand-coins"), &OrvaneColors::success, {}},
        {s("Cuentas por pagar"), s("CUENTAS_POR_PAGAR"), s("wallet"), &OrvaneColors::danger, {}},
        {s("Ajuste de inventario"), s("AJUSTE_INVENTARIO"), s("sliders"), &OrvaneColors::accent, QColor(0x6D, 0x28, 0xD9)},
    };
    return a;
}

// ---------------------------------------------------------------------------------------------
// Screen

PanelInicio::PanelInicio(AmbitoRaiz &ambito, std::function<void(const QString &)> onSeccion, QWidget *parent)
    : QWidget(parent), ambito_(ambito), onSeccion_(std::move(onSeccion)), control_(new PanelInicioController(ambito, this))
{
    setObjectName(QStringLiteral("homePanelScreen"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    // The subtitle uses the server's date, not the machine's.
    cabecera_ = new AppPageHeader(QStringLiteral("Dashboard"), _subtitulo(reloj::hoyServidor()), this);
    // Refresh and Retry both just start a new load. The controller's signals then switch the page.
    auto *actualizar = AppButton::secondary(QStringLiteral("Actualizar"), {.icono = QStringLiteral("arrow-clockwise"), .onPressed = [this] { _load(); },
                                                                            .small = true});
    actualizar->setObjectName(QStringLiteral("actualizarPanel"));
    actualizar->setAccessibleName(QStringLiteral("Actualizar"));
    cabecera_->addAction(actualizar);
    raiz->addWidget(cabecera_);
    auto *contenido = new QWidget(this);
    pila_ = new QStackedLayout(contenido);
    raiz->addWidget(contenido, 1);

    cargador_ = new QWidget(contenido);
    auto *lc = new QVBoxLayout(cargador_);
    lc->addWidget(new AppLoader(22, {}, cargador_), 0, Qt::AlignCenter);
    pila_->addWidget(cargador_);

    fallo_ = new QWidget(contenido);
    fallo_->setObjectName(QStringLiteral("falloPanel"));
    auto *lf = new QVBoxLayout(fallo_);
    lf->addStretch(1);
    auto *ic = new QLabel(fallo_);
    alCambiarTema(ic, [ic] { ic->setPixmap(pixmapIcono(QStringLiteral("cloud-slash"), EstiloIcono::regular, 44, OrvaneColors::c().text3)); });
    lf->addWidget(ic, 0, Qt::AlignHCenter);
    auto *titulo = texto(s("No se pudieron cargar los datos"), AppTextStyle::title, &OrvaneColors::text1, fallo_);
    lf->addWidget(titulo, 0, Qt::AlignHCenter);
    auto *detalle = texto(QString(), AppTextStyle::caption, &OrvaneColors::text3, fallo_, QStringLiteral("errorPanel"));
    detalle->setAlignment(Qt::AlignCenter);
    detalle->setWordWrap(true);
    lf->addWidget(detalle, 0, Qt::AlignHCenter);
    auto *reintentar = AppButton::ghost(QStringLiteral("Reintentar"), {.icono = QStringLiteral("arrow-clockwise"), .onPressed = [this] { _load(); },
                                                                       .small = true});
    reintentar->setObjectName(QStringLiteral("reintentarPanel"));
    lf->addWidget(reintentar, 0, Qt::AlignHCenter);
    lf->addStretch(1);
    pila_->addWidget(fallo_);
    // The loader is shown until the first load reports back.
    pila_->setCurrentWidget(cargador_);

    // A change of session or rights lays out the same figures for what the user may now see.
    connect(&ambito_.auth(), &NotificadorBase::changed, this, [this] {
        // The page is rebuilt only when there is data and no load is running. A load that is
        // running rebuilds the page itself when it ends.
        if (datos() && !cargando())
            construir();
    });
    connect(control_, &PanelInicioController::cargandoCambiado, this, &PanelInicio::seguirCarga);
    connect(control_, &PanelInicioController::cargado, this, &PanelInicio::cargado);
    alCambiarTema(this, [this] { update(); });
    // The first load starts after the constructor returns, once the event loop runs.
    QTimer::singleShot(0, this, [this] { _load(); });
}

void PanelInicio::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), OrvaneColors::c().bg);
}

QCoro::Task<> PanelInicio::_load()
{
    // Hands back the controller's task, so a caller can await the load.
    return control_->cargar();
}

void PanelInicio::seguirCarga()
{
    if (control_->cargando()) {
        // The subtitle is refreshed at each load, so a panel left open past midnight shows the new
        // date.
        cabecera_->setSubtitle(_subtitulo(reloj::hoyServidor()));
        pila_->setCurrentWidget(cargador_);
        return;
    }
    // Failure covers both a reported error and a finished load with no data. In the second case
    // the detail line may be empty.
    if (!control_->error().isEmpty() || !control_->datos()) {
        // Finds the detail label by the object name it was given when the failure page was built.
        fallo_->findChild<QLabel *>(QStringLiteral("errorPanel"))->setText(control_->error());
        pila_->setCurrentWidget(fallo_);
        return;
    }
    construir();
    // The shortcuts' register tile follows the register state: read it once the row is shown.
    QPointer<PanelInicio> yo(this);
    QTimer::singleShot(0, this, [yo] {
        if (yo)
            if (const std::optional<qint64> id = yo->ambito_.auth().idNegocio(); id && !yo->ambito_.caja().state().isLoading)
                yo->ambito_.caja().cargar(*id);
    });
}

void PanelInicio::mostrarDatos(const QJsonObject &datos)
{
    // The data goes to the controller, which holds it; the screen reads it back through datos().
    control_->aplicar(datos);
}

void PanelInicio::construir()
{
    // The old figures page is taken off the stack and deleted on a later event loop turn, not at
    // once.
    if (figuras_) {
        pila_->removeWidget(figuras_);
        figuras_->deleteLater();
    }
    // Callers reach this only with data present: the auth handler checks datos(), and seguirCarga
    // checks it before calling.
    const QJsonObject &d = *datos();
    const SesionActual &sesion = ambito_.auth().usuario();
    const auto visible = [&sesion](const QString &codigo) { return seccionVisible(sesion, codigo); };
    const bool admin = ambito_.auth().esAdmin();

    // The scroll area has no parent yet; adding it to the stack at the end gives it one.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("figurasPanel"));
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *lienzo = new QWidget;
    lienzo->setAutoFillBackground(false);
    auto *col = new QVBoxLayout(lienzo);
    col->setContentsMargins(28, 16, 28, 28);
    col->setSpacing(0);
    scroll->setWidget(lienzo);
    // A transparent viewport and canvas let the background painted in paintEvent show through.
    scroll->viewport()->setAutoFillBackground(false);

    auto *banner = new BannerMesPendiente(ambito_, lienzo);
    col->addWidget(banner);
    col->addSpacing(12);
    QWidget *tira = tiraKpis(lienzo);
    col->addWidget(tira);
    // The entry animations are staggered: the KPIs at step 0, the shortcuts at 1, and the cards at
    // steps 2–4 within each column.
    AppFadeSlide::animar(tira, AppMotion::stagger(0));
    col->addSpacing(10);
    QWidget *atajos = filaAtajos(lienzo);
    col->addWidget(atajos);
    AppFadeSlide::animar(atajos, AppMotion::stagger(1));
    col->addSpacing(10);

    auto *columnas = new QHBoxLayout;
    columnas->setSpacing(10);
    auto *izq = new QVBoxLayout;
    izq->setSpacing(10);
    auto *der = new QVBoxLayout;
    der->setSpacing(10);
    const auto poner = [](QVBoxLayout *l, QWidget *w, int paso) {
        l->addWidget(w);
        AppFadeSlide::animar(w, AppMotion::stagger(paso));
    };
    // The income chart is shown only to admins with the sales section.
    if (admin && visible(s("VENTAS"))) {
        poner(izq, tarjetaGrafico(serieDias(d), lienzo), 2);
        // Income by line of business: only where the business sells both.
        if (visible(s("SERVICIOS")) && visible(s("PRODUCTOS")))
            poner(izq, tarjetaRama(d.value(QStringLiteral("ingreso_por_rama")).toObject(), ambito_.auth().modoNegocio() == QStringLiteral("restaurante"),
                                   lienzo),
                  3);
    }
    if (visible(s("HISTORIAL_VENTAS")))
        poner(izq, tarjetaUltimasVentas(d.value(QStringLiteral("ultimas_ventas")).toArray(), lienzo), 4);
    if (visible(s("INVENTARIO")))
        poner(der, tarjetaInventario(d.value(QStringLiteral("resumen_inventario")).toObject(), lienzo), 2);
    if (admin && visible(s("CUENTAS_POR_PAGAR")))
        poner(der, tarjetaVencimientos(d.value(QStringLiteral("cxp_proximas")).toArray(), false, lienzo), 3);
    if (visible(s("CUENTAS_POR_COBRAR")))
        poner(der, tarjetaVencimientos(d.value(QStringLiteral("cxc_proximas")).toArray(), true, lienzo), 4);
    izq->addStretch(1);
    der->addStretch(1);
    // The left column gets three parts of the width to the right column's two.
    columnas->addLayout(izq, 3);
    columnas->addLayout(der, 2);
    col->addLayout(columnas);
    col->addStretch(1);

    figuras_ = scroll;
    pila_->addWidget(figuras_);
    pila_->setCurrentWidget(figuras_);
}

QWidget *PanelInicio::tiraKpis(QWidget *padre)
{
    const SesionActual &sesion = ambito_.auth().usuario();
    QList<QWidget *> celdas;
    for (const Kpi &k : kpis(*datos(), [&sesion](const QString &c) { return seccionVisible(sesion, c); }, reloj::ahoraServidor())) {
        auto *card = new AppKpiCard(k.label, k.valor, k.icono, 0);
        // The object name is built from the card's label.
        card->setObjectName(QStringLiteral("kpi_") + k.label);
        card->setCaption(k.caption);
        // A nullopt change leaves the card without a percentage.
        card->setChangePercent(k.cambio);
        card->setSeries(k.serie);
        // The kit's card is as wide as asked; here it fills its cell.
        card->setMinimumWidth(150);
        card->setMaximumWidth(QWIDGETSIZE_MAX);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        celdas << card;
    }
    auto *w = rejillaDe(celdas, 12, padre);
    w->setObjectName(QStringLiteral("tiraKpis"));
    return w;
}

QWidget *PanelInicio::filaAtajos(QWidget *padre)
{
    const SesionActual &sesion = ambito_.auth().usuario();
    QList<QWidget *> celdas;
    if (seccionVisible(sesion, QStringLiteral("MOVIMIENTOS_CAJA"))) {
        // The tile is created with no label, icon or tone; pintar() fills them in at once from the
        // register state.
        auto *caja = new TileAtajo({}, {}, nullptr, {}, [this] { accionCaja(); }, nullptr);
        caja->setObjectName(QStringLiteral("atajoCaja"));
        const auto pintar = [this, caja] {
            const bool abierta = ambito_.caja().state().caja.has_value();
            caja->cambiar(abierta ? s("Cerrar caja") : s("Abrir caja"), abierta ? s("lock") : s("lock-open"),
                          abierta ? &OrvaneColors::danger : &OrvaneColors::success);
        };
        pintar();
        // The tile follows every change of the register state.
        connect(&ambito_.caja(), &NotificadorBase::changed, caja, pintar);
        celdas << caja;
    }
    for (const Atajo &a : atajos()) {
        if (!seccionVisible(sesion, a.seccion))
            continue;
        const QString seccion = a.seccion;
        // The section code is copied into the lambda, because the Atajo in the loop is only
        // borrowed.
        auto *t = new TileAtajo(a.label, a.icono, a.tono, a.fijo, [this, seccion] {
            // "Nueva orden" opens the orders with a new order's form.
            if (seccion == QStringLiteral("ORDENES_SERVICIO"))
                ambito_.de<AbrirNuevaOrdenNotifier>().pedir();
            if (onSeccion_)
                onSeccion_(seccion);
        }, nullptr);
        t->setObjectName(QStringLiteral("atajo_") + a.seccion);
        celdas << t;
    }
    auto *w = rejillaDe(celdas, 8, padre);
    w->setObjectName(QStringLiteral("filaAtajos"));
    return w;
}

void PanelInicio::accionCaja()
{
    const CajaState &st = ambito_.caja().state();
    if (!st.caja) {
        // While a monthly close is pending, opening the register is refused with a toast naming
        // the month and year.
        if (st.mesPendiente) {
            OrvaneToast::error(this, s("No puedes abrir caja: falta cerrar ") + st.mesPendiente->value(QStringLiteral("nombre_mes")).toString() + s(" de ")
                                         + QString::number(st.mesPendiente->value(QStringLiteral("anio")).toInteger()) + s(" (cierre mensual)."));
            return;
        }
        caja_acciones::abrirCajaModal(this, ambito_);
        return;
    }
    // An open register goes to the close dialog, with the expected balance that CajaNotifier
    // computes for it.
    caja_acciones::cerrarCajaModal(this, ambito_, *st.caja, CajaNotifier::saldoEsperado(*st.caja));
}
