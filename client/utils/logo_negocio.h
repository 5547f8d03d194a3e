#pragma once
// The business logo before it is uploaded and after it is read back: reading an image file and
// normalising it (type by signature, empty margins trimmed, reduced to the size and weight limits),
// and the conversions between bytes and the data URI the server stores. The file dialog that
// chooses the file is the interface kit's (widgets/shared/elegir_logo.h).
//
//   try {
//       const LogoElegido l = logo_negocio::leerLogo(ruta);   // l.bytes to preview, l.dataUri to upload
//   } catch (const LogoInvalidoError &e) { mensaje = e.mensaje(); }     // a text for the user
//     catch (...) { mensaje = "No se pudo leer el archivo."; }
//
// Limits: at most 300 KB (307,200 bytes) and 600 pixels a side for a logo kept as it is; larger
// ones are re-encoded as PNG with their longer side at 600, 400 or 300 pixels, the first that fits.
// Images over 25 megapixels are refused before they are decoded (a few kilobytes of PNG can
// claim a picture that would not fit in memory), and so are PNG and JPEG files cut short.
#include <QByteArray>
#include <QSize>
#include <QString>

#include <exception>
#include <optional>

// The chosen logo: its data URI ("data:" + type + ";base64," + Base64) and its bytes.
struct LogoElegido {
    QString dataUri;
    QByteArray bytes;
};

// An unusable image; `mensaje` is meant for the user.
class LogoInvalidoError : public std::exception {
public:
    explicit LogoInvalidoError(QString mensaje) : mensaje_(std::move(mensaje)), utf8_(mensaje_.toUtf8()) {}
    const QString &mensaje() const { return mensaje_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString mensaje_;
    QByteArray utf8_;
};

namespace logo_negocio {
constexpr qsizetype kMaxBytes = 307200;
constexpr int kMaxLado = 600;
constexpr qint64 kMaxPixeles = 25'000'000;
constexpr qint64 kMaxArchivo = 20 * 1024 * 1024;

// "image/png" or "image/jpeg" by the file's first bytes; nothing otherwise.
std::optional<QString> mimeDe(const QByteArray &bytes);

// Reads the file at `ruta` and normalises it. Throws LogoInvalidoError for an unusable image (or a
// file over kMaxArchivo), and std::runtime_error when the file cannot be read.
LogoElegido leerLogo(const QString &ruta);

// Throws LogoInvalidoError.
LogoElegido normalizarLogo(const QByteArray &bytes);
// The image without its empty margins (pixels nearly transparent or nearly white), with a margin
// of 2 % of the content kept, as PNG; the input unchanged when there is nothing to trim, the trim
// would keep 97 % or more of each side, or the bytes do not decode.
QByteArray recortarMargenes(const QByteArray &bytes);
// The size of a decodable image; nothing when the codec refuses the bytes.
std::optional<QSize> medidas(const QByteArray &bytes);

// "data:image/png;base64,..." for PNG or JPEG bytes; nothing for no bytes or another type.
std::optional<QString> dataUriDeLogo(const std::optional<QByteArray> &bytes);
// The bytes of a data URI ("data:" ... "," Base64); nothing for no text, another text, invalid
// Base64 or an empty result.
std::optional<QByteArray> bytesDeLogo(const std::optional<QString> &texto);
}
