#include "utils/logo_negocio.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cmath>
#include <stdexcept>

namespace logo_negocio {
namespace {
const QString kNoEsImagen = QStringLiteral("El archivo no es una imagen PNG o JPG válida.");
const QString kDanada = QStringLiteral("La imagen está dañada o usa un formato que no se puede leer.");

// A PNG ends with its IEND chunk and a JPEG with its end-of-image marker; a file cut short has
// neither, although the codecs may still hand back part of a picture.
bool completa(const QByteArray &bytes, const QString &mime)
{
    const QByteArray cola = bytes.right(1024);
    if (mime == QStringLiteral("image/png"))
        return cola.contains(QByteArrayLiteral("IEND"));
    return cola.contains(QByteArrayLiteral("\xFF\xD9"));
}

// The first frame, decoded at its own size. Throws LogoInvalidoError when the codec refuses the
// bytes, when they are cut short, or when the picture is over the pixel limit.
QImage decodificar(const QByteArray &bytes)
{
    const std::optional<QString> mime = mimeDe(bytes);
    if (!mime || !completa(bytes, *mime))
        throw LogoInvalidoError(kDanada);
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    QImageReader lector(&b, mime == QStringLiteral("image/png") ? "png" : "jpeg");
    const QSize tam = lector.size();
    if (!tam.isValid() || tam.isEmpty())
        throw LogoInvalidoError(kDanada);
    if (qint64(tam.width()) * tam.height() > kMaxPixeles)
        throw LogoInvalidoError(QStringLiteral("La imagen es demasiado grande para un logo (más de 25 megapíxeles). Usa una versión más pequeña."));
    QImage img = lector.read();
    if (img.isNull())
        throw LogoInvalidoError(kDanada);
    return img;
}

QByteArray png(const QImage &img)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    if (!img.save(&b, "PNG"))
        return {};
    return out;
}

// The crop box of an image's content, or nothing (no content, or not worth cropping).
std::optional<QRect> cajaDeContenido(const QImage &imagen)
{
    const QImage img = imagen.convertToFormat(QImage::Format_RGBA8888);
    if (img.isNull())
        return std::nullopt;
    const int w = img.width();
    const int h = img.height();
    int minX = w, maxX = -1, minY = h, maxY = -1;
    for (int y = 0; y < h; ++y) {
        const uchar *p = img.constScanLine(y);
        for (int x = 0; x < w; ++x, p += 4) {
            const bool blanco = p[0] > 239 && p[1] > 239 && p[2] > 239;
            if (p[3] < 16 || blanco)
                continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0)
        return std::nullopt;
    const int m = int(std::ceil(0.02 * std::max(maxX - minX + 1, maxY - minY + 1)));
    const int izq = std::max(minX - m, 0);
    const int der = std::min(w, maxX + m + 1);
    const int arr = std::max(minY - m, 0);
    const int aba = std::min(h, maxY + m + 1);
    if (der - izq >= 0.97 * w && aba - arr >= 0.97 * h)
        return std::nullopt;
    return QRect(izq, arr, der - izq, aba - arr);
}

// The image re-encoded as PNG with its longer side at `lado`, in proportion.
QByteArray reducirAPng(const QImage &img, int lado)
{
    const QImage r = img.width() >= img.height() ? img.scaledToWidth(lado, Qt::SmoothTransformation)
                                                 : img.scaledToHeight(lado, Qt::SmoothTransformation);
    const QByteArray out = png(r);
    if (out.isEmpty())
        throw LogoInvalidoError(QStringLiteral("No se pudo procesar la imagen."));
    return out;
}

QString dataUri(const QString &mime, const QByteArray &bytes)
{
    return QStringLiteral("data:") + mime + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}
}

std::optional<QString> mimeDe(const QByteArray &bytes)
{
    if (bytes.size() >= 8 && bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        return QStringLiteral("image/png");
    if (bytes.size() >= 3 && bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3)))
        return QStringLiteral("image/jpeg");
    return std::nullopt;
}

QByteArray recortarMargenes(const QByteArray &bytes)
{
    try {
        const QImage img = decodificar(bytes);
        const std::optional<QRect> caja = cajaDeContenido(img);
        if (!caja)
            return bytes;
        const QByteArray out = png(img.copy(*caja));
        return out.isEmpty() ? bytes : out;
    } catch (...) {
        return bytes;
    }
}

std::optional<QSize> medidas(const QByteArray &bytes)
{
    try {
        return decodificar(bytes).size();
    } catch (...) {
        return std::nullopt;
    }
}

LogoElegido normalizarLogo(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        throw LogoInvalidoError(QStringLiteral("El archivo está vacío."));
    const std::optional<QString> mime = mimeDe(bytes);
    if (!mime)
        throw LogoInvalidoError(kNoEsImagen);
    // Decoded once: the trim, the measure and the reductions all work on this picture.
    QImage img = decodificar(bytes);
    QByteArray recortados = bytes;
    if (const std::optional<QRect> caja = cajaDeContenido(img)) {
        const QImage recorte = img.copy(*caja);
        if (const QByteArray p = png(recorte); !p.isEmpty()) {
            img = recorte;
            recortados = p;
        }
    }
    if (recortados.size() <= kMaxBytes && img.width() <= kMaxLado && img.height() <= kMaxLado)
        return {dataUri(mimeDe(recortados).value_or(*mime), recortados), recortados};
    for (const int lado : {600, 400, 300}) {
        const QByteArray r = reducirAPng(img, lado);
        if (r.size() <= kMaxBytes)
            return {dataUri(QStringLiteral("image/png"), r), r};
    }
    throw LogoInvalidoError(QStringLiteral("No se pudo reducir la imagen por debajo de 300 KB. Prueba con un logo más simple (menos colores "
                                           "o sin fotografía de fondo)."));
}

LogoElegido leerLogo(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("the file cannot be opened");
    if (f.size() > kMaxArchivo)
        throw LogoInvalidoError(QStringLiteral("El archivo pesa demasiado para ser un logo (más de 20 MB)."));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw std::runtime_error("the file cannot be read");
    return normalizarLogo(bytes);
}

std::optional<QString> dataUriDeLogo(const std::optional<QByteArray> &bytes)
{
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    const std::optional<QString> mime = mimeDe(*bytes);
    if (!mime)
        return std::nullopt;
    return dataUri(*mime, *bytes);
}

std::optional<QByteArray> bytesDeLogo(const std::optional<QString> &texto)
{
    if (!texto || !texto->startsWith(QStringLiteral("data:")))
        return std::nullopt;
    const qsizetype coma = texto->indexOf(QLatin1Char(','));
    if (coma < 0)
        return std::nullopt;
    const auto r = QByteArray::fromBase64Encoding(texto->mid(coma + 1).trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r || r.decoded.isEmpty())
        return std::nullopt;
    return r.decoded;
}
}
