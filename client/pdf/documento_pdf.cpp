/*
 * Lays out and paints documents built from a tree of nodes: texts, gaps, flexible gaps, rules,
 * canvases, fixed boxes, page breaks, columns, rows, boxes and tables, each a NodoImpl subclass.
 * Every node reports a minimum and a natural width, both cached, and lays itself out for a width
 * range into a Dispuesto, which is a size plus a painting function. Nodes also feed a page flow as
 * Bloques. paginar places those blocks onto the pages of a section's format, cutting blocks taller
 * than a page and repeating table headers. All measures are points on a 72-dpi measuring device,
 * and pdf scales the painter to the writer's resolution.
 */
#include "pdf/documento_pdf.h"

#include "utils/export/error_exportacion.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPaintDevice>
#include <QPdfWriter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pdf {

// ---- Fonts and measures ----------------------------------------------------------------------

namespace {

// Texts are measured on a device of 72 dots per inch, so one device unit is one point. Painting
// scales the painter to the real device's resolution.
class DispositivoMedida : public QPaintDevice {
public:
    // This device only supplies a resolution for fonts and text layouts; with no paint engine,
    // nothing is painted on it.
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmWidth:
        case PdmHeight:
            // A surface of a million points each way, with the millimetre figures derived from
            // that size, so the device's own size sets no limit on layouts.
            return 1000000;
        case PdmWidthMM:
        case PdmHeightMM:
            return int(1000000 / kPuntosPorMm);
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return std::numeric_limits<int>::max();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Reports a device pixel ratio of 1 in QPaintDevice's scaled form.
            return int(devicePixelRatioFScale());
        }
        return 0;
    }
};

const QPaintDevice *dispositivo()
{
    // One measuring device for the whole program, built on first use.
    static const DispositivoMedida d;
    return &d;
}

QFont construirFuente(const Estilo &e)
{
    // The size is held at 0.1 points or more. Hinting is turned off so glyph advances are not
    // fitted to the device's grid.
    QFont f(familiaHelvetica());
    f.setPointSizeF(std::max(0.1, e.tamano));
    f.setWeight(e.negrita ? QFont::Bold : QFont::Normal);
    f.setItalic(e.cursiva);
    if (e.espaciado != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, e.espaciado);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

bool mismaFuente(const Estilo &a, const Estilo &b)
{
    // Colour is left out of the comparison, so styles that differ only in colour share one font.
    return a.tamano == b.tamano && a.negrita == b.negrita && a.cursiva == b.cursiva && a.espaciado == b.espaciado;
}

// The font of a style. A document uses a handful of styles over thousands of texts: each font is
// built once and shared (QFont is implicitly shared), per thread since fonts are not thread-safe.
QFont fuente(const Estilo &e)
{
    thread_local std::vector<std::pair<Estilo, QFont>> fuentes;
    // A linear search over the fonts already built on this thread.
    for (const auto &[estilo, f] : fuentes)
        if (mismaFuente(estilo, e))
            return f;
    if (fuentes.size() >= 64)   // styles computed on the fly: keep the list short
        fuentes.clear();
    fuentes.emplace_back(e, construirFuente(e));
    // The returned QFont shares the cached font's data.
    return fuentes.back().second;
}

// Lines are spaced like the standard Helvetica metrics (ascent 0.931, descent 0.225 of the size);
// the installed font's own ascent is used only to tell the largest size on a line.
constexpr double kAscenso = 0.931;
constexpr double kDescenso = 0.225;

// The installed font's ascent per point of size, measured once at 100 points on the measuring
// device, or 1.0 if the font reports no ascent. Dividing a line's ascent by this gives the largest
// point size on that line. Example: an ascent of 93.1 at 100 points gives 0.931, so a line with an
// ascent of 11.172 is read as 12 points.
double ascensoQtPorPunto()
{
    static const double r = [] {
        const QFontMetricsF fm(fuente(Estilo{.tamano = 100}), const_cast<QPaintDevice *>(dispositivo()));
        return fm.ascent() > 0 ? fm.ascent() / 100.0 : 1.0;
    }();
    return r;
}

// Stands for an unbounded width when text is measured without wrapping.
constexpr double kInfinito = std::numeric_limits<double>::infinity();
// One point added both to the width test before wrapping and to the wrap width itself.
constexpr double kHolgura = 1.0;
}

// The font family for documents, computed once per process. The four faces listed are registered
// from the system folder and from the fonts folder next to the executable, wherever the files
// exist. The family is used once the font database knows it; otherwise the code warns and falls
// back to the generic name.
QString familiaHelvetica()
{
    static const QString familia = [] {
        const QString nombre = QStringLiteral("Nimbus Sans");
        const QStringList carpetas = {QStringLiteral("/usr/share/fonts/opentype/urw-base35"),
                                      QCoreApplication::applicationDirPath() + QStringLiteral("/fonts")};
        const char *archivos[] = {"NimbusSans-Regular.otf", "NimbusSans-Bold.otf", "NimbusSans-Italic.otf",
                                  "NimbusSans-BoldItalic.otf"};
        for (const QString &c : carpetas) {
            for (const char *a : archivos) {
                const QString ruta = QDir(c).filePath(QLatin1String(a));
                if (QFile::exists(ruta))
                    QFontDatabase::addApplicationFont(ruta);
            }
        }
        if (QFontDatabase::hasFamily(nombre))
            return nombre;
        qWarning("Nimbus Sans no está instalada: los documentos usan la Helvetica del sistema");
        return QStringLiteral("Helvetica");
    }();
    return familia;
}

// ---- The tree --------------------------------------------------------------------------------

// A node laid out at one width: its size and how to paint it with its top-left corner at a point.
struct Dispuesto {
    QSizeF tam;
    std::function<void(QPainter &, QPointF)> pintar;
};

// One block of the page flow. Table rows draw a closing line below themselves (`cola`) that the
// next row of the same table draws over (`solapa`), so every page shows closed grids.
struct Bloque {
    double alto = 0;
    // The room a block needs below itself. The next block leaves this room clear unless that block
    // solapa.
    double cola = 0;
    bool hueco = false;          // blank room: dropped at the top of a page
    bool salto = false;          // page break
    bool solapa = false;         // starts on the previous block's tail
    bool conSiguiente = false;   // keep on the page of the next block (table headers)
    std::shared_ptr<const std::vector<Bloque>> encabezado;   // repeated when a page starts here
    std::function<void(QPainter &, QPointF)> pintar;
};

// The base of every node. Widths are computed on the first request and cached in the node, and the
// natural width is never below the minimum.
class NodoImpl {
public:
    virtual ~NodoImpl() = default;

    double anchoMinimo() const
    {
        if (!minimo_)
            minimo_ = calcularMinimo();
        return *minimo_;
    }
    double anchoNatural() const
    {
        if (!natural_)
            natural_ = std::max(calcularNatural(), anchoMinimo());
        return *natural_;
    }
    // Laid out with a width between min and max (max is finite).
    virtual Dispuesto disponer(double min, double max) const = 0;
    // Appends this node's blocks to the page flow at the full width `ancho`.
    virtual void fluir(double ancho, std::vector<Bloque> &flujo) const
    {
        // By default a node becomes a single block in the flow, laid out at exactly the full
        // width.
        Dispuesto d = disponer(ancho, ancho);
        Bloque b;
        b.alto = d.tam.height();
        b.pintar = std::move(d.pintar);
        flujo.push_back(std::move(b));
    }

    // Room along the parent's axis (espacio); negative when the node is not a gap.
    virtual double espacioEje() const { return -1; }
    // Share of a row's free width (expandido, flexible); 0 when not flexible.
    virtual double flex() const { return 0; }
    // Page breaks answer true. Columns send them straight into the flow instead of laying them
    // out.
    virtual bool esSalto() const { return false; }

protected:
    virtual double calcularMinimo() const = 0;
    virtual double calcularNatural() const = 0;

private:
    // These caches are mutable so the const width queries can fill them.
    mutable std::optional<double> minimo_;
    mutable std::optional<double> natural_;
};

namespace {

// An empty piece with no size and nothing to paint.
Dispuesto vacio()
{
    return {QSizeF(0, 0), [](QPainter &, QPointF) {}};
}

// Null nodes are skipped everywhere children are read, so they take no room and get no spacing.
QList<const NodoImpl *> presentes(const QList<Nodo> &nodos)
{
    QList<const NodoImpl *> r;
    for (const Nodo &n : nodos)
        if (!n.esNulo())
            r.append(n.impl());
    return r;
}

// ---- Width sharing (table columns and row children) ----

struct Pista {
    AnchoColumna::Tipo tipo;
    // For fixed tracks only valor matters; minimo and natural are left at 0.
    double valor;   // fixed width, or flex weight
    double minimo;
    double natural;
};

// Shares `disponible` among the tracks in three steps: fixed tracks take their value, then
// intrinsic tracks, then flex tracks split what remains by weight. Example: disponible 300, a
// fixed track of 50, an intrinsic track with min 40 and natural 100, and a flex track with min 30
// and weight 1. resto is 250, paraIntr is 220, the intrinsic track takes its 100, and the flex
// track gets 150. When fixed tracks alone exceed disponible, the widths returned add up past it.
QList<double> repartir(const QList<Pista> &pistas, double disponible)
{
    using T = AnchoColumna::Tipo;
    const int n = int(pistas.size());
    QList<double> w(n, 0.0);
    double resto = disponible;
    for (int i = 0; i < n; ++i)
        if (pistas[i].tipo == T::fijo) {
            w[i] = std::max(0.0, pistas[i].valor);
            resto -= w[i];
        }
    resto = std::max(0.0, resto);

    double minFlex = 0, minIntr = 0, natIntr = 0;
    for (const Pista &p : pistas) {
        if (p.tipo == T::flex)
            minFlex += p.minimo;
        else if (p.tipo == T::intrinseco) {
            minIntr += p.minimo;
            natIntr += p.natural;
        }
    }
    // Intrinsic columns take their natural width, leaving the flex columns their minimum; when
    // that does not fit they shrink towards their own minimum, evenly.
    const double paraIntr = std::max(0.0, resto - minFlex);
    double usadoIntr = 0;
    for (int i = 0; i < n; ++i) {
        const Pista &p = pistas[i];
        if (p.tipo != T::intrinseco)
            continue;
        if (natIntr <= paraIntr)
            w[i] = p.natural;
        else if (minIntr <= paraIntr && natIntr > minIntr)
            w[i] = p.minimo + (p.natural - p.minimo) * (paraIntr - minIntr) / (natIntr - minIntr);
        else
            w[i] = minIntr > 0 ? p.minimo * paraIntr / minIntr : 0;
        usadoIntr += w[i];
    }
    // If the intrinsic tracks had to shrink, this leaves the flex tracks exactly the sum of their
    // minimums. That sum is then split by weight, not according to each track's own minimum.
    const double restoFlex = std::max(0.0, resto - usadoIntr);

    // Flex columns share the rest exactly by weight, so separate tables with the same weights
    // line up.
    double peso = 0;
    for (const Pista &p : pistas)
        if (p.tipo == T::flex)
            peso += std::max(0.0, p.valor);
    for (int i = 0; i < n; ++i)
        if (pistas[i].tipo == T::flex)
            w[i] = peso > 0 ? restoFlex * std::max(0.0, pistas[i].valor) / peso : 0;
    return w;
}

// ---- Text ----

class NodoTexto : public NodoImpl {
public:
    // Joins the pieces into one string and records where each piece ends. The layout font comes
    // from the first piece's style, or from the default style when there are no pieces.
    NodoTexto(const QList<Tramo> &tramos, Alineacion alineacion, bool ajustar)
        : alineacion_(alineacion), ajustar_(ajustar)
    {
        Estilo base = tramos.isEmpty() ? Estilo{} : tramos.first().estilo;
        fuente_ = fuente(base);
        std::vector<std::pair<int, const Estilo *>> partes;   // where each styled piece ends
        for (const Tramo &t : tramos) {
            QString parte = t.texto;
            if (parte.contains(QLatin1Char('\n'))) {
                parte.replace(QLatin1String("\r\n"), QStringLiteral("\n"));
                // Explicit breaks become Unicode line separators, which QTextLayout breaks a line
                // on while keeping a single paragraph. A CR LF pair counts as one break.
                parte.replace(QLatin1Char('\n'), QChar::LineSeparator);
            }
            // Empty pieces are skipped, so they get no format range.
            if (parte.isEmpty())
                continue;
            texto_ += parte;
            partes.emplace_back(int(texto_.size()), &t.estilo);
        }
        // A text in one style (nearly every one) is laid out in that font with no format ranges,
        // and painted with its colour as the pen: the same glyphs and places, without the text
        // engine splitting and resolving formats for every measure and every paint.
        if (partes.size() == 1 && mismaFuente(*partes.front().second, base)) {
            // The colour is kept separately because mismaFuente ignores colour. Painting then uses
            // it as the pen.
            tinta_ = partes.front().second->color;
            return;
        }
        int inicio = 0;
        for (const auto &[fin, e] : partes) {
            QTextCharFormat f;
            // Each range carries its style's full font and its colour.
            f.setFont(fuente(*e), QTextCharFormat::FontPropertiesAll);
            f.setForeground(e->color);
            formatos_.append(QTextLayout::FormatRange{inicio, fin - inicio, f});
            inicio = fin;
        }
    }

    Dispuesto disponer(double min, double max) const override
    {
        // The text is measured once, on one line per explicit break (Medida); that layout is
        // reused whenever the text fits the width given, which in tables and rows laid out at the
        // content's own width is nearly always. Only a text that must wrap is laid out again.
        const Medida &m = medida();
        std::shared_ptr<const Lineas> lineas = m.libre;
        // Only ajustar texts wrap, and only when natural + 1 exceeds max + 1, that is, when the
        // natural width is above max. The wrap width is max plus one point. Example: a natural
        // width of 120 at max 100 wraps at 101, while 99.5 at max 100 keeps its single line.
        if (ajustar_ && m.natural + kMargenTinta > std::max(0.0, max) + kHolgura)
            lineas = disponerLineas(crear(QTextOption::WrapAtWordBoundaryOrAnywhere), std::max(0.0, max) + kHolgura);
        // The width is the widest line held within [min, max]. When min exceeds max, min wins.
        const double w = std::clamp(lineas->mayor, min, std::max(min, max));
        std::vector<double> xs;
        xs.reserve(lineas->lineas.size());
        for (const Linea &ln : lineas->lineas) {
            double x = 0;
            // Lines narrower than w move right for centre or right alignment. Left alignment, and
            // lines as wide as w, stay at x 0.
            if (ln.ancho < w) {
                if (alineacion_ == Alineacion::centro)
                    x = (w - ln.ancho) / 2;
                else if (alineacion_ == Alineacion::derecha)
                    x = w - ln.ancho;
            }
            xs.push_back(x);
        }
        // A text that may not wrap and is wider than its box by more than 0.01 point is clipped to
        // the box.
        const bool recortar = !ajustar_ && lineas->mayor > w + 0.01;
        const QSizeF tam(w, lineas->alto);
        return {tam, [lineas, xs = std::move(xs), tam, recortar, tinta = tinta_](QPainter &p, QPointF o) {
                    if (recortar) {
                        p.save();
                        p.setClipRect(QRectF(o, tam), Qt::IntersectClip);
                    }
                    // The painter's previous pen is restored after drawing, so the text colour
                    // does not carry over into later painting.
                    QPen antes;
                    if (tinta) {
                        antes = p.pen();
                        // QTextLayout draws text that has no format of its own in the pen's
                        // colour.
                        p.setPen(QPen(QBrush(*tinta), 0));
                    }
                    for (size_t i = 0; i < xs.size(); ++i)
                        lineas->lineas[i].l.draw(&p, o + QPointF(xs[i], 0));
                    if (tinta)
                        p.setPen(antes);
                    if (recortar)
                        p.restore();
                }};
    }

protected:
    double calcularMinimo() const override
    {
        // A text that never wraps can shrink to 0, because it is clipped instead of wrapped.
        if (!ajustar_)
            return 0;
        // The widest piece between two places where a line may break, on the measured layout.
        const Medida &m = medida();
        QTextBoundaryFinder cortes(QTextBoundaryFinder::Line, texto_);
        double mayor = 0;
        // toNextBoundary returns -1 after the last boundary, which ends the loop. Each span
        // between two consecutive break opportunities is measured without its trailing blanks.
        // Example: "ab cd" gives the spans "ab " and "cd", measured as "ab" and "cd".
        for (qsizetype inicio = 0, fin = cortes.toNextBoundary(); fin > 0 && inicio < texto_.size();
             inicio = fin, fin = cortes.toNextBoundary())
            mayor = std::max(mayor, m.anchoTramo(int(inicio), int(fin), *this));
        return mayor;
    }
    double calcularNatural() const override { return medida().natural; }

private:
    // The line breaker also counts the ink of the last glyph past its advance: a text is taken
    // to fit without wrapping only when it does with this much to spare.
    static constexpr double kMargenTinta = 1.0;

    struct Linea {
        QTextLine l;
        double ancho;   // without trailing blanks
    };
    // Lines laid out, each placed at its height (x 0: the alignment is applied when painting).
    struct Lineas {
        std::unique_ptr<QTextLayout> layout;
        std::vector<Linea> lineas;
        double mayor = 0;
        double alto = 0;
    };
    struct Medida {
        std::shared_ptr<const Lineas> libre;   // unwrapped: one line per explicit break
        double natural = 0;
        double anchoTramo(int inicio, int fin, const NodoTexto &t) const
        {
            // Measures a span on the unwrapped layout as the distance between its cursor
            // positions, on the line holding its start. A span of only blanks measures 0.
            fin = t.finSinBlancos(inicio, fin);
            if (fin <= inicio)
                return 0;
            const QTextLine l = libre->layout->lineForTextPosition(inicio);
            return l.isValid() ? l.cursorToX(fin) - l.cursorToX(inicio) : 0;
        }
    };

    const Medida &medida() const
    {
        // Built once: the whole text laid out without wrapping, at a line width of 1e7 points.
        if (!medida_) {
            Medida m;
            m.libre = disponerLineas(crear(QTextOption::NoWrap), kInfinito);
            m.natural = m.libre->mayor;
            medida_ = std::move(m);
        }
        return *medida_;
    }

    // Places lines one under another with fixed spacing. Each line's point size is recovered from
    // its ascent, its baseline is set 0.931 of that size below the line's top, and the next line
    // starts 1.156 of the size lower. Example: a 10-point line moves y down by 11.56.
    std::shared_ptr<const Lineas> disponerLineas(std::unique_ptr<QTextLayout> layout, double anchoLinea) const
    {
        auto r = std::make_shared<Lineas>();
        double y = 0;
        layout->beginLayout();
        for (QTextLine l = layout->createLine(); l.isValid(); l = layout->createLine()) {
            // An infinite width is set as 1e7 points on the line.
            l.setLineWidth(anchoLinea < kInfinito ? anchoLinea : 1e7);
            const double tam = l.ascent() / ascensoQtPorPunto();
            const double asc = tam * kAscenso, desc = tam * kDescenso;
            const double ancho = anchoOcupado(l);
            // Moves the line so its baseline, which falls at the line's position plus its own
            // ascent, lands at y + asc.
            l.setPosition(QPointF(0, y + asc - l.ascent()));
            r->lineas.push_back({l, ancho});
            y += asc + desc;
            r->mayor = std::max(r->mayor, ancho);
        }
        layout->endLayout();
        r->alto = y;
        // The layout moves into the result only after endLayout, so the QTextLine handles stay
        // tied to a layout that lives as long as the Lineas.
        r->layout = std::move(layout);
        return r;
    }

    std::unique_ptr<QTextLayout> crear(QTextOption::WrapMode modo) const
    {
        // The layout is built on the 72-dpi measuring device with design metrics, so positions are
        // in points. Alignment is left here because offsets are added at paint time.
        auto l = std::make_unique<QTextLayout>(texto_, fuente_, const_cast<QPaintDevice *>(dispositivo()));
        QTextOption op;
        op.setWrapMode(modo);
        op.setUseDesignMetrics(true);
        op.setAlignment(Qt::AlignLeft);
        l->setTextOption(op);
        l->setFormats(formatos_);
        l->setCacheEnabled(true);
        return l;
    }

    int finSinBlancos(int inicio, int fin) const
    {
        // Walks fin back over trailing whitespace, never going past inicio.
        while (fin > inicio && texto_.at(fin - 1).isSpace())
            --fin;
        return fin;
    }

    // The width a line's text takes, trailing blanks left out (so centred and right-aligned texts
    // line up on their last visible character). The line must be wide enough for its text.
    double anchoOcupado(const QTextLine &l) const
    {
        const int fin = finSinBlancos(l.textStart(), l.textStart() + l.textLength());
        if (fin <= l.textStart())
            return 0;
        return std::max(0.0, l.cursorToX(fin) - l.cursorToX(l.textStart()));
    }

    QString texto_;
    QFont fuente_;
    // Empty for a text in one style, which is then painted through tinta_.
    QList<QTextLayout::FormatRange> formatos_;   // empty for a text in one style (tinta_)
    std::optional<QColor> tinta_;
    Alineacion alineacion_;
    bool ajustar_;
    // The unwrapped measurement, filled on the first call to medida.
    mutable std::optional<Medida> medida_;
};

// ---- Gaps, rules, canvases, images, QR, breaks ----

class NodoEspacio : public NodoImpl {
public:
    // A negative length is stored as 0.
    explicit NodoEspacio(double v) : v_(std::max(0.0, v)) {}
    // When laid out it takes the minimum width it is given and its own height.
    Dispuesto disponer(double min, double) const override { return {QSizeF(min, v_), [](QPainter &, QPointF) {}}; }
    // In the page flow it becomes a gap block, which paginar drops at the top of a page.
    void fluir(double, std::vector<Bloque> &flujo) const override
    {
        Bloque b;
        b.alto = v_;
        b.hueco = true;
        b.pintar = [](QPainter &, QPointF) {};
        flujo.push_back(std::move(b));
    }
    // Reports its length, so columns add it along their axis and rows treat it as a fixed-width
    // track.
    double espacioEje() const override { return v_; }

protected:
    double calcularMinimo() const override { return 0; }
    double calcularNatural() const override { return 0; }

private:
    double v_;
};

class NodoFlexible : public NodoImpl {
public:
    explicit NodoFlexible(double flex) : flex_(std::max(0.0, flex)) {}
    // It takes no room by itself. In a row its weight makes it a flex track that absorbs free
    // width; in a column it is an empty piece.
    Dispuesto disponer(double min, double) const override { return {QSizeF(min, 0), [](QPainter &, QPointF) {}}; }
    double flex() const override { return flex_; }

protected:
    double calcularMinimo() const override { return 0; }
    double calcularNatural() const override { return 0; }

private:
    double flex_;
};

class NodoRegla : public NodoImpl {
public:
    NodoRegla(double grosor, QColor color, double banda)
        : grosor_(std::max(0.0, grosor)), color_(std::move(color)), banda_(std::max(banda, grosor_)) {}
    // Spans the full max width, whatever min is, with the line centred vertically in the band.
    // Example: grosor 1 and banda 5 draw the line starting 2 points down.
    Dispuesto disponer(double, double max) const override
    {
        const double g = grosor_, b = banda_;
        const QColor c = color_;
        return {QSizeF(max, b), [g, b, c, max](QPainter &p, QPointF o) {
                    if (g > 0)
                        p.fillRect(QRectF(o.x(), o.y() + (b - g) / 2, max, g), c);
                }};
    }

protected:
    double calcularMinimo() const override { return 0; }
    double calcularNatural() const override { return 0; }

private:
    double grosor_;
    QColor color_;
    double banda_;
};

class NodoLienzo : public NodoImpl {
public:
    NodoLienzo(double alto, std::function<void(QPainter &, const QRectF &)> f) : alto_(std::max(0.0, alto)), f_(std::move(f)) {}
    // Takes the full max width at its fixed height. The caller's painting function runs between
    // save and restore, so its changes to the painter do not reach later painting. A null function
    // paints nothing.
    Dispuesto disponer(double, double max) const override
    {
        const double h = alto_;
        auto f = f_;
        return {QSizeF(max, h), [f, h, max](QPainter &p, QPointF o) {
                    if (!f)
                        return;
                    p.save();
                    f(p, QRectF(o, QSizeF(max, h)));
                    p.restore();
                }};
    }

protected:
    double calcularMinimo() const override { return 0; }
    double calcularNatural() const override { return 0; }

private:
    double alto_;
    std::function<void(QPainter &, const QRectF &)> f_;
};

// A fixed box (image or QR) that shrinks with its proportions when the width given is smaller.
class NodoFijo : public NodoImpl {
public:
    NodoFijo(double ancho, double alto, std::function<void(QPainter &, const QRectF &)> f)
        : ancho_(std::max(0.0, ancho)), alto_(std::max(0.0, alto)), f_(std::move(f)) {}
    Dispuesto disponer(double, double max) const override
    {
        // Example: a 100×50 box given a max of 40 scales by 0.4 to 40×20, while given 200 it stays
        // 100×50. A max of 0 or less shrinks the box to nothing.
        const double k = (ancho_ > max && ancho_ > 0) ? std::max(0.0, max) / ancho_ : 1.0;
        const QSizeF tam(ancho_ * k, alto_ * k);
        auto f = f_;
        return {tam, [f, tam](QPainter &p, QPointF o) {
                    p.save();
                    f(p, QRectF(o, tam));
                    p.restore();
                }};
    }

protected:
    // Its width is both its minimum and its natural width, so rows and tables make room for it
    // before shrinking it.
    double calcularMinimo() const override { return ancho_; }
    double calcularNatural() const override { return ancho_; }

private:
    double ancho_, alto_;
    std::function<void(QPainter &, const QRectF &)> f_;
};

class NodoSalto : public NodoImpl {
public:
    Dispuesto disponer(double min, double) const override { return {QSizeF(min, 0), [](QPainter &, QPointF) {}}; }
    // In the flow it becomes a break block with no height, and paginar closes the current page on
    // it.
    void fluir(double, std::vector<Bloque> &flujo) const override
    {
        Bloque b;
        b.salto = true;
        b.pintar = [](QPainter &, QPointF) {};
        flujo.push_back(std::move(b));
    }
    bool esSalto() const override { return true; }

protected:
    double calcularMinimo() const override { return 0; }
    double calcularNatural() const override { return 0; }
};

// ---- Column ----

class NodoColumna : public NodoImpl {
public:
    NodoColumna(const QList<Nodo> &hijos, OpcionesColumna op) : hijos_(hijos), op_(op) {}

    // Stacks children top to bottom with op_.espacio between them; gap children add their length
    // instead of being laid out. With estirar, each child is laid out at exactly max and the
    // column is max wide. Otherwise children take their own width, from 0 up to max, and the
    // column is as wide as the widest child, held within [min, max].
    Dispuesto disponer(double min, double max) const override
    {
        const bool estirar = op_.cruzado == Cruzado::estirar;
        struct Pieza {
            Dispuesto d;
            double y;
        };
        std::vector<Pieza> piezas;
        double y = 0, ancho = estirar ? max : 0;
        bool primero = true;
        for (const NodoImpl *h : presentes(hijos_)) {
            // Spacing goes before every child except the first, gaps included. Example: espacio 4
            // with a text, espacio(10) and another text leaves 4 + 10 + 4 = 18 points between the
            // two texts.
            if (!primero)
                y += op_.espacio;
            primero = false;
            if (h->espacioEje() >= 0) {
                y += h->espacioEje();
                continue;
            }
            Dispuesto d = h->disponer(estirar ? max : 0, max);
            ancho = std::max(ancho, d.tam.width());
            piezas.push_back({std::move(d), y});
            y += piezas.back().d.tam.height();
        }
        ancho = std::clamp(ancho, min, std::max(min, max));
        const Cruzado cr = op_.cruzado;
        std::vector<std::pair<Dispuesto, QPointF>> colocados;
        for (Pieza &p : piezas) {
            double x = 0;
            // Centre and end alignment shift narrower children across the column's width. Any
            // other setting keeps them at x 0.
            if (cr == Cruzado::centro)
                x = (ancho - p.d.tam.width()) / 2;
            else if (cr == Cruzado::fin)
                x = ancho - p.d.tam.width();
            colocados.emplace_back(std::move(p.d), QPointF(x, p.y));
        }
        // The placed children sit behind a shared pointer, so copies of the painting function
        // share one list.
        auto c = std::make_shared<decltype(colocados)>(std::move(colocados));
        return {QSizeF(ancho, y), [c](QPainter &p, QPointF o) {
                    for (const auto &[d, pos] : *c)
                        d.pintar(p, o + pos);
                }};
    }

    // Feeds each child to the flow separately, so a column can split across pages between
    // children. Spacing becomes gap blocks, which disappear at the top of a page.
    void fluir(double ancho, std::vector<Bloque> &flujo) const override
    {
        bool primero = true;
        for (const NodoImpl *h : presentes(hijos_)) {
            if (!primero && op_.espacio > 0) {
                Bloque b;
                b.alto = op_.espacio;
                b.hueco = true;
                b.pintar = [](QPainter &, QPointF) {};
                flujo.push_back(std::move(b));
            }
            primero = false;
            // Stretched children, page breaks and gaps go into the flow unchanged, which lets
            // nested columns and tables break across pages. Any other child becomes a single
            // block, aligned across the width.
            if (op_.cruzado == Cruzado::estirar || h->esSalto() || h->espacioEje() >= 0) {
                h->fluir(ancho, flujo);
                continue;
            }
            Dispuesto d = h->disponer(0, ancho);
            double x = 0;
            if (op_.cruzado == Cruzado::centro)
                x = (ancho - d.tam.width()) / 2;
            else if (op_.cruzado == Cruzado::fin)
                x = ancho - d.tam.width();
            Bloque b;
            b.alto = d.tam.height();
            b.pintar = [d, x](QPainter &p, QPointF o) { d.pintar(p, o + QPointF(x, 0)); };
            flujo.push_back(std::move(b));
        }
    }

protected:
    double calcularMinimo() const override
    {
        // Gaps do not count toward the column's widths.
        double m = 0;
        for (const NodoImpl *h : presentes(hijos_))
            if (h->espacioEje() < 0)
                m = std::max(m, h->anchoMinimo());
        return m;
    }
    double calcularNatural() const override
    {
        double m = 0;
        for (const NodoImpl *h : presentes(hijos_))
            if (h->espacioEje() < 0)
                m = std::max(m, h->anchoNatural());
        return m;
    }

private:
    QList<Nodo> hijos_;
    OpcionesColumna op_;
};

// ---- Row ----

class NodoExpandido : public NodoImpl {
public:
    // Gives its child a flex weight inside a row. Anywhere else it lays out and flows exactly like
    // its child, and a null child takes no room.
    NodoExpandido(Nodo hijo, double flex) : hijo_(std::move(hijo)), flex_(std::max(0.0, flex)) {}
    Dispuesto disponer(double min, double max) const override
    {
        return hijo_.esNulo() ? Dispuesto{QSizeF(min, 0), [](QPainter &, QPointF) {}} : hijo_.impl()->disponer(min, max);
    }
    void fluir(double ancho, std::vector<Bloque> &flujo) const override
    {
        if (!hijo_.esNulo())
            hijo_.impl()->fluir(ancho, flujo);
    }
    double flex() const override { return flex_; }

protected:
    double calcularMinimo() const override { return hijo_.esNulo() ? 0 : hijo_.impl()->anchoMinimo(); }
    double calcularNatural() const override { return hijo_.esNulo() ? 0 : hijo_.impl()->anchoNatural(); }

private:
    Nodo hijo_;
    double flex_;
};

class NodoFila : public NodoImpl {
public:
    NodoFila(const QList<Nodo> &hijos, OpcionesFila op) : hijos_(hijos), op_(op) {}

    // Lays children side by side. Gaps are fixed tracks of their length, weighted children are
    // flex tracks laid out at exactly their share, and the rest are intrinsic tracks laid out up
    // to their share. repartir splits max minus the spacing. The row always reports max as its
    // width and its tallest child as its height.
    Dispuesto disponer(double, double max) const override
    {
        const QList<const NodoImpl *> hs = presentes(hijos_);
        const int n = int(hs.size());
        if (n == 0)
            return {QSizeF(max, 0), [](QPainter &, QPointF) {}};
        QList<Pista> pistas;
        for (const NodoImpl *h : hs) {
            if (h->espacioEje() >= 0)
                pistas.append({AnchoColumna::Tipo::fijo, h->espacioEje(), 0, 0});
            else if (h->flex() > 0)
                pistas.append({AnchoColumna::Tipo::flex, h->flex(), h->anchoMinimo(), h->anchoNatural()});
            else
                pistas.append({AnchoColumna::Tipo::intrinseco, 0, h->anchoMinimo(), h->anchoNatural()});
        }
        // n children have n − 1 spaces between them.
        const double huecos = op_.espacio * (n - 1);
        const QList<double> anchos = repartir(pistas, std::max(0.0, max - huecos));
        std::vector<Dispuesto> ds;
        double usado = huecos, alto = 0;
        for (int i = 0; i < n; ++i) {
            const NodoImpl *h = hs[i];
            Dispuesto d = h->espacioEje() >= 0 ? Dispuesto{QSizeF(anchos[i], 0), [](QPainter &, QPointF) {}}
                : h->flex() > 0                 ? h->disponer(anchos[i], anchos[i])
                                                : h->disponer(0, anchos[i]);
            // usado counts the widths the children actually took, which can be less than their
            // tracks for intrinsic children.
            usado += d.tam.width();
            alto = std::max(alto, d.tam.height());
            ds.push_back(std::move(d));
        }
        // Free width is placed according to the main-axis setting. Example: max 200 with two
        // 50-wide children and espacio 0 leaves libre 100. centro starts at x 50, fin starts at
        // 100, and entre puts 100 between the children.
        const double libre = std::max(0.0, max - usado);
        double x = 0, entre = op_.espacio;
        switch (op_.principal) {
        case Principal::inicio:
            break;
        case Principal::centro:
            x = libre / 2;
            break;
        case Principal::fin:
            x = libre;
            break;
        case Principal::entre:
            if (n > 1)
                entre += libre / (n - 1);
            break;
        }
        std::vector<std::pair<Dispuesto, QPointF>> colocados;
        for (int i = 0; i < n; ++i) {
            // Any other cross setting, estirar included, puts the child at the top; child heights
            // are not stretched.
            double y = 0;
            if (op_.cruzado == Cruzado::centro)
                y = (alto - ds[i].tam.height()) / 2;
            else if (op_.cruzado == Cruzado::fin)
                y = alto - ds[i].tam.height();
            const double w = ds[i].tam.width();
            colocados.emplace_back(std::move(ds[i]), QPointF(x, y));
            x += w + entre;
        }
        auto c = std::make_shared<decltype(colocados)>(std::move(colocados));
        return {QSizeF(max, alto), [c](QPainter &p, QPointF o) {
                    for (const auto &[d, pos] : *c)
                        d.pintar(p, o + pos);
                }};
    }

protected:
    double calcularMinimo() const override
    {
        const auto hs = presentes(hijos_);
        // The minimum is the sum of the children's minimums, gap lengths and spaces; the natural
        // width below adds up the same way with natural widths.
        double m = op_.espacio * std::max<qsizetype>(0, hs.size() - 1);
        for (const NodoImpl *h : hs)
            m += h->espacioEje() >= 0 ? h->espacioEje() : h->anchoMinimo();
        return m;
    }
    double calcularNatural() const override
    {
        const auto hs = presentes(hijos_);
        double m = op_.espacio * std::max<qsizetype>(0, hs.size() - 1);
        for (const NodoImpl *h : hs)
            m += h->espacioEje() >= 0 ? h->espacioEje() : h->anchoNatural();
        return m;
    }

private:
    QList<Nodo> hijos_;
    OpcionesFila op_;
};

// ---- Box ----

void pintarDecoracion(QPainter &p, const QRectF &r, const OpcionesCaja &op)
{
    // Paints the background first, rounded when radio > 0, then the borders. Only a rounded box
    // whose four sides are equal gets a stroked rounded outline; every other box gets up to four
    // filled strips along the inside of its edges.
    const Lados &b = op.borde;
    const bool uniforme = b.izquierda == b.arriba && b.arriba == b.derecha && b.derecha == b.abajo;
    if (op.fondo.isValid() && op.fondo.alpha() > 0) {
        if (op.radio > 0) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(op.fondo);
            p.drawRoundedRect(r, op.radio, op.radio);
            p.restore();
        } else {
            p.fillRect(r, op.fondo);
        }
    }
    if (op.radio > 0 && uniforme) {
        // Equal sides of width 0 draw no border at all.
        if (b.arriba <= 0)
            return;
        const double g = b.arriba;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        QPen pen(op.colorBorde, g);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        // The pen is centred on a rectangle inset by half its width, so the stroke stays inside r,
        // and the radius shrinks to match. Example: radio 6 and g 2 give an inset of 1 and a
        // radius of 5.
        const double radio = std::max(0.0, op.radio - g / 2);
        p.drawRoundedRect(r.adjusted(g / 2, g / 2, -g / 2, -g / 2), radio, radio);
        p.restore();
        return;
    }
    // The strips overlap at the corners, and all of them use colorBorde.
    if (b.arriba > 0)
        p.fillRect(QRectF(r.left(), r.top(), r.width(), b.arriba), op.colorBorde);
    if (b.abajo > 0)
        p.fillRect(QRectF(r.left(), r.bottom() - b.abajo, r.width(), b.abajo), op.colorBorde);
    if (b.izquierda > 0)
        p.fillRect(QRectF(r.left(), r.top(), b.izquierda, r.height()), op.colorBorde);
    if (b.derecha > 0)
        p.fillRect(QRectF(r.right() - b.derecha, r.top(), b.derecha, r.height()), op.colorBorde);
}

class NodoCaja : public NodoImpl {
public:
    NodoCaja(Nodo hijo, OpcionesCaja op) : hijo_(std::move(hijo)), op_(std::move(op)) {}

    // Works from the outside in: margin, border, padding, then the child. With a fixed ancho, the
    // child gets exactly that width minus borders and padding. With alinear, the child may take
    // anything up to the available room and is placed inside a border that fills it. Otherwise the
    // box shrinks to fit its child, but not below min.
    Dispuesto disponer(double min, double max) const override
    {
        const Lados &m = op_.margen;
        const double decoH = op_.borde.horizontal() + op_.relleno.horizontal();
        const double decoV = op_.borde.vertical() + op_.relleno.vertical();
        const double exteriorMax = std::max(0.0, max - m.horizontal());
        // The margins come off the width given first, and min is clamped into [0, exteriorMax].
        const double exteriorMin = std::clamp(min - m.horizontal(), 0.0, exteriorMax);
        double interiorMin, interiorMax;
        if (op_.ancho) {
            const double w = std::clamp(*op_.ancho, 0.0, exteriorMax);
            interiorMin = interiorMax = std::max(0.0, w - decoH);
        } else if (op_.alinear) {
            interiorMin = 0;
            interiorMax = std::max(0.0, exteriorMax - decoH);
        } else {
            interiorMin = std::max(0.0, exteriorMin - decoH);
            interiorMax = std::max(0.0, exteriorMax - decoH);
        }
        Dispuesto hijo = hijo_.esNulo() ? vacio() : hijo_.impl()->disponer(interiorMin, interiorMax);
        double anchoBorde;
        if (op_.ancho)
            anchoBorde = std::clamp(*op_.ancho, 0.0, exteriorMax);
        else if (op_.alinear)
            anchoBorde = exteriorMax;
        else
            anchoBorde = std::max(exteriorMin, hijo.tam.width() + decoH);
        // The height is the child's height plus border and padding, but never below altoMinimo.
        const double altoBorde = std::max(op_.altoMinimo, hijo.tam.height() + decoV);
        double xHijo = op_.borde.izquierda + op_.relleno.izquierda;
        const double libre = anchoBorde - decoH - hijo.tam.width();
        // The child moves inside the border only when alinear is set and there is room to spare.
        if (op_.alinear && libre > 0) {
            if (*op_.alinear == Alineacion::centro)
                xHijo += libre / 2;
            else if (*op_.alinear == Alineacion::derecha)
                xHijo += libre;
        }
        const QPointF posHijo(m.izquierda + xHijo, m.arriba + op_.borde.arriba + op_.relleno.arriba);
        const QRectF rectBorde(m.izquierda, m.arriba, anchoBorde, altoBorde);
        const OpcionesCaja op = op_;
        return {QSizeF(anchoBorde + m.horizontal(), altoBorde + m.vertical()),
                [hijo, posHijo, rectBorde, op](QPainter &p, QPointF o) {
                    pintarDecoracion(p, rectBorde.translated(o), op);
                    hijo.pintar(p, o + posHijo);
                }};
    }

protected:
    double calcularMinimo() const override
    {
        // A fixed ancho already includes border and padding, so only the margins are added to it.
        if (op_.ancho)
            return *op_.ancho + op_.margen.horizontal();
        return (hijo_.esNulo() ? 0 : hijo_.impl()->anchoMinimo()) + decoracion();
    }
    double calcularNatural() const override
    {
        if (op_.ancho)
            return *op_.ancho + op_.margen.horizontal();
        return (hijo_.esNulo() ? 0 : hijo_.impl()->anchoNatural()) + decoracion();
    }

private:
    double decoracion() const { return op_.margen.horizontal() + op_.borde.horizontal() + op_.relleno.horizontal(); }

    Nodo hijo_;
    OpcionesCaja op_;
};

// ---- Table ----

class NodoTabla : public NodoImpl {
public:
    NodoTabla(const QList<FilaTabla> &filas, OpcionesTabla op) : filas_(filas), op_(std::move(op))
    {
        // Without explicit columns, the table gets one flex column for each cell of its widest
        // row.
        if (op_.columnas.isEmpty()) {
            qsizetype n = 0;
            for (const FilaTabla &f : filas_)
                n = std::max(n, f.celdas.size());
            op_.columnas = QList<AnchoColumna>(n, AnchoColumna::flex());
        }
        // The header row count is held within [0, number of rows].
        op_.filasEncabezado = std::clamp(op_.filasEncabezado, 0, int(filas_.size()));
    }

    // Column widths for a table `ancho` wide. Grid lines of width lineas sit before, between and
    // after the n columns, and their total comes off the width first. Example: 3 columns, lineas 1
    // and a width of 204 leave 200 points to share. Non-fixed columns are measured from their
    // widest cell plus cell padding, but only when at least one column is intrinsic.
    QList<double> anchos(double ancho) const
    {
        const int n = int(op_.columnas.size());
        const double pad = op_.rellenoCelda.horizontal();
        // The cells' own widths only shape intrinsic columns (flex ones share by weight alone).
        const bool conIntrinsecas = std::any_of(op_.columnas.cbegin(), op_.columnas.cend(),
                                                [](const AnchoColumna &a) { return a.tipo == AnchoColumna::Tipo::intrinseco; });
        QList<Pista> pistas;
        for (int c = 0; c < n; ++c) {
            const AnchoColumna &a = op_.columnas[c];
            double mn = 0, nat = 0;
            if (a.tipo != AnchoColumna::Tipo::fijo && conIntrinsecas) {
                for (const FilaTabla &f : filas_) {
                    if (c < f.celdas.size() && !f.celdas[c].esNulo()) {
                        mn = std::max(mn, f.celdas[c].impl()->anchoMinimo());
                        nat = std::max(nat, f.celdas[c].impl()->anchoNatural());
                    }
                }
                mn += pad;
                nat += pad;
            }
            pistas.append({a.tipo, a.valor, mn, nat});
        }
        return repartir(pistas, std::max(0.0, ancho - op_.lineas * (n + 1)));
    }

    // Rows are stacked by alto alone, so each row's bottom line lies under the next row's top
    // line, and only the last row's tail adds to the height. Example: two rows 10 tall with lines
    // of 1 give 1 + 10 + 1 + 10 + 1 = 23.
    Dispuesto disponer(double, double max) const override
    {
        std::vector<Bloque> bloques;
        const double ancho = bloquesFilas(max, bloques);
        double y = 0;
        std::vector<std::pair<std::function<void(QPainter &, QPointF)>, double>> piezas;
        for (const Bloque &b : bloques) {
            piezas.emplace_back(b.pintar, y);
            y += b.alto;
        }
        if (!bloques.empty())
            y += bloques.back().cola;
        auto c = std::make_shared<decltype(piezas)>(std::move(piezas));
        return {QSizeF(ancho, y), [c](QPainter &p, QPointF o) {
                    for (const auto &[f, py] : *c)
                        f(p, o + QPointF(0, py));
                }};
    }

    // Header rows are marked to stay with the block after them. When repetirEncabezado is set,
    // body rows carry a shared copy of the header rows, which is repeated on any page a body row
    // starts. Every row after the first overlaps the previous row's tail.
    void fluir(double ancho, std::vector<Bloque> &flujo) const override
    {
        std::vector<Bloque> bloques;
        bloquesFilas(ancho, bloques);
        const int nEnc = op_.filasEncabezado;
        std::shared_ptr<const std::vector<Bloque>> encabezado;
        if (op_.repetirEncabezado && nEnc > 0) {
            std::vector<Bloque> enc(bloques.begin(), bloques.begin() + nEnc);
            for (Bloque &b : enc)
                b.encabezado.reset();
            encabezado = std::make_shared<const std::vector<Bloque>>(std::move(enc));
        }
        for (int i = 0; i < int(bloques.size()); ++i) {
            Bloque b = bloques[i];
            if (i < nEnc)
                b.conSiguiente = true;
            else
                b.encabezado = encabezado;
            if (i > 0)
                b.solapa = true;
            flujo.push_back(std::move(b));
        }
    }

protected:
    double calcularMinimo() const override { return extremo(true); }
    double calcularNatural() const override { return extremo(false); }

private:
    // Sums the grid lines, the fixed widths, and for every other column its widest cell's minimum
    // or natural width plus the cell padding.
    double extremo(bool minimo) const
    {
        const int n = int(op_.columnas.size());
        double total = op_.lineas * (n + 1);
        for (int c = 0; c < n; ++c) {
            const AnchoColumna &a = op_.columnas[c];
            if (a.tipo == AnchoColumna::Tipo::fijo) {
                total += a.valor;
                continue;
            }
            double m = 0;
            for (const FilaTabla &f : filas_)
                if (c < f.celdas.size() && !f.celdas[c].esNulo())
                    m = std::max(m, minimo ? f.celdas[c].impl()->anchoMinimo() : f.celdas[c].impl()->anchoNatural());
            total += m + op_.rellenoCelda.horizontal();
        }
        return total;
    }

    // One block per row: its top grid line and its cells (alto), and its bottom grid line (cola).
    // Returns the table's width.
    double bloquesFilas(double max, std::vector<Bloque> &bloques) const
    {
        const QList<double> w = anchos(max);
        const int n = int(w.size());
        const double g = op_.lineas;
        // xs holds each cell's left edge, just after the grid line before it. Example: lineas 1
        // with widths 50 and 30 give xs of 1 and 52 and a table 83 wide.
        double ancho = g * (n + 1);
        QList<double> xs;   // left edge of each cell
        double x = g;
        for (int c = 0; c < n; ++c) {
            xs.append(x);
            x += w[c] + g;
            ancho += w[c];
        }
        const Lados pad = op_.rellenoCelda;
        for (const FilaTabla &f : filas_) {
            std::vector<Dispuesto> celdas;
            double altoContenido = 0;
            for (int c = 0; c < n; ++c) {
                const double wc = std::max(0.0, w[c] - pad.horizontal());
                // Cells are laid out at exactly their column width minus padding. Missing or null
                // cells become empty pieces of that width.
                Dispuesto d = (c < f.celdas.size() && !f.celdas[c].esNulo()) ? f.celdas[c].impl()->disponer(wc, wc)
                                                                              : Dispuesto{QSizeF(wc, 0), [](QPainter &, QPointF) {}};
                altoContenido = std::max(altoContenido, d.tam.height());
                celdas.push_back(std::move(d));
            }
            // A row is as tall as its tallest cell plus the vertical padding.
            const double h = altoContenido + pad.vertical();
            std::vector<std::pair<Dispuesto, QPointF>> colocadas;
            for (int c = 0; c < n; ++c) {
                double y = g + pad.arriba;
                // Shorter cells move down by half their free height for centre alignment, or by
                // all of it for end alignment.
                const double libre = altoContenido - celdas[c].tam.height();
                if (op_.alineacionVertical == Cruzado::centro)
                    y += libre / 2;
                else if (op_.alineacionVertical == Cruzado::fin)
                    y += libre;
                colocadas.emplace_back(std::move(celdas[c]), QPointF(xs[c] + pad.izquierda, y));
            }
            auto cel = std::make_shared<decltype(colocadas)>(std::move(colocadas));
            const QColor fondo = f.fondo, colorLineas = op_.colorLineas, colorSup = f.colorLineaSuperior;
            const double sup = f.lineaSuperior;
            const QList<double> xsCopia = xs;
            Bloque b;
            b.alto = g + h;
            b.cola = g;
            b.pintar = [cel, fondo, colorLineas, colorSup, sup, g, h, ancho, xsCopia](QPainter &p, QPointF o) {
                if (fondo.isValid() && fondo.alpha() > 0)
                    p.fillRect(QRectF(o.x() + g, o.y() + g, ancho - 2 * g, h), fondo);
                for (const auto &[d, pos] : *cel)
                    d.pintar(p, o + pos);
                if (g <= 0 && sup <= 0)
                    return;
                // The grid is a dozen rectangles a row: filled with the pen and brush set once
                // (what fillRect does for each one, saving and restoring both every time).
                const QPen pluma = p.pen();
                const QBrush brocha = p.brush();
                p.setPen(Qt::NoPen);
                if (g > 0) {
                    p.setBrush(colorLineas);
                    p.drawRect(QRectF(o.x(), o.y(), ancho, g));
                    p.drawRect(QRectF(o.x(), o.y() + g + h, ancho, g));
                    // Vertical lines run the full 2g + h so they meet both horizontal lines. The
                    // line before each cell sits g to the left of the cell's edge; the first cell
                    // is skipped because the outer left line already covers it.
                    p.drawRect(QRectF(o.x(), o.y(), g, 2 * g + h));
                    for (double x : xsCopia)
                        if (x > g)
                            p.drawRect(QRectF(o.x() + x - g, o.y(), g, 2 * g + h));
                    p.drawRect(QRectF(o.x() + ancho - g, o.y(), g, 2 * g + h));
                }
                if (sup > 0) {
                    p.setBrush(colorSup);
                    // The row's top line is centred on its top grid line, or drawn from the row's
                    // top when there are no grid lines.
                    p.drawRect(QRectF(o.x(), o.y() + g / 2 - (g > 0 ? sup / 2 : 0), ancho, sup));
                }
                p.setBrush(brocha);
                p.setPen(pluma);
            };
            bloques.push_back(std::move(b));
        }
        return ancho;
    }

    QList<FilaTabla> filas_;
    OpcionesTabla op_;
};

// Paints the QR symbol into the square r: first a white background, then the dark modules (bit 0
// of each data byte). A module's side is r's width divided by the symbol's width in modules, and a
// null or zero-width symbol leaves only white.
void pintarQr(QPainter &p, const QRectF &r, const std::shared_ptr<QRcode> &qr)
{
    p.fillRect(r, Qt::white);
    if (!qr || qr->width <= 0)
        return;
    const int n = qr->width;
    const double m = r.width() / n;
    // Runs of dark modules on a row are drawn as one rectangle, slightly overlapping the next
    // row, so no hairline gaps show between modules in viewers.
    for (int y = 0; y < n; ++y) {
        int x = 0;
        while (x < n) {
            if (!(qr->data[y * n + x] & 1)) {
                ++x;
                continue;
            }
            int fin = x;
            while (fin < n && (qr->data[y * n + fin] & 1))
                ++fin;
            // The overlap goes only onto rows with another row below. Example: 25 modules on 50
            // points give runs 2.04 points tall, while the last row stays 2 points tall.
            const double extra = y + 1 < n ? m * 0.02 : 0;
            p.fillRect(QRectF(r.left() + x * m, r.top() + y * m, (fin - x) * m, m + extra), Qt::black);
            x = fin;
        }
    }
}
}

// ---- Public builders ---------------------------------------------------------------------------

Nodo texto(const QString &t, const Estilo &estilo, Alineacion alineacion, bool ajustar)
{
    return Nodo(std::make_shared<NodoTexto>(QList<Tramo>{Tramo{t, estilo}}, alineacion, ajustar));
}

Nodo texto(const QList<Tramo> &tramos, Alineacion alineacion, bool ajustar)
{
    return Nodo(std::make_shared<NodoTexto>(tramos, alineacion, ajustar));
}

Nodo espacio(double puntos)
{
    return Nodo(std::make_shared<NodoEspacio>(puntos));
}

Nodo flexible(double flex)
{
    return Nodo(std::make_shared<NodoFlexible>(flex));
}

Nodo regla(double grosor, const QColor &color, double banda)
{
    return Nodo(std::make_shared<NodoRegla>(grosor, color, banda));
}

Nodo lienzo(double alto, std::function<void(QPainter &, const QRectF &)> pintar)
{
    return Nodo(std::make_shared<NodoLienzo>(alto, std::move(pintar)));
}

Nodo divisorPunteado(const QColor &color)
{
    // A one-point-tall canvas of 1.4-point dashes, one per 3 points of width, capped at 200.
    // Example: a width of 300 gives 100 dashes, each centred in its 3-point cell at an offset of
    // 0.8.
    return lienzo(1, [color](QPainter &p, const QRectF &r) {
        const int n = std::clamp(int(r.width() / 3), 0, 200);
        if (n <= 0)
            return;
        const double paso = r.width() / n;
        for (int i = 0; i < n; ++i)
            p.fillRect(QRectF(r.left() + i * paso + (paso - 1.4) / 2, r.top(), 1.4, 1), color);
    });
}

Nodo imagen(const QImage &img, double ancho, double alto)
{
    // At paint time the image is scaled to fit its box, keeping its proportions, and centred.
    // Example: a 200×100 image in a 60×60 box is drawn 60×30, starting 15 points down. A null
    // image paints nothing.
    return Nodo(std::make_shared<NodoFijo>(ancho, alto, [img](QPainter &p, const QRectF &r) {
        if (img.isNull() || img.width() <= 0 || img.height() <= 0)
            return;
        const double k = std::min(r.width() / img.width(), r.height() / img.height());
        const QSizeF s(img.width() * k, img.height() * k);
        const QRectF destino(r.left() + (r.width() - s.width()) / 2, r.top() + (r.height() - s.height()) / 2, s.width(),
                             s.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(destino, img);
    }));
}

QImage decodificarImagen(const QByteArray &bytes)
{
    // Empty bytes give a null image. Otherwise the image is read with the orientation from its
    // metadata applied, and it comes back null if decoding fails.
    if (bytes.isEmpty())
        return {};
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    QImageReader lector(&b);
    lector.setAutoTransform(true);
    QImage img = lector.read();
    return img;
}

Nodo codigoQr(const QString &t, double lado)
{
    // The UTF-8 bytes are encoded at error-correction level M, with version 0 so the library picks
    // the size. The symbol is freed when the last painting function holding it is gone, and a
    // failed encode paints a white square.
    const QByteArray datos = t.toUtf8();
    std::shared_ptr<QRcode> qr(QRcode_encodeData(int(datos.size()), reinterpret_cast<const unsigned char *>(datos.constData()), 0,
                                                 QR_ECLEVEL_M),
                               [](QRcode *q) {
                                   if (q)
                                       QRcode_free(q);
                               });
    return Nodo(std::make_shared<NodoFijo>(lado, lado, [qr](QPainter &p, const QRectF &r) { pintarQr(p, r, qr); }));
}

Nodo saltoPagina()
{
    return Nodo(std::make_shared<NodoSalto>());
}

Nodo columna(const QList<Nodo> &hijos, const OpcionesColumna &opciones)
{
    return Nodo(std::make_shared<NodoColumna>(hijos, opciones));
}

Nodo fila(const QList<Nodo> &hijos, const OpcionesFila &opciones)
{
    return Nodo(std::make_shared<NodoFila>(hijos, opciones));
}

Nodo expandido(const Nodo &hijo, double flex)
{
    return Nodo(std::make_shared<NodoExpandido>(hijo, flex));
}

Nodo caja(const Nodo &hijo, const OpcionesCaja &opciones)
{
    return Nodo(std::make_shared<NodoCaja>(hijo, opciones));
}

Nodo tabla(const QList<FilaTabla> &filas, const OpcionesTabla &opciones)
{
    return Nodo(std::make_shared<NodoTabla>(filas, opciones));
}

QSizeF medir(const Nodo &nodo, double anchoMax)
{
    if (nodo.esNulo())
        return {0, 0};
    // The size of the node laid out at any width from 0 up to anchoMax. A negative maximum counts
    // as 0, and a null node measures 0×0.
    return nodo.impl()->disponer(0, std::max(0.0, anchoMax)).tam;
}

QList<double> anchosColumnas(const Nodo &t, double ancho)
{
    // Only a table node has column widths. Any other node, or a null one, gives an empty list.
    const auto *tabla = dynamic_cast<const NodoTabla *>(t.impl());
    return tabla ? tabla->anchos(ancho) : QList<double>();
}

// ---- Pages -------------------------------------------------------------------------------------

FormatoPagina FormatoPagina::a4()
{
    // An A4 page with 20 mm margins on every side.
    return a4(QMarginsF(mm(20), mm(20), mm(20), mm(20)));
}

FormatoPagina FormatoPagina::a4(const QMarginsF &margenes)
{
    return {mm(210), mm(297), margenes};
}

FormatoPagina FormatoPagina::rollo80()
{
    // An 80 mm roll with kRolloContinuo as its height and 6 mm margins.
    return {mm(80), kRolloContinuo, QMarginsF(mm(6), mm(6), mm(6), mm(6))};
}

namespace {
// A block placed on a page: drawn at `y` of the content area; a block cut across pages is drawn
// shifted up by `desde` and clipped to `visible` points.
struct Colocacion {
    // A block cut across pages is shared by all of its pieces.
    std::shared_ptr<const Bloque> bloque;
    double y = 0;
    double desde = 0;
    double visible = -1;   // negative: not clipped
};

struct PaginaDispuesta {
    Documento::Pagina pagina;
    std::vector<Colocacion> piezas;
};

struct Seccion {
    FormatoPagina formato;
    Nodo contenido;
};

// Flows the section's content at the content width into blocks, then fills pages from the top. A
// page break closes a page that has something on it, and gaps at the top of a page are dropped. A
// block that does not fit together with the blocks it must stay with closes the page and starts
// the next one, after the repeated table header if the block carries one. A block taller than a
// page is cut across pages. On a roll nothing is cut, and the single page grows to fit its
// content.
void paginar(const Seccion &s, std::vector<PaginaDispuesta> &salida)
{
    const FormatoPagina &f = s.formato;
    const double ancho = std::max(0.0, f.anchoContenido());
    std::vector<Bloque> flujo;
    if (!s.contenido.esNulo())
        s.contenido.impl()->fluir(ancho, flujo);

    const bool continuo = !f.altoFinito();
    // The content height is the page height minus the top and bottom margins, and at least one
    // point.
    const double H = continuo ? kInfinito : std::max(1.0, f.alto - f.margenes.top() - f.margenes.bottom());
    const size_t primeraPagina = salida.size();
    PaginaDispuesta actual;
    // colaPrevia is the tail of the last block placed, which the next block clears unless it
    // solapa.
    double y = 0, colaPrevia = 0;
    bool vacia = true;

    auto cerrar = [&] {
        // A roll page is as tall as its content, its last tail and its margins, rounded up; other
        // pages keep the format's height. Example: content reaching y 300.2, a tail of 1 and
        // margins of 17 each give ceil(335.2) = 336.
        const double alto = continuo ? std::ceil(y + colaPrevia + f.margenes.top() + f.margenes.bottom()) : f.alto;
        actual.pagina = {f, QSizeF(f.ancho, alto)};
        salida.push_back(std::move(actual));
        actual = PaginaDispuesta();
        y = 0;
        colaPrevia = 0;
        vacia = true;
    };
    auto colocar = [&](const Bloque &b, double en) {
        actual.piezas.push_back({std::make_shared<const Bloque>(b), en, 0, -1});
        y = en + b.alto;
        colaPrevia = b.cola;
        vacia = false;
    };

    for (size_t i = 0; i < flujo.size(); ++i) {
        const Bloque &b = flujo[i];
        if (b.salto) {
            if (!vacia)
                cerrar();
            continue;
        }
        if (b.hueco && vacia)
            continue;
        // A table header stays with the rows of the header after it and the first body row.
        double necesita = b.alto + b.cola;
        // Example: a table with one header row needs the header's height and its first body row's
        // height together, so the header never ends a page on its own.
        for (size_t j = i; flujo[j].conSiguiente && j + 1 < flujo.size() && !flujo[j + 1].salto; ++j)
            necesita += flujo[j + 1].alto + flujo[j + 1].cola;
        // A solapa block starts right at y, on top of the previous tail; any other block leaves
        // room for that tail.
        double en = y + (b.solapa ? 0 : colaPrevia);
        const bool masAltoQuePagina = b.alto + b.cola > H + 1e-6;
        // A page with nothing on it is never closed for lack of room. A block taller than a whole
        // page is not moved to a new page: it starts where it is and is cut.
        if (en + necesita > H + 1e-6 && !vacia && !masAltoQuePagina) {
            cerrar();
            // A gap that would have started the new page is dropped.
            if (b.hueco)
                continue;
            if (b.encabezado && !b.encabezado->empty()) {
                for (const Bloque &e : *b.encabezado)
                    colocar(e, y);
            }
            // After a repeated header, the block starts right under it.
            en = y;
        }
        // On a roll, every block is placed whole.
        if (en + b.alto + b.cola <= H + 1e-6 || continuo) {
            colocar(b, en);
            continue;
        }
        // Taller than a whole page: cut across as many pages as it takes, from where it is.
        auto compartido = std::make_shared<const Bloque>(b);
        double desde = 0;
        const double total = b.alto + b.cola;
        while (true) {
            // Each piece takes the rest of the page or the rest of the block, whichever is
            // smaller. Example: with H 700, a block 1500 tall starting at 200 is cut into pieces
            // of 500, 700 and 300 on three pages.
            const double visible = std::min(H - en, total - desde);
            actual.piezas.push_back({compartido, en, desde, visible});
            vacia = false;
            desde += visible;
            y = en + visible;
            // The tail is already inside the cut pieces, so nothing more is left clear after them.
            colaPrevia = 0;
            if (desde >= total - 1e-6)
                break;
            cerrar();
            en = 0;
        }
    }
    // The last page is closed if anything is on it, and a section that yields no blocks still gets
    // one empty page.
    if (!vacia || salida.size() == primeraPagina)
        cerrar();
}
}

struct Documento::Datos {
    QString titulo;
    std::vector<Seccion> secciones;
    // Filled on the first call to dispuestas. agregar swaps in a new Datos, so agregar never
    // leaves this cache out of date.
    mutable std::optional<std::vector<PaginaDispuesta>> paginas;

    const std::vector<PaginaDispuesta> &dispuestas() const
    {
        if (!paginas) {
            std::vector<PaginaDispuesta> r;
            // Every section appends its pages to the same list, in section order.
            for (const Seccion &s : secciones)
                paginar(s, r);
            paginas = std::move(r);
        }
        return *paginas;
    }
};

Documento::Documento(const QString &titulo) : d_(std::make_shared<Datos>())
{
    d_->titulo = titulo;
}

void Documento::agregar(const FormatoPagina &formato, const Nodo &contenido)
{
    // Copies made earlier keep the layout they already had.
    auto nuevo = std::make_shared<Datos>();
    nuevo->titulo = d_->titulo;
    // The sections are copied rather than moved, because the old Datos may still be shared by
    // earlier copies of the Documento.
    nuevo->secciones = d_->secciones;
    nuevo->secciones.push_back({formato, contenido});
    d_ = std::move(nuevo);
}

QList<Documento::Pagina> Documento::paginas() const
{
    QList<Pagina> r;
    for (const PaginaDispuesta &p : d_->dispuestas())
        r.append(p.pagina);
    return r;
}

QString Documento::titulo() const
{
    return d_->titulo;
}

// Moves the painting origin to the content area's top-left corner. A cut block is clipped to its
// visible strip across the whole page width, and drawn shifted up by the part earlier pages
// already showed. An index outside the pages paints nothing.
void Documento::pintarPagina(QPainter &p, int indice) const
{
    const auto &ps = d_->dispuestas();
    if (indice < 0 || indice >= int(ps.size()))
        return;
    const PaginaDispuesta &pag = ps[size_t(indice)];
    const QMarginsF &m = pag.pagina.formato.margenes;
    p.save();
    p.translate(m.left(), m.top());
    for (const Colocacion &c : pag.piezas) {
        if (c.visible >= 0) {
            p.save();
            p.setClipRect(QRectF(-m.left(), c.y, pag.pagina.tamano.width(), c.visible), Qt::IntersectClip);
            c.bloque->pintar(p, QPointF(0, c.y - c.desde));
            p.restore();
        } else {
            c.bloque->pintar(p, QPointF(0, c.y));
        }
    }
    p.restore();
}

namespace {
QPageLayout disposicionPagina(const QSizeF &tam)
{
    // QPageSize keeps sizes upright; a page wider than tall is an upright size turned.
    const bool apaisada = tam.width() > tam.height();
    // A landscape size is turned upright here and then marked Landscape, so the page keeps its
    // real width and height.
    const QSizeF vertical = apaisada ? tam.transposed() : tam;
    return QPageLayout(QPageSize(vertical, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       apaisada ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}
}

// Writes every page at its own size into an in-memory buffer. With no pages, one blank A4 page is
// written so the PDF always has a page. Each page's layout is set before that page starts, the
// first before painting begins. A failure of begin, newPage or end throws ErrorExportacion.
QByteArray Documento::pdf() const
{
    QList<Pagina> pags = paginas();
    const bool sinPaginas = pags.isEmpty();
    if (sinPaginas)
        pags.append({FormatoPagina::a4(), QSizeF(FormatoPagina::a4().ancho, FormatoPagina::a4().alto)});
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter w(&buffer);
        w.setCreator(QStringLiteral("Orvane VEL"));
        w.setTitle(d_->titulo);
        w.setPageLayout(disposicionPagina(pags.first().tamano));
        QPainter p;
        if (!p.begin(&w))
            throw ErrorExportacion(QStringLiteral("no se pudo crear el documento PDF"));
        // Pages are painted in points and scaled to the writer's logical resolution. Example: at
        // 1200 dpi the scale is 1200/72 ≈ 16.67.
        const double sx = w.logicalDpiX() / 72.0, sy = w.logicalDpiY() / 72.0;
        for (int i = 0; i < pags.size(); ++i) {
            if (i > 0) {
                w.setPageLayout(disposicionPagina(pags[i].tamano));
                if (!w.newPage())
                    throw ErrorExportacion(QStringLiteral("no se pudo agregar una página al PDF"));
            }
            // The blank fallback page is only added, never painted.
            if (sinPaginas)
                continue;
            p.save();
            p.scale(sx, sy);
            pintarPagina(p, i);
            p.restore();
        }
        if (!p.end())
            throw ErrorExportacion(QStringLiteral("no se pudo terminar el documento PDF"));
    }
    return buffer.data();
}

}
