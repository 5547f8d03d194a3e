#pragma once
// Documents (receipts, kitchen tickets, quotations, payslips, reports) as a small tree of boxes,
// laid out in PDF points (1/72 in) and painted with QPainter: to QPdfWriter for the bytes and to a
// QPrinter for the print dialog (utils/export/impresion). Every text is drawn in the Helvetica
// family (Nimbus Sans, metric-compatible; Arial where it is missing).
//
//   using namespace pdf;
//   const Estilo gris{.tamano = 7, .color = QColor(58, 58, 58)};
//   Documento doc(QStringLiteral("Recibo 123"));
//   doc.agregar(FormatoPagina::rollo80(), columna({
//       logo_documento::logoDocumento(logo, mm(20), mm(45), {.margenInferior = 6}),
//       texto(QStringLiteral("MI NEGOCIO"), {.tamano = 13, .negrita = true}, Alineacion::centro),
//       fila({texto(QStringLiteral("Fecha"), gris), texto(fecha, {.tamano = 7, .negrita = true})},
//            {.principal = Principal::entre}),
//       regla(0.8, Qt::black, 8),
//       tabla({{{texto("DESCRIPCIÓN"), texto("VALOR", {}, Alineacion::derecha)}},
//              {{texto(nombre), texto(valor, {}, Alineacion::derecha)}}},
//             {.columnas = {AnchoColumna::flex(), AnchoColumna::intrinseco()}, .filasEncabezado = 1}),
//       codigoQr(url, mm(38)),
//   }, {.cruzado = Cruzado::centro}));
//   QByteArray bytes = doc.pdf();
//
// Layout rules, the way Flutter-like box layouts work:
// - A node is laid out at a width the parent gives. Columns, rules, canvases and tables take the
//   whole width; texts, rows' non-expanded children and boxes without a fixed width take what
//   their content needs, at most the width given. Columns stretch their children to their width
//   by default (Cruzado::estirar): a centred text then centres inside the full width.
// - A null node (`Nodo()`, and what logoDocumento gives without a logo) takes no room at all and
//   is skipped by every container, gaps included: write `cond ? texto(...) : Nodo()`.
// - Page flow: a document's content flows down its pages. Page breaks fall between the children
//   of the content column (and of stretched columns nested in it), between the rows of tables
//   placed there, and at saltoPagina(). Anything else (a row, a box, a centred column) is kept
//   whole on one page; a single block taller than a page is cut across pages so nothing is lost.
//   Gaps (espacio, column spacing) are dropped at the top of a page.
// - The 80 mm roll has no page height: each roll page is exactly as tall as its content.
#include <QColor>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

class QPainter;
class QRectF;

namespace pdf {

constexpr double kPuntosPorMm = 72.0 / 25.4;
// Millimetres to points: mm(80) == 226.77.
constexpr double mm(double milimetros) { return milimetros * kPuntosPorMm; }

// Sides of a box, in points.
struct Lados {
    double izquierda = 0;
    double arriba = 0;
    double derecha = 0;
    double abajo = 0;
    static Lados todos(double v) { return {v, v, v, v}; }
    static Lados simetricos(double horizontal, double vertical) { return {horizontal, vertical, horizontal, vertical}; }
    double horizontal() const { return izquierda + derecha; }
    double vertical() const { return arriba + abajo; }
};

// A text style. Sizes and letter spacing in points.
struct Estilo {
    double tamano = 9;
    bool negrita = false;
    bool cursiva = false;
    QColor color = QColor(Qt::black);
    double espaciado = 0;   // extra space after every character
};

// A piece of a text with its own style ("Ref: " in grey followed by the reference in black).
struct Tramo {
    QString texto;
    Estilo estilo;
};

enum class Alineacion { izquierda, centro, derecha };
// Cross-axis placement: in a column, left / centre / right of its width (estirar: the child takes
// the whole width); in a row, top / centre / bottom of its height (estirar counts as inicio).
enum class Cruzado { estirar, inicio, centro, fin };
// Main-axis placement of a row's children when they leave width over: entre pushes the first and
// last to the ends and spreads the free width evenly between children.
enum class Principal { inicio, centro, fin, entre };

class NodoImpl;
// A node of the layout tree: an immutable value, cheap to copy and to share between documents.
class Nodo {
public:
    Nodo() = default;
    explicit Nodo(std::shared_ptr<const NodoImpl> impl) : impl_(std::move(impl)) {}
    bool esNulo() const { return !impl_; }
    const NodoImpl *impl() const { return impl_.get(); }

private:
    std::shared_ptr<const NodoImpl> impl_;
};

// ---- Leaves ----------------------------------------------------------------------------------
// A paragraph. With `ajustar` it wraps at the blanks between words (only a word longer than the
// whole width breaks elsewhere, where the width ends); without it, it stays on one line cut at the
// box's edge. "\n" starts a new line.
Nodo texto(const QString &texto, const Estilo &estilo = {}, Alineacion alineacion = Alineacion::izquierda,
           bool ajustar = true);
Nodo texto(const QList<Tramo> &tramos, Alineacion alineacion = Alineacion::izquierda, bool ajustar = true);
// One line that is never wrapped nor cut: its minimum width is all of it, so a table column or a
// row gives it its whole width (amounts, codes, dates).
Nodo textoSinCorte(const QString &texto, const Estilo &estilo = {}, Alineacion alineacion = Alineacion::izquierda);
// Empty room along the parent's axis: height in a column or the page flow, width in a row.
Nodo espacio(double puntos);
// In a row: empty room that takes a share of the width left over (like an expanded child).
Nodo flexible(double flex = 1);
// A horizontal line `grosor` thick across the whole width, centred in a band `banda` high
// (the band is at least the line). Rules and canvases have no width of their own: in a row,
// wrap them in expandido().
Nodo regla(double grosor, const QColor &color = QColor(Qt::black), double banda = 0);
// Free drawing: a strip `alto` high across the whole width; `pintar` gets the strip's rectangle
// in points (dotted dividers, marks).
Nodo lienzo(double alto, std::function<void(QPainter &, const QRectF &)> pintar);
// A dotted divider: a strip 1 pt high across the whole width with dashes 1.4 pt wide, one every
// 3 pt or so (at most 200), spread evenly.
Nodo divisorPunteado(const QColor &color);
// A raster image drawn in a box of ancho × alto, centred and scaled to fit whole ("contain").
// A box wider than the width given shrinks, proportions kept. A null image draws nothing.
Nodo imagen(const QImage &imagen, double ancho, double alto);
// Image bytes (PNG or JPEG) decoded as they are meant to be seen (stored orientation applied);
// a null image when they are not an image.
QImage decodificarImagen(const QByteArray &bytes);
// A QR symbol (error correction level M) of the UTF-8 bytes of `texto`, black on white, filling a
// square of `lado`; nothing is drawn when the text cannot be encoded.
Nodo codigoQr(const QString &texto, double lado);
// In the page flow: the next block starts on a new page. Elsewhere it takes no room.
Nodo saltoPagina();

// ---- Containers ------------------------------------------------------------------------------
struct OpcionesColumna {
    Cruzado cruzado = Cruzado::estirar;
    double espacio = 0;   // between consecutive children
};
Nodo columna(const QList<Nodo> &hijos, const OpcionesColumna &opciones = {});

struct OpcionesFila {
    Principal principal = Principal::inicio;
    Cruzado cruzado = Cruzado::inicio;
    double espacio = 0;   // between consecutive children
};
// Children side by side. Non-expanded children get the width their content needs (shrinking
// towards their longest word when that does not fit); expanded ones share what is left by flex.
Nodo fila(const QList<Nodo> &hijos, const OpcionesFila &opciones = {});
// In a row: the child takes `flex` shares of the width left over. Elsewhere: the child as is.
Nodo expandido(const Nodo &hijo, double flex = 1);

struct OpcionesCaja {
    Lados relleno;                  // inside the border
    Lados margen;                   // outside the border (blank)
    Lados borde;                    // border widths; drawn in colorBorde
    QColor colorBorde = QColor(Qt::black);
    QColor fondo;                   // background inside the border; invalid: none
    double radio = 0;               // rounded corners (the border is drawn only when all four sides are equal)
    std::optional<double> ancho;    // fixed outer width (border box, margin excluded); at most the width given
    double altoMinimo = 0;          // the border box is at least this high; the child stays at the top
    std::optional<Alineacion> alinear; // take the whole width given and place the child at its own width
};
Nodo caja(const Nodo &hijo, const OpcionesCaja &opciones);

// ---- Tables ----------------------------------------------------------------------------------
// Column widths, cell padding included: fijo in points; flex a share of what is left over, exactly
// by weight (tables with the same weights line up); intrinseco the width of its widest cell
// unwrapped, shrinking towards its longest word when that would leave the flex columns less than
// their longest words (or the table would not fit).
struct AnchoColumna {
    enum class Tipo { fijo, flex, intrinseco, contenido };
    Tipo tipo = Tipo::flex;
    double valor = 1;
    static AnchoColumna fijo(double puntos) { return {Tipo::fijo, puntos}; }
    static AnchoColumna flex(double peso = 1) { return {Tipo::flex, peso}; }
    static AnchoColumna intrinseco() { return {Tipo::intrinseco, 0}; }
    // Sized by its content, like intrinseco, and with no flex column in the table it also takes a
    // share of the width left over in proportion to its content: the table fills its width.
    static AnchoColumna contenido() { return {Tipo::contenido, 0}; }
};

struct FilaTabla {
    QList<Nodo> celdas;               // one per column; missing ones are empty
    QColor fondo;                     // row background; invalid: none
    double lineaSuperior = 0;         // a line along the row's top edge (over the grid line)
    QColor colorLineaSuperior = QColor(Qt::black);
};

struct OpcionesTabla {
    QList<AnchoColumna> columnas;     // one per column (empty: equal flex columns, as many as the widest row)
    Lados rellenoCelda = Lados::simetricos(4, 3);
    double lineas = 0;                // outer border and every inner line; 0: none
    QColor colorLineas = QColor(Qt::black);
    Cruzado alineacionVertical = Cruzado::inicio;   // cells in a taller row: top / centre / bottom
    int filasEncabezado = 0;          // the first rows are the header
    bool repetirEncabezado = true;    // the header starts every page the table continues on
};
// Cells are laid out at their column's width (minus padding) and stretched to it, so a text's own
// alignment places it in the cell. The table takes the whole width when a column is flex.
Nodo tabla(const QList<FilaTabla> &filas, const OpcionesTabla &opciones);

// ---- Measures --------------------------------------------------------------------------------
// The size a node takes when given at most `anchoMax` points of width.
QSizeF medir(const Nodo &nodo, double anchoMax);
// The cell widths (padding included, grid lines excluded) of a table laid out `ancho` wide;
// empty for a node that is not a table.
QList<double> anchosColumnas(const Nodo &tabla, double ancho);
// The text of each line a text node is laid out in at a width (blanks at line ends left out);
// nothing for other nodes.
QStringList lineas(const Nodo &texto, double ancho);

// ---- Pages and documents ---------------------------------------------------------------------
struct FormatoPagina {
    double ancho = 0;
    double alto = 0;                  // infinity: a continuous roll (the page takes its content's height)
    QMarginsF margenes;               // left, top, right, bottom, in points
    static constexpr double kRolloContinuo = std::numeric_limits<double>::infinity();

    bool altoFinito() const { return alto < kRolloContinuo; }
    double anchoContenido() const { return ancho - margenes.left() - margenes.right(); }
    // A4 portrait, 595.28 × 841.89, with 2 cm margins unless others are given.
    static FormatoPagina a4();
    static FormatoPagina a4(const QMarginsF &margenes);
    // The 80 mm receipt roll: 226.77 wide, unbounded, 6 mm (17.01) margins on every side.
    static FormatoPagina rollo80();
    bool operator==(const FormatoPagina &) const = default;
};

// A PDF document: sections of content, each flowing over pages of its own format. Laid out once,
// on the first question about its pages; a copy shares the layout.
class Documento {
public:
    explicit Documento(const QString &titulo = {});

    // Adds a section: `contenido` flows over as many pages of `formato` as it needs (one page on
    // a roll, as tall as the content).
    void agregar(const FormatoPagina &formato, const Nodo &contenido);

    struct Pagina {
        FormatoPagina formato;   // as declared (a roll's height stays unbounded)
        QSizeF tamano;           // as laid out (a roll page has its content's height)
    };
    QList<Pagina> paginas() const;
    QString titulo() const;

    // Paints page `indice` with its top-left corner at the painter's origin, in points.
    void pintarPagina(QPainter &painter, int indice) const;
    // The document as PDF bytes (a document without sections gives one blank A4 page).
    // Throws ErrorExportacion when the PDF writer cannot start.
    QByteArray pdf() const;

private:
    struct Datos;
    std::shared_ptr<Datos> d_;
};

// The family name drawn for "Helvetica": the documents' copy of Nimbus Sans ("Nimbus Sans
// Documentos", the same fonts with a character map the PDF writer reads fast), made at first use;
// Nimbus Sans itself where the copy cannot be made, Arial/Helvetica by substitution where it is
// not installed.
QString familiaHelvetica();

}
