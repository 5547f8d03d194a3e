/*
 * Builds the public document-tree nodes by passing each builder's arguments to the motor
 * functions, and lays out and paints documents made of sections, each a page format with its
 * content. A Documento keeps its title and sections in a shared Datos. The first call to paginas,
 * pintarPagina or pdf runs every section through a FlujoPaginas, which hands back each page with
 * the function that paints it. The result is kept until agregar swaps in a new Datos. Images and
 * QR codes become fixed-size nodes whose painting functions capture the decoded picture or the
 * encoded symbol.
 */
#include "pdf/documento_pdf.h"

#include "pdf/flujo_pdf.h"
#include "pdf/motor_pdf.h"

#include "utils/export/error_exportacion.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPaintDevice>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QVarLengthArray>

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pdf {

namespace {
// Paints the QR symbol into the square r: first a white background, then the dark modules. A
// module's side is r's width divided by the symbol's width in modules, and bit 0 of each data byte
// marks a dark module. A null or zero-width symbol leaves only the white square.
void pintarQr(QPainter &p, const QRectF &r, const std::shared_ptr<QRcode> &qr)
{
    p.fillRect(r, Qt::white);
    if (!qr || qr->width <= 0)
        return;
    const int n = qr->width;
    const double m = r.width() / n;
    // Runs of dark modules on a row are drawn as one rectangle, slightly overlapping the next
    // row, so no hairline gaps show between modules in viewers.
    QVarLengthArray<QRectF, 512> tramos;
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
            // Only rows with another row below get the overlap, so the last row stays inside r.
            // Example: a 25-module symbol on 50 points gives m = 2, and each run is drawn 2.04
            // points tall.
            const double extra = y + 1 < n ? m * 0.02 : 0;
            tramos.append(QRectF(r.left() + x * m, r.top() + y * m, (fin - x) * m, m + extra));
            x = fin;
        }
    }
    // The runs are collected during the scan and filled in one call, instead of one fill per run.
    motor::rellenar(p, tramos.constData(), int(tramos.size()), Qt::black);
}
}

// ---- Public builders ---------------------------------------------------------------------------

Nodo texto(const QString &t, const Estilo &estilo, Alineacion alineacion, bool ajustar)
{
    return Nodo(motor::nuevoTexto(QList<Tramo>{Tramo{t, estilo}}, alineacion, ajustar));
}

Nodo texto(const QList<Tramo> &tramos, Alineacion alineacion, bool ajustar)
{
    return Nodo(motor::nuevoTexto(tramos, alineacion, ajustar));
}

Nodo textoSinCorte(const QString &t, const Estilo &estilo, Alineacion alineacion)
{
    // The extra true is the only thing textoSinCorte passes beyond what texto passes with ajustar
    // false.
    return Nodo(motor::nuevoTexto(QList<Tramo>{Tramo{t, estilo}}, alineacion, false, true));
}

Nodo espacio(double puntos)
{
    return Nodo(motor::nuevoEspacio(puntos));
}

Nodo flexible(double flex)
{
    return Nodo(motor::nuevoFlexible(flex));
}

Nodo regla(double grosor, const QColor &color, double banda)
{
    return Nodo(motor::nuevaRegla(grosor, color, banda));
}

Nodo lienzo(double alto, std::function<void(QPainter &, const QRectF &)> pintar)
{
    return Nodo(motor::nuevoLienzo(alto, std::move(pintar)));
}

Nodo divisorPunteado(const QColor &color)
{
    // A one-point-tall canvas of 1.4-point dashes, one per 3 points of width, capped at 200
    // dashes. Example: a width of 300 gives n = 100 and paso = 3, and each dash is centred in its
    // 3-point cell at an offset of 0.8. A width under 3 draws nothing.
    return lienzo(1, [color](QPainter &p, const QRectF &r) {
        const int n = std::clamp(int(r.width() / 3), 0, 200);
        if (n <= 0)
            return;
        const double paso = r.width() / n;
        QVarLengthArray<QRectF, 200> trazos;
        for (int i = 0; i < n; ++i)
            trazos.append(QRectF(r.left() + i * paso + (paso - 1.4) / 2, r.top(), 1.4, 1));
        motor::rellenar(p, trazos.constData(), int(trazos.size()), color);
    });
}

Nodo imagen(const QImage &img, double ancho, double alto)
{
    // At paint time the image is scaled to fit the box it is given, keeping its proportions, and
    // centred in it. Example: a 200×100 image in a 60×60 box gets k = 0.3 and is drawn 60×30,
    // starting 15 points down. A null or empty image paints nothing.
    return Nodo(motor::nuevoFijo(ancho, alto, [img](QPainter &p, const QRectF &r) {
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
    // Empty input returns a null image without reading or changing the cache.
    if (bytes.isEmpty())
        return {};
    // Document after document draws the same picture (the business's logo on every receipt):
    // the last one decoded on this thread is kept with its bytes.
    thread_local QByteArray ultimosBytes;
    thread_local QImage ultima;
    // A repeat of the last bytes returns the kept image, and that image is null if those bytes
    // failed to decode.
    if (bytes == ultimosBytes)
        return ultima;
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    QImageReader lector(&b);
    // Applies the orientation recorded in the image's metadata, so rotated photos come out
    // upright.
    lector.setAutoTransform(true);
    QImage img = lector.read();
    ultimosBytes = bytes;
    ultima = img;
    return img;
}

Nodo codigoQr(const QString &t, double lado)
{
    const QByteArray datos = t.toUtf8();
    // The text's UTF-8 bytes are encoded as 8-bit data at error-correction level M, with version 0
    // so the library picks the symbol size. The deleter frees the symbol when the last painting
    // function that holds it is gone. A failed encode leaves the pointer null, and pintarQr then
    // paints only white.
    std::shared_ptr<QRcode> qr(QRcode_encodeData(int(datos.size()), reinterpret_cast<const unsigned char *>(datos.constData()), 0,
                                                 QR_ECLEVEL_M),
                               [](QRcode *q) {
                                   if (q)
                                       QRcode_free(q);
                               });
    return Nodo(motor::nuevoFijo(lado, lado, [qr](QPainter &p, const QRectF &r) { pintarQr(p, r, qr); }));
}

Nodo saltoPagina()
{
    return Nodo(motor::nuevoSalto());
}

Nodo columna(const QList<Nodo> &hijos, const OpcionesColumna &opciones)
{
    return Nodo(motor::nuevaColumna(hijos, opciones));
}

Nodo fila(const QList<Nodo> &hijos, const OpcionesFila &opciones)
{
    return Nodo(motor::nuevaFila(hijos, opciones));
}

Nodo expandido(const Nodo &hijo, double flex)
{
    return Nodo(motor::nuevoExpandido(hijo, flex));
}

Nodo caja(const Nodo &hijo, const OpcionesCaja &opciones)
{
    return Nodo(motor::nuevaCaja(hijo, opciones));
}

Nodo tabla(const QList<FilaTabla> &filas, const OpcionesTabla &opciones)
{
    return Nodo(motor::nuevaTabla(filas, opciones));
}

// The size of the node laid out at any width from 0 up to anchoMax. A negative maximum counts as
// 0, and a null node measures 0×0.
QSizeF medir(const Nodo &nodo, double anchoMax)
{
    if (nodo.esNulo())
        return {0, 0};
    return nodo.impl()->disponer(0, std::max(0.0, anchoMax)).tam;
}

QList<double> anchosColumnas(const Nodo &t, double ancho)
{
    // Column widths come from motor::anchosTabla for whatever node is given.
    return motor::anchosTabla(t.impl(), ancho);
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

struct Documento::Datos {
    struct Dispuesta {
        Pagina pagina;
        FlujoPaginas::Pintura pintar;
    };
    struct Seccion {
        FormatoPagina formato;
        Nodo contenido;
    };
    QString titulo;
    std::vector<Seccion> secciones;
    // Filled on the first call to dispuestas. agregar builds a fresh Datos instead of editing this
    // one, so agregar never leaves a filled cache out of date.
    mutable std::optional<std::vector<Dispuesta>> paginas;

    const std::vector<Dispuesta> &dispuestas() const
    {
        if (!paginas) {
            std::vector<Dispuesta> r;
            for (const Seccion &s : secciones) {
                // Every section appends its pages to the same list, in section order. The callback
                // stores each page together with its painting function.
                FlujoPaginas flujo(s.formato, [&r](const Pagina &p, const FlujoPaginas::Pintura &pintar) { r.push_back({p, pintar}); });
                flujo.agregar(s.contenido);
                flujo.terminar();
            }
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
    for (const Datos::Dispuesta &p : d_->dispuestas())
        r.append(p.pagina);
    return r;
}

QString Documento::titulo() const
{
    return d_->titulo;
}

void Documento::pintarPagina(QPainter &p, int indice) const
{
    const auto &ps = d_->dispuestas();
    // An index outside the laid-out pages paints nothing.
    if (indice < 0 || indice >= int(ps.size()))
        return;
    ps[size_t(indice)].pintar(p);
}

QByteArray Documento::pdf() const
{
    QBuffer buffer;
    // The inner block ends the writer's lifetime before the buffer's bytes are read.
    buffer.open(QIODevice::WriteOnly);
    {
        EscritorPdf escritor(&buffer, d_->titulo);
        for (const Datos::Dispuesta &p : d_->dispuestas())
            escritor.pagina(p.pagina, p.pintar);
        escritor.terminar();
    }
    return buffer.data();
}

}
