/*
 * Builds a PDF page layout from a tree of nodes: gaps, flexible fillers, rules, canvases, fixed
 * images, breaks, columns, rows, expanded children and decorated boxes. Each node reports a
 * minimum and a natural width. Given a width range, disponer returns a size and a painting closure
 * that already holds every child's offset, so painting is a separate pass once layout is done.
 * Columns can also split themselves into flow blocks through fluir, which lets a vertical flow be
 * cut between blocks. Rows share their width among tracks through repartir, and boxes add margin,
 * border, padding and a painted decoration around one child.
 */
#include "pdf/motor_pdf.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace pdf {

// Zero size with a painter that draws nothing; boxes use it for a null child so the rest of their
// layout needs no special case.
Dispuesto motor::vacio()
{
    return {QSizeF(0, 0), [](QPainter &, QPointF) {}};
}

// The painter's pen, brush and transform come back with restore; with cuantos zero or less the
// painter is not touched at all.
void motor::rellenar(QPainter &p, const QRectF *rectangulos, int cuantos, const QColor &color)
{
    if (cuantos <= 0)
        return;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Under a scale and a shift (how pages are painted) each rectangle is given in device units
    // with no transform set: a PDF then gets "x y w h re f" for it, without the transform saved,
    // set and restored around every one. Each stays a fill of its own, which viewers align to
    // their pixels as they did.
    const QTransform t = p.worldTransform();
    // Transform types up to TxScale (identity, translate, scale) map rectangles onto rectangles,
    // so mapRect is exact; with a rotation or shear the transform stays and the rectangles are
    // painted as given.
    const bool directo = t.type() <= QTransform::TxScale;
    if (directo)
        p.setWorldTransform(QTransform());
    for (int i = 0; i < cuantos; ++i)
        p.drawRect(directo ? t.mapRect(rectangulos[i]) : rectangulos[i]);
    p.restore();
}

// Null nodes are dropped here, so layout loops count, space and index only real children; the
// pointers belong to the Nodo values in the list and stay valid only while that list lives.
QList<const NodoImpl *> motor::presentes(const QList<Nodo> &nodos)
{
    QList<const NodoImpl *> r;
    for (const Nodo &n : nodos)
        if (!n.esNulo())
            r.append(n.impl());
    return r;
}

// Returns one width per track, in track order. Fixed tracks are served first, clamped at 0, and
// resto can go negative before being floored at 0. Example: 300 available, a fixed 50, an
// intrinsic track with minimum 40 and natural 120, and a flex track with minimum 30 give resto 250
// and paraIntr 220; the intrinsic track gets its 120 and the flex track the remaining 130.
QList<double> motor::repartir(const QList<Pista> &pistas, double disponible)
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
        else if (p.tipo == T::intrinseco || p.tipo == T::contenido) {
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
        if (p.tipo != T::intrinseco && p.tipo != T::contenido)
            continue;
        // Example for the narrower cases, with minimum 40 and natural 120: paraIntr 80 gives 40 +
        // 80 × (80 − 40) / (120 − 40) = 80; paraIntr 20, below the minimum, scales the minimum
        // down to 40 × 20 / 40 = 20.
        if (natIntr <= paraIntr)
            w[i] = p.natural;
        else if (minIntr <= paraIntr && natIntr > minIntr)
            w[i] = p.minimo + (p.natural - p.minimo) * (paraIntr - minIntr) / (natIntr - minIntr);
        else
            w[i] = minIntr > 0 ? p.minimo * paraIntr / minIntr : 0;
        usadoIntr += w[i];
    }
    // Flex minimums only hold room back from the intrinsic tracks; the flex tracks themselves are
    // not raised to their minimum below.
    const double restoFlex = std::max(0.0, resto - usadoIntr);

    // Flex columns share the rest exactly by weight, so separate tables with the same weights
    // line up.
    double peso = 0;
    for (const Pista &p : pistas)
        if (p.tipo == T::flex)
            peso += std::max(0.0, p.valor);
    // Negative weights count as 0; when all weights are 0 the flex tracks get width 0.
    for (int i = 0; i < n; ++i)
        if (pistas[i].tipo == T::flex)
            w[i] = peso > 0 ? restoFlex * std::max(0.0, pistas[i].valor) / peso : 0;
    // With no flex column to take it, what is left goes to the content-sized columns, each in
    // proportion to its content.
    if (peso <= 0 && restoFlex > 0) {
        double natCont = 0;
        for (const Pista &p : pistas)
            if (p.tipo == T::contenido)
                natCont += p.natural;
        for (int i = 0; i < n; ++i)
            if (pistas[i].tipo == T::contenido && natCont > 0)
                w[i] += restoFlex * pistas[i].natural / natCont;
    }
    return w;
}

namespace {
using namespace motor;

// ---- Gaps, rules, canvases, images, QR, breaks ----

class NodoEspacio : public NodoImpl {
public:
    // A fixed gap along the parent's axis: espacioEje returning v_ (never negative) makes a column
    // add it to its height and a row treat it as a fixed track of that width.
    explicit NodoEspacio(double v) : v_(std::max(0.0, v)) {}
    // Laid out alone it is min wide and v_ tall and paints nothing.
    Dispuesto disponer(double min, double) const override { return {QSizeF(min, v_), [](QPainter &, QPointF) {}}; }
    void fluir(double, std::vector<Bloque> &flujo) const override
    {
        Bloque b;
        b.alto = v_;
        // hueco marks the block as empty space in the flow.
        b.hueco = true;
        b.pintar = [](QPainter &, QPointF) {};
        flujo.push_back(std::move(b));
    }
    double espacioEje() const override { return v_; }

protected:
    // A width of 0 keeps the gap from widening a column; rows count it through espacioEje instead.
    double calcularMinimo() const override { return 0; }
    double calcularNatural() const override { return 0; }

private:
    double v_;
};

class NodoFlexible : public NodoImpl {
public:
    // A weight with no content: in a row it becomes a flex track that takes its share of the
    // leftover width.
    explicit NodoFlexible(double flex) : flex_(std::max(0.0, flex)) {}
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
    // banda is raised to at least grosor so the line always fits its band; a negative grosor
    // becomes 0.
    NodoRegla(double grosor, QColor color, double banda)
        : grosor_(std::max(0.0, grosor)), color_(std::move(color)), banda_(std::max(banda, grosor_)) {}
    Dispuesto disponer(double, double max) const override
    {
        const double g = grosor_, b = banda_;
        const QColor c = color_;
        // Takes the full width offered, with the line centered vertically in the band: grosor 1
        // and banda 5 put it 2 below the top. A zero thickness paints nothing but still takes the
        // band's height.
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
    // Fixed height and the full width offered; the callback draws into exactly that rectangle.
    NodoLienzo(double alto, std::function<void(QPainter &, const QRectF &)> f) : alto_(std::max(0.0, alto)), f_(std::move(f)) {}
    Dispuesto disponer(double, double max) const override
    {
        const double h = alto_;
        auto f = f_;
        return {QSizeF(max, h), [f, h, max](QPainter &p, QPointF o) {
                    if (!f)
                        return;
                    // save and restore keep whatever the callback changes on the painter from
                    // reaching the nodes painted after it.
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
        // Example: a 200 × 100 box offered 150 gets k 0.75 and becomes 150 × 75. When it fits, k
        // is 1 and the box is never enlarged; a negative max gives size 0.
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
    // The unscaled width is both the minimum and the natural width, so a row gives it that much
    // when there is room.
    double calcularMinimo() const override { return ancho_; }
    double calcularNatural() const override { return ancho_; }

private:
    double ancho_, alto_;
    std::function<void(QPainter &, const QRectF &)> f_;
};

class NodoSalto : public NodoImpl {
public:
    // A forced break: zero height when laid out in one piece, while in a flow it pushes a block
    // marked salto.
    Dispuesto disponer(double min, double) const override { return {QSizeF(min, 0), [](QPainter &, QPointF) {}}; }
    void fluir(double, std::vector<Bloque> &flujo) const override
    {
        Bloque b;
        b.salto = true;
        b.pintar = [](QPainter &, QPointF) {};
        flujo.push_back(std::move(b));
    }
    // A column sends children for which this is true to fluir even when it does not stretch, so
    // the break mark reaches the flow instead of becoming a zero-height block.
    bool esSalto() const override { return true; }

protected:
    double calcularMinimo() const override { return 0; }
    double calcularNatural() const override { return 0; }
};

// ---- Column ----

class NodoColumna : public NodoImpl {
public:
    // Stacks children top to bottom with op_.espacio between neighbours and places each one across
    // by op_.cruzado.
    NodoColumna(const QList<Nodo> &hijos, OpcionesColumna op) : hijos_(hijos), op_(op) {}

    Dispuesto disponer(double min, double max) const override
    {
        // With estirar every child is laid out at exactly max and the column is max wide;
        // otherwise children get the range [0, max] and the column is as wide as its widest child.
        const bool estirar = op_.cruzado == Cruzado::estirar;
        struct Pieza {
            Dispuesto d;
            double y;
        };
        std::vector<Pieza> piezas;
        double y = 0, ancho = estirar ? max : 0;
        bool primero = true;
        for (const NodoImpl *h : presentes(hijos_)) {
            // The gap comes before every child but the first, spacers included, so a spacer adds
            // espacio plus its own amount.
            if (!primero)
                y += op_.espacio;
            primero = false;
            // Spacers make no piece; they only move y.
            if (h->espacioEje() >= 0) {
                y += h->espacioEje();
                continue;
            }
            Dispuesto d = h->disponer(estirar ? max : 0, max);
            ancho = std::max(ancho, d.tam.width());
            piezas.push_back({std::move(d), y});
            y += piezas.back().d.tam.height();
        }
        // max(min, max) keeps the clamp range valid when max is below min, and the width is never
        // less than min.
        ancho = std::clamp(ancho, min, std::max(min, max));
        const Cruzado cr = op_.cruzado;
        std::vector<std::pair<Dispuesto, QPointF>> colocados;
        for (Pieza &p : piezas) {
            double x = 0;
            if (cr == Cruzado::centro)
                x = (ancho - p.d.tam.width()) / 2;
            else if (cr == Cruzado::fin)
                x = ancho - p.d.tam.width();
            colocados.emplace_back(std::move(p.d), QPointF(x, p.y));
        }
        // Shared so that copying the closure, as parents do when they capture a Dispuesto, does
        // not copy every placed child.
        auto c = std::make_shared<decltype(colocados)>(std::move(colocados));
        return {QSizeF(ancho, y), [c](QPainter &p, QPointF o) {
                    for (const auto &[d, pos] : *c)
                        d.pintar(p, o + pos);
                }};
    }

    // Turns the column into flow blocks so it can be cut between them. Stretched children, breaks
    // and spacers flow on their own and may split further. Any other child is laid out once in [0,
    // ancho] and becomes one block that is never split, shifted across by the alignment.
    void fluir(double ancho, std::vector<Bloque> &flujo) const override
    {
        bool primero = true;
        for (const NodoImpl *h : presentes(hijos_)) {
            // With zero spacing no empty gap blocks are pushed.
            if (!primero && op_.espacio > 0) {
                Bloque b;
                b.alto = op_.espacio;
                b.hueco = true;
                b.pintar = [](QPainter &, QPointF) {};
                flujo.push_back(std::move(b));
            }
            primero = false;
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
    // The column is as wide as its widest child, so both measurements are maxima over the
    // children, spacers left out.
    double calcularMinimo() const override
    {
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
    // Gives a child a flex weight so a row lays it out at exactly its share of the leftover width;
    // everything else is passed on to the child.
    NodoExpandido(Nodo hijo, double flex) : hijo_(std::move(hijo)), flex_(std::max(0.0, flex)) {}
    Dispuesto disponer(double min, double max) const override
    {
        // A null child is min wide and 0 tall.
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

    Dispuesto disponer(double, double max) const override
    {
        const QList<const NodoImpl *> hs = presentes(hijos_);
        const int n = int(hs.size());
        // An empty row takes the whole width and no height.
        if (n == 0)
            return {QSizeF(max, 0), [](QPainter &, QPointF) {}};
        QList<Pista> pistas;
        // Spacers become fixed tracks of their espacioEje, children with a positive flex become
        // flex tracks, and all others become intrinsic tracks sized between their minimum and
        // natural widths.
        for (const NodoImpl *h : hs) {
            if (h->espacioEje() >= 0)
                pistas.append({AnchoColumna::Tipo::fijo, h->espacioEje(), 0, 0});
            else if (h->flex() > 0)
                pistas.append({AnchoColumna::Tipo::flex, h->flex(), h->anchoMinimo(), h->anchoNatural()});
            else
                pistas.append({AnchoColumna::Tipo::intrinseco, 0, h->anchoMinimo(), h->anchoNatural()});
        }
        // Gaps come off max before repartir, so the tracks share only what is left.
        const double huecos = op_.espacio * (n - 1);
        const QList<double> anchos = repartir(pistas, std::max(0.0, max - huecos));
        std::vector<Dispuesto> ds;
        double usado = huecos, alto = 0;
        for (int i = 0; i < n; ++i) {
            const NodoImpl *h = hs[i];
            // Flex children are forced to exactly their track width; intrinsic ones may come back
            // narrower, which leaves room for the alignment below.
            Dispuesto d = h->espacioEje() >= 0 ? Dispuesto{QSizeF(anchos[i], 0), [](QPainter &, QPointF) {}}
                : h->flex() > 0                 ? h->disponer(anchos[i], anchos[i])
                                                : h->disponer(0, anchos[i]);
            usado += d.tam.width();
            alto = std::max(alto, d.tam.height());
            ds.push_back(std::move(d));
        }
        // Example: max 300, espacio 10 and children 50, 60 and 70 wide give usado 200 and libre
        // 100; centro starts at x 50, while entre makes each gap 10 + 100 / 2 = 60.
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
        // The row always reports the full max width, however much its children use.
        return {QSizeF(max, alto), [c](QPainter &p, QPointF o) {
                    for (const auto &[d, pos] : *c)
                        d.pintar(p, o + pos);
                }};
    }

protected:
    // Both measurements add up the children plus the gaps between them, with spacers counting
    // their fixed amount.
    double calcularMinimo() const override
    {
        const auto hs = presentes(hijos_);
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
    // Paints the background first, then the border. A rounded stroked border is drawn only when
    // all four sides are equal; otherwise the sides are filled as straight bands even when radio
    // is set.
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
        // With equal sides of zero width, a rounded box has no border.
        if (b.arriba <= 0)
            return;
        const double g = b.arriba;
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        QPen pen(op.colorBorde, g);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        // The pen is centered on its path, so the path is inset by half the width to keep the
        // stroke inside r, and the radius shrinks by the same half so the outer edge keeps radio.
        // Width 2 and radio 6 give a path inset by 1 with radius 5.
        const double radio = std::max(0.0, op.radio - g / 2);
        p.drawRoundedRect(r.adjusted(g / 2, g / 2, -g / 2, -g / 2), radio, radio);
        p.restore();
        return;
    }
    // Top and bottom bands span the full width and the sides the full height, so each corner is
    // filled twice in the same color; all bands go to rellenar in one call.
    QRectF lados[4];
    int n = 0;
    if (b.arriba > 0)
        lados[n++] = QRectF(r.left(), r.top(), r.width(), b.arriba);
    if (b.abajo > 0)
        lados[n++] = QRectF(r.left(), r.bottom() - b.abajo, r.width(), b.abajo);
    if (b.izquierda > 0)
        lados[n++] = QRectF(r.left(), r.top(), b.izquierda, r.height());
    if (b.derecha > 0)
        lados[n++] = QRectF(r.right() - b.derecha, r.top(), b.derecha, r.height());
    motor::rellenar(p, lados, n, op.colorBorde);
}

class NodoCaja : public NodoImpl {
public:
    // Puts a margin outside, then a border and padding (relleno) around one child, with an
    // optional fixed width, horizontal alignment and minimum height.
    NodoCaja(Nodo hijo, OpcionesCaja op) : hijo_(std::move(hijo)), op_(std::move(op)) {}

    Dispuesto disponer(double min, double max) const override
    {
        const Lados &m = op_.margen;
        // Example: max 200, margins of 10 a side, a border of 1 and padding of 4 a side give
        // exteriorMax 180, decoH 10 and interiorMax 170.
        const double decoH = op_.borde.horizontal() + op_.relleno.horizontal();
        const double decoV = op_.borde.vertical() + op_.relleno.vertical();
        const double exteriorMax = std::max(0.0, max - m.horizontal());
        const double exteriorMin = std::clamp(min - m.horizontal(), 0.0, exteriorMax);
        double interiorMin, interiorMax;
        // A fixed width, clamped to the room, fixes the child's width too. With alinear the child
        // may be narrower and sits inside a box that takes all the room. Otherwise the box follows
        // the child, but is never narrower than the outer min.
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
        // altoMinimo is a floor on the border box, margins not included.
        const double altoBorde = std::max(op_.altoMinimo, hijo.tam.height() + decoV);
        double xHijo = op_.borde.izquierda + op_.relleno.izquierda;
        // libre is the room left beside the child; only alinear uses it to move the child.
        const double libre = anchoBorde - decoH - hijo.tam.width();
        if (op_.alinear && libre > 0) {
            if (*op_.alinear == Alineacion::centro)
                xHijo += libre / 2;
            else if (*op_.alinear == Alineacion::derecha)
                xHijo += libre;
        }
        const QPointF posHijo(m.izquierda + xHijo, m.arriba + op_.borde.arriba + op_.relleno.arriba);
        const QRectF rectBorde(m.izquierda, m.arriba, anchoBorde, altoBorde);
        // The options are copied into the closure, so painting does not need the node.
        const OpcionesCaja op = op_;
        return {QSizeF(anchoBorde + m.horizontal(), altoBorde + m.vertical()),
                [hijo, posHijo, rectBorde, op](QPainter &p, QPointF o) {
                    // Decoration goes first so the child draws over the background.
                    pintarDecoracion(p, rectBorde.translated(o), op);
                    hijo.pintar(p, o + posHijo);
                }};
    }

protected:
    // With a fixed width the child is ignored: border and padding lie inside ancho, and only the
    // margins are added.
    double calcularMinimo() const override
    {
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
    // All the horizontal space the box adds around its child.
    double decoracion() const { return op_.margen.horizontal() + op_.borde.horizontal() + op_.relleno.horizontal(); }

    Nodo hijo_;
    OpcionesCaja op_;
};
}

// Each factory returns a new node of its kind, held through a shared pointer.
motor::Impl motor::nuevoEspacio(double puntos) { return std::make_shared<NodoEspacio>(puntos); }
motor::Impl motor::nuevoFlexible(double flex) { return std::make_shared<NodoFlexible>(flex); }
motor::Impl motor::nuevaRegla(double grosor, const QColor &color, double banda) { return std::make_shared<NodoRegla>(grosor, color, banda); }
motor::Impl motor::nuevoLienzo(double alto, Pintura pintar) { return std::make_shared<NodoLienzo>(alto, std::move(pintar)); }
motor::Impl motor::nuevoFijo(double ancho, double alto, Pintura pintar) { return std::make_shared<NodoFijo>(ancho, alto, std::move(pintar)); }
motor::Impl motor::nuevoSalto() { return std::make_shared<NodoSalto>(); }
motor::Impl motor::nuevaColumna(const QList<Nodo> &hijos, const OpcionesColumna &opciones) { return std::make_shared<NodoColumna>(hijos, opciones); }
motor::Impl motor::nuevaFila(const QList<Nodo> &hijos, const OpcionesFila &opciones) { return std::make_shared<NodoFila>(hijos, opciones); }
motor::Impl motor::nuevoExpandido(const Nodo &hijo, double flex) { return std::make_shared<NodoExpandido>(hijo, flex); }
motor::Impl motor::nuevaCaja(const Nodo &hijo, const OpcionesCaja &opciones) { return std::make_shared<NodoCaja>(hijo, opciones); }
}
