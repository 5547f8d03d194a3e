/*
 * Lays out a table as one node: column widths come from repartir, fed with each column's widest
 * cell minimum and natural widths, and each row becomes one block that paints its background, its
 * cells and its grid lines. disponer stacks those blocks into a single laid-out box, while fluir
 * hands them to the page flow, with header rows kept on the page of the next row and repeated
 * above body rows that start a page. Each row's bottom grid line is its tail, which the next row's
 * top line paints over.
 */
#include "pdf/motor_pdf.h"

#include <QPainter>

#include <algorithm>

namespace pdf {

namespace {
using namespace motor;

class NodoTabla : public NodoImpl {
public:
    // With no columns given, there is one flex column per cell of the longest row: rows of 2 and 3
    // cells give 3 flex columns. The header count is clamped to the number of rows, so fluir never
    // slices past the blocks.
    NodoTabla(const QList<FilaTabla> &filas, OpcionesTabla op) : filas_(filas), op_(std::move(op))
    {
        if (op_.columnas.isEmpty()) {
            qsizetype n = 0;
            for (const FilaTabla &f : filas_)
                n = std::max(n, f.celdas.size());
            op_.columnas = QList<AnchoColumna>(n, AnchoColumna::flex());
        }
        op_.filasEncabezado = std::clamp(op_.filasEncabezado, 0, int(filas_.size()));
    }

    QList<double> anchos(double ancho) const
    {
        const int n = int(op_.columnas.size());
        const double pad = op_.rellenoCelda.horizontal();
        // The cells' own widths only shape intrinsic columns (flex ones share by weight alone).
        const bool conIntrinsecas = std::any_of(op_.columnas.cbegin(), op_.columnas.cend(),
                                                [](const AnchoColumna &a) {
                                                    return a.tipo == AnchoColumna::Tipo::intrinseco || a.tipo == AnchoColumna::Tipo::contenido;
                                                });
        QList<Pista> pistas;
        for (int c = 0; c < n; ++c) {
            const AnchoColumna &a = op_.columnas[c];
            double mn = 0, nat = 0;
            // Fixed columns, and every column of a table with only flex ones, keep a minimum and
            // natural of 0, so no cell is measured for them.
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
        // A width narrower than the grid lines shares 0 rather than a negative width.
        return repartir(pistas, std::max(0.0, ancho - op_.lineas * (n + 1)));
    }

    // min is ignored: the table always lays out at max. Each row's alto leaves out its bottom
    // line, so the last row's tail is added to the height.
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

    // Header rows are marked to stay with the next block. Body rows carry the shared header
    // blocks, which are null when headers are not repeated. Every row after the first is marked as
    // overlapping, so its top line lands on the previous row's tail.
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
        // xs holds the left edge of each cell past the lines before it. With g 1 and widths 100
        // and 50, xs is 1 and 102, and the width is 3 + 150 = 153.
        const QList<double> w = anchos(max);
        const int n = int(w.size());
        const double g = op_.lineas;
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
                // A cell's content width is its column minus the horizontal padding, never below
                // 0. A missing or null cell becomes an empty box of zero height.
                const double wc = std::max(0.0, w[c] - pad.horizontal());
                Dispuesto d = (c < f.celdas.size() && !f.celdas[c].esNulo()) ? f.celdas[c].impl()->disponer(wc, wc)
                                                                              : Dispuesto{QSizeF(wc, 0), [](QPainter &, QPointF) {}};
                altoContenido = std::max(altoContenido, d.tam.height());
                celdas.push_back(std::move(d));
            }
            // The row is as tall as its tallest cell plus the vertical padding. Shorter cells move
            // down by the alignment: content 30 tall, a cell 20 tall and centro add 5.
            const double h = altoContenido + pad.vertical();
            std::vector<std::pair<Dispuesto, QPointF>> colocadas;
            for (int c = 0; c < n; ++c) {
                double y = g + pad.arriba;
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
            // Every value the painter needs is captured by copy, so the block does not depend on
            // this node after it is built.
            const QList<double> xsCopia = xs;
            Bloque b;
            // alto covers the top line and the row. The bottom line, drawn at g + h, is the tail.
            b.alto = g + h;
            b.cola = g;
            b.pintar = [cel, fondo, colorLineas, colorSup, sup, g, h, ancho, xsCopia](QPainter &p, QPointF o) {
                if (fondo.isValid() && fondo.alpha() > 0)
                    p.fillRect(QRectF(o.x() + g, o.y() + g, ancho - 2 * g, h), fondo);
                for (const auto &[d, pos] : *cel)
                    d.pintar(p, o + pos);
                // With no grid lines and no top line, only the background and the cells are
                // painted.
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
                    p.drawRect(QRectF(o.x(), o.y(), g, 2 * g + h));
                    // Each cell edge past the first has a line just left of it. The first column's
                    // edge is covered by the outer left line.
                    for (double x : xsCopia)
                        if (x > g)
                            p.drawRect(QRectF(o.x() + x - g, o.y(), g, 2 * g + h));
                    p.drawRect(QRectF(o.x() + ancho - g, o.y(), g, 2 * g + h));
                }
                if (sup > 0) {
                    p.setBrush(colorSup);
                    // The row's top line is centred on the middle of the top grid line, or drawn
                    // from the row's top when there are no grid lines.
                    p.drawRect(QRectF(o.x(), o.y() + g / 2 - (g > 0 ? sup / 2 : 0), ancho, sup));
                }
                // The painter's pen and brush are put back, so the blocks painted after this one
                // are unaffected.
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
}

motor::Impl motor::nuevaTabla(const QList<FilaTabla> &filas, const OpcionesTabla &opciones)
{
    return std::make_shared<NodoTabla>(filas, opciones);
}

QList<double> motor::anchosTabla(const NodoImpl *nodo, double ancho)
{
    // Any node that is not a table, null included, yields an empty list.
    const auto *tabla = dynamic_cast<const NodoTabla *>(nodo);
    return tabla ? tabla->anchos(ancho) : QList<double>();
}
}
