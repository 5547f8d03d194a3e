#include "pdf/motor_pdf.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace pdf {

namespace motor {

namespace {
class DispositivoMedida : public QPaintDevice {
public:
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
            return int(devicePixelRatioFScale());
        }
        return 0;
    }
};

}

const QPaintDevice *dispositivo()
{
    static const DispositivoMedida d;
    return &d;
}

namespace {
QFont construirFuente(const Estilo &e)
{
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

}

bool mismaFuente(const Estilo &a, const Estilo &b)
{
    return a.tamano == b.tamano && a.negrita == b.negrita && a.cursiva == b.cursiva && a.espaciado == b.espaciado;
}

// The font of a style. A document uses a handful of styles over thousands of texts: each font is
// built once and shared (QFont is implicitly shared), per thread since fonts are not thread-safe.
QFont fuente(const Estilo &e)
{
    thread_local std::vector<std::pair<Estilo, QFont>> fuentes;
    for (const auto &[estilo, f] : fuentes)
        if (mismaFuente(estilo, e))
            return f;
    if (fuentes.size() >= 64)   // styles computed on the fly: keep the list short
        fuentes.clear();
    fuentes.emplace_back(e, construirFuente(e));
    return fuentes.back().second;
}


double ascensoQtPorPunto()
{
    static const double r = [] {
        const QFontMetricsF fm(fuente(Estilo{.tamano = 100}), const_cast<QPaintDevice *>(dispositivo()));
        return fm.ascent() > 0 ? fm.ascent() / 100.0 : 1.0;
    }();
    return r;
}
}

namespace {
using namespace motor;

class NodoTexto : public NodoImpl {
public:
    NodoTexto(const QList<Tramo> &tramos, Alineacion alineacion, bool ajustar, bool sinCorte)
        : alineacion_(alineacion), ajustar_(ajustar && !sinCorte), sinCorte_(sinCorte)
    {
        Estilo base = tramos.isEmpty() ? Estilo{} : tramos.first().estilo;
        fuente_ = fuente(base);
        std::vector<std::pair<int, const Estilo *>> partes;   // where each styled piece ends
        for (const Tramo &t : tramos) {
            QString parte = t.texto;
            if (parte.contains(QLatin1Char('\n'))) {
                parte.replace(QLatin1String("\r\n"), QStringLiteral("\n"));
                parte.replace(QLatin1Char('\n'), QChar::LineSeparator);
            }
            if (parte.isEmpty())
                continue;
            texto_ += parte;
            partes.emplace_back(int(texto_.size()), &t.estilo);
        }
        // A text in one style (nearly every one) is laid out in that font with no format ranges,
        // and painted with its colour as the pen: the same glyphs and places, without the text
        // engine splitting and resolving formats for every measure and every paint.
        if (partes.size() == 1 && mismaFuente(*partes.front().second, base)) {
            tinta_ = partes.front().second->color;
            return;
        }
        int inicio = 0;
        for (const auto &[fin, e] : partes) {
            QTextCharFormat f;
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
        if (ajustar_ && m.natural + kMargenTinta > std::max(0.0, max) + kHolgura)
            lineas = disponerAjustado(std::max(0.0, max) + kHolgura);
        const double w = std::clamp(lineas->mayor, min, std::max(min, max));
        std::vector<double> xs;
        xs.reserve(lineas->lineas.size());
        for (const Linea &ln : lineas->lineas) {
            double x = 0;
            if (ln.ancho < w) {
                if (alineacion_ == Alineacion::centro)
                    x = (w - ln.ancho) / 2;
                else if (alineacion_ == Alineacion::derecha)
                    x = w - ln.ancho;
            }
            xs.push_back(x);
        }
        const bool recortar = !ajustar_ && lineas->mayor > w + 0.01;
        const QSizeF tam(w, lineas->alto);
        return {tam, [lineas, xs = std::move(xs), tam, recortar, tinta = tinta_](QPainter &p, QPointF o) {
                    if (recortar) {
                        p.save();
                        p.setClipRect(QRectF(o, tam), Qt::IntersectClip);
                    }
                    // A pen with a width (not a cosmetic one) lets a PDF writer set the page's
                    // transform once instead of around every line; a text is filled either way.
                    QPen antes;
                    if (tinta) {
                        antes = p.pen();
                        p.setPen(QPen(QBrush(*tinta), 1));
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
        // An amount or a code is never cut: all of it is its minimum.
        if (sinCorte_)
            return medida().natural;
        if (!ajustar_)
            return 0;
        // The widest word, on the measured layout: lines break only at blanks.
        const Medida &m = medida();
        const int n = int(texto_.size());
        double mayor = 0;
        for (int inicio = 0; inicio < n;) {
            int fin = inicio;
            while (fin < n && !esBlanco(texto_.at(fin)) && texto_.at(fin) != QChar::LineSeparator)
                ++fin;
            mayor = std::max(mayor, m.anchoTramo(inicio, fin, *this));
            inicio = fin + 1;
        }
        return mayor;
    }

public:
    // The text of each line at a width, as disponer lays it out (blanks at line ends dropped).
    QStringList lineasA(double max) const
    {
        const Medida &m = medida();
        std::shared_ptr<const Lineas> lineas = m.libre;
        if (ajustar_ && m.natural + kMargenTinta > std::max(0.0, max) + kHolgura)
            lineas = disponerAjustado(std::max(0.0, max) + kHolgura);
        QStringList r;
        for (const Linea &ln : lineas->lineas) {
            const int inicio = ln.l.textStart();
            r << texto_.mid(inicio, finSinBlancos(inicio, inicio + ln.l.textLength()) - inicio);
        }
        return r;
    }

protected:
    double calcularNatural() const override { return medida().natural; }

private:
    // The line breaker also counts the ink of the last glyph past its advance: a text is taken
    // to fit without wrapping only when it does with this much to spare.
    static constexpr double kMargenTinta = 1.0;
    // Room past a wrapped line's measured words: the ink the line breaker counts past the last
    // glyph's advance, and less than a blank and a glyph, so nothing else joins the line.
    static constexpr double kAjusteLinea = kMargenTinta + 0.05;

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
            fin = t.finSinBlancos(inicio, fin);
            if (fin <= inicio)
                return 0;
            const QTextLine l = libre->layout->lineForTextPosition(inicio);
            return l.isValid() ? l.cursorToX(fin) - l.cursorToX(inicio) : 0;
        }
    };

    const Medida &medida() const
    {
        if (!medida_) {
            Medida m;
            m.libre = disponerLineas(crear(QTextOption::NoWrap), kInfinito);
            m.natural = m.libre->mayor;
            medida_ = std::move(m);
        }
        return *medida_;
    }

    std::shared_ptr<const Lineas> disponerLineas(std::unique_ptr<QTextLayout> layout, double anchoLinea) const
    {
        auto r = std::make_shared<Lineas>();
        layout->beginLayout();
        for (QTextLine l = layout->createLine(); l.isValid(); l = layout->createLine()) {
            l.setLineWidth(anchoLinea < kInfinito ? anchoLinea : 1e7);
            colocar(l, *r);
        }
        layout->endLayout();
        r->layout = std::move(layout);
        return r;
    }

    // Wrapped at `ancho`: a line ends after the last blank that keeps it within the width, so
    // words (and amounts such as "$ 106.484.110", which never get less than their own width in a
    // table) stay whole. Only a word wider than the whole width is broken where the width ends.
    std::shared_ptr<const Lineas> disponerAjustado(double ancho) const
    {
        const Medida &m = medida();
        auto r = std::make_shared<Lineas>();
        // Each line is given the width of the words chosen for it (and the ink allowance): nothing
        // more fits, and the blanks after them hang past its end as usual.
        auto layout = crear(QTextOption::WrapAnywhere);
        const int n = int(texto_.size());
        layout->beginLayout();
        for (int inicio = 0; inicio < n;) {
            const int fin = finDeLinea(inicio, ancho, m);
            QTextLine l = layout->createLine();
            if (!l.isValid())
                break;
            l.setLineWidth(m.anchoTramo(inicio, fin, *this) + kAjusteLinea);
            colocar(l, *r);
            inicio = std::max(inicio + 1, l.textStart() + l.textLength());
        }
        layout->endLayout();
        r->layout = std::move(layout);
        return r;
    }

    // Where the line that starts at `inicio` ends (past its explicit break, if any).
    int finDeLinea(int inicio, double ancho, const Medida &m) const
    {
        const int n = int(texto_.size());
        int limite = inicio;
        while (limite < n && texto_.at(limite) != QChar::LineSeparator)
            ++limite;
        if (m.anchoTramo(inicio, limite, *this) <= ancho)
            return limite < n ? limite + 1 : limite;
        int mejor = -1;
        for (int p = inicio + 1; p <= limite; ++p) {
            // Just after a run of blanks.
            if (!esBlanco(texto_.at(p - 1)) || (p < limite && esBlanco(texto_.at(p))))
                continue;
            if (m.anchoTramo(inicio, p, *this) > ancho)
                break;
            mejor = p;
        }
        if (mejor > inicio)
            return mejor;
        int fin = inicio + 1;
        while (fin < limite && m.anchoTramo(inicio, fin + 1, *this) <= ancho)
            ++fin;
        return fin;
    }

    // Places a laid-out line under the previous ones (the lines' heights follow the Helvetica
    // metrics, so every line of a size is as tall).
    void colocar(QTextLine &l, Lineas &r) const
    {
        const double tam = l.ascent() / ascensoQtPorPunto();
        const double asc = tam * kAscenso, desc = tam * kDescenso;
        const double ancho = anchoOcupado(l);
        l.setPosition(QPointF(0, r.alto + asc - l.ascent()));
        r.lineas.push_back({l, ancho});
        r.alto += asc + desc;
        r.mayor = std::max(r.mayor, ancho);
    }

    // Lines break only at these (a no-break space keeps its neighbours together).
    static bool esBlanco(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

    std::unique_ptr<QTextLayout> crear(QTextOption::WrapMode modo) const
    {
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
    QList<QTextLayout::FormatRange> formatos_;   // empty for a text in one style (tinta_)
    std::optional<QColor> tinta_;
    Alineacion alineacion_;
    bool ajustar_;
    bool sinCorte_;
    mutable std::optional<Medida> medida_;
};
}

motor::Impl motor::nuevoTexto(const QList<Tramo> &tramos, Alineacion alineacion, bool ajustar, bool sinCorte)
{
    return std::make_shared<NodoTexto>(tramos, alineacion, ajustar, sinCorte);
}

QStringList lineas(const Nodo &nodo, double ancho)
{
    const auto *t = dynamic_cast<const NodoTexto *>(nodo.impl());
    return t ? t->lineasA(ancho) : QStringList();
}
}
