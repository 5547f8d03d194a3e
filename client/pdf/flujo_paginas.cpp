/*
 * Lays a section's content out as blocks, places them down pages of fixed height (or on one roll
 * page), hands each finished page to a callback as a painting closure, and writes such pages into
 * a PDF. FlujoPaginas::Datos holds the pending blocks and the pieces of the open page. agregar and
 * continuarTabla lay a node out at the content width, queue its blocks and place every block that
 * need not wait; cerrar packs the pieces into a closure and resets the page. EscritorPdf starts
 * its painter on the first page it gets and opens a new PDF page for each later one; its terminar
 * must come last to close the file.
 */
#include "pdf/flujo_pdf.h"

#include "pdf/motor_pdf.h"

#include "utils/export/error_exportacion.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <deque>
#include <vector>

namespace pdf {

namespace {
// A block placed on a page: drawn at `y` of the content area; a block cut across pages is drawn
// shifted up by `desde` and clipped to `visible` points.
struct Colocacion {
    std::shared_ptr<const Bloque> bloque;
    double y = 0;
    double desde = 0;
    double visible = -1;   // negative: not clipped
};

QPageLayout disposicionPagina(const QSizeF &tam)
{
    // QPageSize keeps sizes upright; a page wider than tall is an upright size turned.
    const bool apaisada = tam.width() > tam.height();
    // For example, an 842 × 595 page is given as a 595 × 842 size turned Landscape. The margins
    // are zero because the painted pieces already carry the format's margins.
    const QSizeF vertical = apaisada ? tam.transposed() : tam;
    return QPageLayout(QPageSize(vertical, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       apaisada ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}
}

// ---- The page flow -------------------------------------------------------------------------------

struct FlujoPaginas::Datos {
    FormatoPagina f;
    Salida salida;
    double ancho = 0;
    bool continuo = false;
    // Content height of a page. On a roll it is motor::kInfinito, so no block overflows and a roll
    // page ends only at saltoPagina or terminar.
    double H = 0;
    // Blocks not placed yet: a header kept with the rows after it waits for them.
    std::deque<Bloque> pendientes;
    std::vector<Colocacion> piezas;
    // y is where the last placed block ends. colaPrevia is that block's trailing room (cola),
    // added before the next block unless the next one overlaps it (solapa), and counted in a roll
    // page's height.
    double y = 0, colaPrevia = 0;
    bool vacia = true;
    int entregadas = 0;

    void cerrar()
    {
        // A roll page is as tall as its content plus the last trailing room and both margins,
        // rounded up: content ending at 300.4 with cola 2 and 17.01 margins gives ceil(336.42) =
        // 337.
        const double alto = continuo ? std::ceil(y + colaPrevia + f.margenes.top() + f.margenes.bottom()) : f.alto;
        const Documento::Pagina pagina{f, QSizeF(f.ancho, alto)};
        // The pieces move into a shared vector so the closure can be kept and called after this
        // page state is reset for the next page.
        auto ps = std::make_shared<const std::vector<Colocacion>>(std::move(piezas));
        piezas = {};
        const QMarginsF m = f.margenes;
        const double anchoPagina = pagina.tamano.width();
        ++entregadas;
        y = 0;
        colaPrevia = 0;
        vacia = true;
        salida(pagina, [ps, m, anchoPagina](QPainter &p) {
            p.save();
            p.translate(m.left(), m.top());
            for (const Colocacion &c : *ps) {
                if (c.visible >= 0) {
                    p.save();
                    // The clip band starts left of the margin and spans the whole page width, so
                    // only vertical cutting happens. Because the block is drawn desde points
                    // higher, its slice from desde to desde + visible shows at y.
                    p.setClipRect(QRectF(-m.left(), c.y, anchoPagina, c.visible), Qt::IntersectClip);
                    c.bloque->pintar(p, QPointF(0, c.y - c.desde));
                    p.restore();
                } else {
                    c.bloque->pintar(p, QPointF(0, c.y));
                }
            }
            p.restore();
        });
    }

    void colocar(const Bloque &b, double en)
    {
        piezas.push_back({std::make_shared<const Bloque>(b), en, 0, -1});
        y = en + b.alto;
        colaPrevia = b.cola;
        vacia = false;
    }

    // Places the pending blocks; without `todo`, a header chain that reaches the last pending
    // block waits for the blocks it is kept with.
    void avanzar(bool todo)
    {
        while (!pendientes.empty()) {
            const Bloque &b = pendientes.front();
            // A table header stays with the rows of the header after it and the first body row.
            double necesita = b.alto + b.cola;
            size_t j = 0;
            // The chain follows conSiguiente links up to a block not kept with the next one, or up
            // to a page break. A header row kept with one body row thus needs both heights, and it
            // moves to the next page with that row instead of staying alone at the foot.
            for (; pendientes[j].conSiguiente && j + 1 < pendientes.size() && !pendientes[j + 1].salto; ++j)
                necesita += pendientes[j + 1].alto + pendientes[j + 1].cola;
            // A chain that reaches the end of the queue waits for the blocks still to come, unless
            // terminar asks for everything.
            if (!todo && pendientes[j].conSiguiente && j + 1 == pendientes.size())
                return;
            colocarPrimero(b, necesita);
            pendientes.pop_front();
        }
    }

    void colocarPrimero(const Bloque &b, double necesita)
    {
        if (b.salto) {
            if (!vacia)
                cerrar();
            return;
        }
        // Gaps are dropped at the top of a page, including the top of the page a section starts
        // on.
        if (b.hueco && vacia)
            return;
        double en = y + (b.solapa ? 0 : colaPrevia);
        // A block taller than a page does not close the current page first: it is cut from where
        // it stands. An empty page is never closed either, so a block always gets placed.
        const bool masAltoQuePagina = b.alto + b.cola > H + 1e-6;
        if (en + necesita > H + 1e-6 && !vacia && !masAltoQuePagina) {
            cerrar();
            if (b.hueco)
                return;
            // After a break, the table's repeated header blocks go first and the block lands under
            // them.
            if (b.encabezado && !b.encabezado->empty()) {
                for (const Bloque &e : *b.encabezado)
                    colocar(e, y);
            }
            en = y;
        }
        // On a roll the block is placed whole, whatever its height.
        if (en + b.alto + b.cola <= H + 1e-6 || continuo) {
            colocar(b, en);
            return;
        }
        // Taller than a whole page: cut across as many pages as it takes, from where it is.
        auto compartido = std::make_shared<const Bloque>(b);
        double desde = 0;
        const double total = b.alto + b.cola;
        while (true) {
            const double visible = std::min(H - en, total - desde);
            piezas.push_back({compartido, en, desde, visible});
            vacia = false;
            desde += visible;
            y = en + visible;
            colaPrevia = 0;
            if (desde >= total - 1e-6)
                break;
            cerrar();
            en = 0;
        }
    }

    void fluir(const Nodo &n, bool continuaTabla)
    {
        if (n.esNulo())
            return;
        std::vector<Bloque> flujo;
        n.impl()->fluir(ancho, flujo);
        // The first block of a continued table skips the previous trailing room, so its first row
        // closes on the last row's grid line.
        if (continuaTabla && !flujo.empty())
            flujo.front().solapa = true;
        for (Bloque &b : flujo)
            pendientes.push_back(std::move(b));
        avanzar(false);
    }
};

FlujoPaginas::FlujoPaginas(const FormatoPagina &formato, Salida salida) : d_(std::make_unique<Datos>())
{
    d_->f = formato;
    d_->salida = std::move(salida);
    d_->ancho = std::max(0.0, formato.anchoContenido());
    d_->continuo = !formato.altoFinito();
    // Both clamps keep the sizes usable when the margins are as large as the page: the width is
    // never negative and the height is at least 1.
    d_->H = d_->continuo ? motor::kInfinito : std::max(1.0, formato.alto - formato.margenes.top() - formato.margenes.bottom());
}

FlujoPaginas::~FlujoPaginas() = default;

double FlujoPaginas::anchoContenido() const { return d_->ancho; }

void FlujoPaginas::agregar(const Nodo &nodo) { d_->fluir(nodo, false); }

void FlujoPaginas::continuarTabla(const Nodo &tabla) { d_->fluir(tabla, true); }

void FlujoPaginas::terminar()
{
    d_->avanzar(true);
    // A section with nothing placed still delivers one empty page.
    if (!d_->vacia || d_->entregadas == 0)
        d_->cerrar();
}

// ---- The PDF writer --------------------------------------------------------------------------------

struct EscritorPdf::Datos {
    std::unique_ptr<QPdfWriter> w;
    QPainter p;
    bool empezado = false;
    double sx = 1, sy = 1;

    void empezar(const QSizeF &tam)
    {
        // The layout is set before begin so the first page already has this size. Later pages set
        // theirs before newPage.
        w->setPageLayout(disposicionPagina(tam));
        if (!p.begin(w.get()))
            throw ErrorExportacion(QStringLiteral("no se pudo crear el documento PDF"));
        empezado = true;
        // Drawing is in points: a writer at 1200 dpi would scale each point to 1200 / 72 ≈ 16.67
        // device units.
        sx = w->logicalDpiX() / 72.0;
        sy = w->logicalDpiY() / 72.0;
    }
};

EscritorPdf::EscritorPdf(QIODevice *destino, const QString &titulo) : d_(std::make_unique<Datos>())
{
    d_->w = std::make_unique<QPdfWriter>(destino);
    d_->w->setCreator(QStringLiteral("Orvane VEL"));
    d_->w->setTitle(titulo);
}

EscritorPdf::~EscritorPdf()
{
    if (d_->p.isActive())
        d_->p.end();
}

void EscritorPdf::pagina(const Documento::Pagina &pagina, const FlujoPaginas::Pintura &pintar)
{
    if (!d_->empezado) {
        d_->empezar(pagina.tamano);
    } else {
        d_->w->setPageLayout(disposicionPagina(pagina.tamano));
        if (!d_->w->newPage())
            throw ErrorExportacion(QStringLiteral("no se pudo agregar una página al PDF"));
    }
    d_->p.save();
    d_->p.scale(d_->sx, d_->sy);
    pintar(d_->p);
    d_->p.restore();
}

void EscritorPdf::terminar()
{
    // With no page received, the file still ends with one blank A4 page.
    if (!d_->empezado)
        d_->empezar(QSizeF(FormatoPagina::a4().ancho, FormatoPagina::a4().alto));
    if (!d_->p.end())
        throw ErrorExportacion(QStringLiteral("no se pudo terminar el documento PDF"));
}

}
