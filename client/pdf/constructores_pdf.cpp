#include "pdf/documento_pdf.h"

#include "pdf/motor_pdf.h"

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
#include <QVarLengthArray>

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pdf {

namespace {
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
            const double extra = y + 1 < n ? m * 0.02 : 0;
            tramos.append(QRectF(r.left() + x * m, r.top() + y * m, (fin - x) * m, m + extra));
            x = fin;
        }
    }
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
    if (bytes.isEmpty())
        return {};
    // Document after document draws the same picture (the business's logo on every receipt):
    // the last one decoded on this thread is kept with its bytes.
    thread_local QByteArray ultimosBytes;
    thread_local QImage ultima;
    if (bytes == ultimosBytes)
        return ultima;
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    QImageReader lector(&b);
    lector.setAutoTransform(true);
    QImage img = lector.read();
    ultimosBytes = bytes;
    ultima = img;
    return img;
}

Nodo codigoQr(const QString &t, double lado)
{
    const QByteArray datos = t.toUtf8();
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

QSizeF medir(const Nodo &nodo, double anchoMax)
{
    if (nodo.esNulo())
        return {0, 0};
    return nodo.impl()->disponer(0, std::max(0.0, anchoMax)).tam;
}

QList<double> anchosColumnas(const Nodo &t, double ancho)
{
    return motor::anchosTabla(t.impl(), ancho);
}

// ---- Pages -------------------------------------------------------------------------------------

FormatoPagina FormatoPagina::a4()
{
    return a4(QMarginsF(mm(20), mm(20), mm(20), mm(20)));
}

FormatoPagina FormatoPagina::a4(const QMarginsF &margenes)
{
    return {mm(210), mm(297), margenes};
}

FormatoPagina FormatoPagina::rollo80()
{
    return {mm(80), kRolloContinuo, QMarginsF(mm(6), mm(6), mm(6), mm(6))};
}

namespace {
// A block placed on a page: drawn at `y` of the content area; a block cut across pages is drawn
// shifted up by `desde` and clipped to `visible` points.
struct Colocacion {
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

void paginar(const Seccion &s, std::vector<PaginaDispuesta> &salida)
{
    const FormatoPagina &f = s.formato;
    const double ancho = std::max(0.0, f.anchoContenido());
    std::vector<Bloque> flujo;
    if (!s.contenido.esNulo())
        s.contenido.impl()->fluir(ancho, flujo);

    const bool continuo = !f.altoFinito();
    const double H = continuo ? motor::kInfinito : std::max(1.0, f.alto - f.margenes.top() - f.margenes.bottom());
    const size_t primeraPagina = salida.size();
    PaginaDispuesta actual;
    double y = 0, colaPrevia = 0;
    bool vacia = true;

    auto cerrar = [&] {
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
        for (size_t j = i; flujo[j].conSiguiente && j + 1 < flujo.size() && !flujo[j + 1].salto; ++j)
            necesita += flujo[j + 1].alto + flujo[j + 1].cola;
        double en = y + (b.solapa ? 0 : colaPrevia);
        const bool masAltoQuePagina = b.alto + b.cola > H + 1e-6;
        if (en + necesita > H + 1e-6 && !vacia && !masAltoQuePagina) {
            cerrar();
            if (b.hueco)
                continue;
            if (b.encabezado && !b.encabezado->empty()) {
                for (const Bloque &e : *b.encabezado)
                    colocar(e, y);
            }
            en = y;
        }
        if (en + b.alto + b.cola <= H + 1e-6 || continuo) {
            colocar(b, en);
            continue;
        }
        // Taller than a whole page: cut across as many pages as it takes, from where it is.
        auto compartido = std::make_shared<const Bloque>(b);
        double desde = 0;
        const double total = b.alto + b.cola;
        while (true) {
            const double visible = std::min(H - en, total - desde);
            actual.piezas.push_back({compartido, en, desde, visible});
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
    if (!vacia || salida.size() == primeraPagina)
        cerrar();
}
}

struct Documento::Datos {
    QString titulo;
    std::vector<Seccion> secciones;
    mutable std::optional<std::vector<PaginaDispuesta>> paginas;

    const std::vector<PaginaDispuesta> &dispuestas() const
    {
        if (!paginas) {
            std::vector<PaginaDispuesta> r;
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
    const QSizeF vertical = apaisada ? tam.transposed() : tam;
    return QPageLayout(QPageSize(vertical, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       apaisada ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}
}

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
        const double sx = w.logicalDpiX() / 72.0, sy = w.logicalDpiY() / 72.0;
        for (int i = 0; i < pags.size(); ++i) {
            if (i > 0) {
                w.setPageLayout(disposicionPagina(pags[i].tamano));
                if (!w.newPage())
                    throw ErrorExportacion(QStringLiteral("no se pudo agregar una página al PDF"));
            }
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
