#pragma once
// The inside of the layout engine (pdf/documento_pdf.h is its outside): the laid-out node, the
// blocks of the page flow, the node interface every kind of box implements, the shared measures,
// and one factory per kind of box. The builders and the pages use only this; each kind of box
// lives in its own file (texts, boxes and lines, tables).
#include "pdf/documento_pdf.h"

#include <QFont>
#include <QPointF>
#include <QSizeF>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QPaintDevice;

namespace pdf {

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
    double cola = 0;
    bool hueco = false;          // blank room: dropped at the top of a page
    bool salto = false;          // page break
    bool solapa = false;         // starts on the previous block's tail
    bool conSiguiente = false;   // keep on the page of the next block (table headers)
    std::shared_ptr<const std::vector<Bloque>> encabezado;   // repeated when a page starts here
    std::function<void(QPainter &, QPointF)> pintar;
};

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
    virtual bool esSalto() const { return false; }

protected:
    virtual double calcularMinimo() const = 0;
    virtual double calcularNatural() const = 0;

private:
    mutable std::optional<double> minimo_;
    mutable std::optional<double> natural_;
};

namespace motor {

// Texts are measured on a device of 72 dots per inch, so one device unit is one point. Painting
// scales the painter to the real device's resolution.
const QPaintDevice *dispositivo();
bool mismaFuente(const Estilo &a, const Estilo &b);
// The font of a style, built once per style and thread.
QFont fuente(const Estilo &e);

// Lines are spaced like the standard Helvetica metrics (ascent 0.931, descent 0.225 of the size);
// the installed font's own ascent is used only to tell the largest size on a line.
constexpr double kAscenso = 0.931;
constexpr double kDescenso = 0.225;
double ascensoQtPorPunto();

// A font file (OpenType or TrueType) as the documents load it: its Unicode character map rewritten
// as one direct table from its first to its last code point (format 10), and its family named
// `familia`. The PDF writer asks the glyph of every code point of the basic plane for each font it
// embeds, and a direct table answers each in one read where the usual segmented map searches.
// Glyphs, metrics, kerning, the characters mapped and the PostScript name (which names the font in
// a PDF) stay as they are. Empty when the file is not a font this understands.
QByteArray fuenteParaDocumentos(const QByteArray &archivo, const QString &familia);

constexpr double kInfinito = std::numeric_limits<double>::infinity();
constexpr double kHolgura = 1.0;

Dispuesto vacio();
// Fills rectangles in one colour, each as fillRect would, with the painter's state set once for
// all of them instead of saved and restored around each (what fillRect writes into a PDF). The
// painter is left as it was.
void rellenar(QPainter &p, const QRectF *rectangulos, int cuantos, const QColor &color);
// The nodes that are not null, in order.
QList<const NodoImpl *> presentes(const QList<Nodo> &nodos);

// ---- Width sharing (table columns and row children) ----

struct Pista {
    AnchoColumna::Tipo tipo;
    double valor;   // fixed width, or flex weight
    double minimo;
    double natural;
};

// Widths for the tracks: fixed ones first, then intrinsic and content-sized ones by their content,
// then flexible ones by weight.
QList<double> repartir(const QList<Pista> &pistas, double disponible);

// ---- One factory per kind of box ----
using Impl = std::shared_ptr<const NodoImpl>;
using Pintura = std::function<void(QPainter &, const QRectF &)>;
Impl nuevoTexto(const QList<Tramo> &tramos, Alineacion alineacion, bool ajustar, bool sinCorte = false);
Impl nuevoEspacio(double puntos);
Impl nuevoFlexible(double flex);
Impl nuevaRegla(double grosor, const QColor &color, double banda);
Impl nuevoLienzo(double alto, Pintura pintar);
Impl nuevoFijo(double ancho, double alto, Pintura pintar);
Impl nuevoSalto();
Impl nuevaColumna(const QList<Nodo> &hijos, const OpcionesColumna &opciones);
Impl nuevaFila(const QList<Nodo> &hijos, const OpcionesFila &opciones);
Impl nuevoExpandido(const Nodo &hijo, double flex);
Impl nuevaCaja(const Nodo &hijo, const OpcionesCaja &opciones);
Impl nuevaTabla(const QList<FilaTabla> &filas, const OpcionesTabla &opciones);
// The column widths of a table node at a width; empty for any other node.
QList<double> anchosTabla(const NodoImpl *nodo, double ancho);
}
}
