// The business logo: the pipeline as tables of images (trimming, reduction to the size and weight
// limits, files that are not PNG or JPEG, cut short or too large), the data-URI conversions, the
// logo holder with its bounded wait, the logo dialog driven offscreen against the stand-in server
// (choose, refuse, remove, save), and a saved logo that then appears on a printed report.
#include "apoyo_documentos.h"
#include "apoyo_reportes.h"
#include "apoyo_suite.h"
#include "servidor_simulado.h"

#include "providers/logo_negocio_provider.h"
#include "services/api_client.h"
#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "utils/constantes.h"
#include "utils/export/reporte_pdf.h"
#include "utils/logo_negocio.h"
#include "widgets/shared/elegir_logo.h"
#include "widgets/dialogos/config_negocio_modal.h"
#include "widgets/shared/app_aviso.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

namespace {
// Encodes `img` in memory through a QBuffer over `out`. `calidad` -1 leaves the writer's default
// quality; the tables pass 90 to 95 only for JPEG.
QByteArray codificar(const QImage &img, const char *formato, int calidad = -1)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, formato, calidad);
    return out;
}

// A `w` × `h` picture on `fondo` with a block of `tinta` over `bloque`.
QImage lienzo(int w, int h, QColor fondo, QRect bloque = {}, QColor tinta = QColor(200, 30, 160))
{
    // ARGB32 keeps alpha, so a fully transparent `fondo` stays transparent for the trim and alpha
    // rows.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(fondo);
    // The default QRect is invalid, so no block is painted. Both corners are inclusive:
    // QRect(QPoint(100, 300), QPoint(899, 699)) paints 800 × 400, and QRect(40, 30, 320, 240)
    // paints 320 × 240 from (40, 30).
    for (int y = bloque.top(); bloque.isValid() && y <= bloque.bottom(); ++y)
        for (int x = bloque.left(); x <= bloque.right(); ++x)
            img.setPixelColor(x, y, tinta);
    return img;
}

QImage decodificada(const QByteArray &b)
{
    // The format is taken from the bytes themselves, so the tests check what was actually encoded,
    // not what a name or MIME type claims.
    return QImage::fromData(b);
}

// The standard CRC-32 that PNG chunks carry, computed bit by bit. `0u - (c & 1u)` is all ones when
// the low bit is set and zero otherwise, so the polynomial is XORed in only on those steps.
quint32 crc32(const QByteArray &datos)
{
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : datos) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
}

// A PNG grown to exactly `largo` bytes with a text chunk before its end (the picture unchanged).
QByteArray pngDeLargo(const QImage &img, qsizetype largo)
{
    QByteArray png = codificar(img, "PNG");
    // Backs up over the 4-byte length field of the IEND chunk, so the new chunk goes in whole just
    // before it.
    const qsizetype fin = png.lastIndexOf("IEND") - 4;
    const qsizetype relleno = largo - png.size() - 12;   // length, type and CRC of the new chunk
    // The keyword "Comment" and its NUL separator take 8 of the `relleno` data bytes. The whole
    // buffer is therefore `relleno` + 4 bytes, and `largo` must be at least the plain PNG's size +
    // 20.
    QByteArray tipoYDatos = QByteArrayLiteral("tEXtComment") + '\0' + QByteArray(relleno - 8, 'x');
    QByteArray trozo(4, '\0');
    // The length field counts only the data, leaving out the 4-byte type. Worked: for 307200 bytes
    // it holds 307200 − plain size − 12, and the finished file is exactly 307200 bytes.
    qToBigEndian<quint32>(quint32(tipoYDatos.size() - 4), trozo.data());
    trozo += tipoYDatos;
    QByteArray crc(4, '\0');
    // The CRC covers type and data but not the length, as PNG requires, so decoders accept the
    // padded file.
    qToBigEndian<quint32>(crc32(tipoYDatos), crc.data());
    trozo += crc;
    // An ancillary text chunk does not change the decoded pixels. The image stays 600 × 600
    // whatever the padding.
    png.insert(fin, trozo);
    return png;
}

// 300 × 300 random colours with random visible alpha, each pixel doubled to 600 × 600: over
// 300 KB at every reduction size (the 300-pixel one gives the random pixels back).
QImage ruido()
{
    QImage img(300, 300, QImage::Format_ARGB32);
    // A fixed seed gives the same noise on every run, so the "ruido" row's outcome does not vary.
    QRandomGenerator g(7);
    for (int y = 0; y < img.height(); ++y) {
        auto *p = reinterpret_cast<quint32 *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            p[x] = (quint32(128 + g.bounded(128)) << 24) | (g.generate() & 0xFFFFFFu);
    }
    // FastTransformation repeats each source pixel 2 × 2 instead of blending, so the noise
    // survives the doubling.
    return img.scaled(600, 600, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// GIF bytes for rows that need a real image in a format the logo pipeline refuses.
const QByteArray kGif = QByteArray::fromBase64("R0lGODlhAQABAIAAAP///wAAACH5BAAAAAAALAAAAAABAAEAAAICRAEAOw==");

// Each call gives a new name, so every test registers its own business and none sees another's
// logo. The count is shared across the whole run.
QString sufijo()
{
    static int n = 0;
    return QStringLiteral("logo%1").arg(++n);
}

// The logo PUT requests the program sends.
class RegistroPut : public QObject {
public:
    // Counting starts only when the object is built. Each test creates it just before the step it
    // measures, so earlier traffic is not counted.
    RegistroPut()
    {
        // Listens on the program's own network manager, so requests made through the test's
        // `http_` helper are counted only if they also pass through it.
        connect(&ApiClient::red(), &QNetworkAccessManager::finished, this, [this](QNetworkReply *r) {
            // The verb is read from CustomVerbAttribute, so a request is counted only when its
            // verb was set through that attribute.
            const QByteArray verbo = r->request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
            if (verbo == "PUT")
                ++puts;
            // Only GETs whose path ends in "/logo" count as reads; other GETs during login are
            // ignored.
            if (verbo == "GET" && r->url().path().endsWith(QStringLiteral("/logo")))
                ++lecturas;
        });
    }
    int puts = 0;
    int lecturas = 0;
};
}

// Qt Test runs these slots in declaration order. `dir_` holds the files given to the dialog's
// chooser and lives for the whole run.
class TstLogoNegocio : public SuitePantallas {
    Q_OBJECT

    QTemporaryDir dir_;

    QString archivo(const QString &nombre, const QByteArray &bytes)
    {
        // Returns an empty path when the file cannot be opened or fully written.
        const QString ruta = dir_.filePath(nombre);
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return ruta;
    }
    QJsonValue logoEnServidor(const NegocioPrueba &n)
    {
        return http_->get(QStringLiteral("/api/negocio/%1/logo").arg(n.idNegocio), n.access).json.value(QStringLiteral("logo"));
    }

private slots:
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("logonegocio")), qPrintable(fallo_)); }

    // Runs before each test because holderYEspera points the program at a server that never
    // answers. Without it, the tests after it would hang.
    void init() { constantes::fijarDireccionServidor(srv_->url()); }

    // Drops the file chooser override so a path chosen in one test is not offered in the next.
    void cleanup() { logo_negocio::fijarSelectorDePrueba({}); }

    void cleanupTestCase() { terminar(); }

    void recorte_data()
    {
        QTest::addColumn<QImage>("imagen");
        // For trimmed rows, the margin is 2 % of the content box's longer side, per side. Content
        // 800 × 400 gets 16 px each side, giving 832 × 432; content 200 × 200 gets 4, giving 208 ×
        // 208.
        QTest::addColumn<QSize>("resultado");   // invalid: the input comes back unchanged
        const QColor blanco(Qt::white), claro(0, 0, 0, 0);
        // With no content at all (all transparent or all white), there is nothing to trim to, and
        // the input comes back unchanged.
        QTest::newRow("transparente") << lienzo(300, 200, claro) << QSize();
        QTest::newRow("blanco") << lienzo(300, 200, blanco) << QSize();
        QTest::newRow("contenido centrado") << lienzo(1000, 1000, blanco, QRect(QPoint(100, 300), QPoint(899, 699))) << QSize(832, 432);
        // Content spans 980 of 1000 pixels on each side, 98 %, which is over the 97 % limit, so
        // the file is kept as is.
        QTest::newRow("borde de 1 %") << lienzo(1000, 1000, blanco, QRect(QPoint(10, 10), QPoint(989, 989))) << QSize();
        QTest::newRow("fondo transparente") << lienzo(800, 400, claro, QRect(QPoint(300, 100), QPoint(499, 299))) << QSize(208, 208);
        QImage img = lienzo(1000, 1000, blanco, QRect(QPoint(400, 400), QPoint(599, 599)));
        // (240, 240, 240) still counts as background, so the box stays on the central 200 × 200.
        img.setPixelColor(0, 0, QColor(240, 240, 240));
        QTest::newRow("casi blanco se ignora") << img << QSize(208, 208);
        // At 239 the corner pixel is content, and the box grows to (0, 0)–(599, 599), 600 × 600.
        // Its 12 px margin cannot go past the top-left edge, so only 12 is added: 612 × 612.
        img.setPixelColor(0, 0, QColor(239, 240, 240));
        QTest::newRow("239 ya es contenido") << img << QSize(612, 612);
        img = lienzo(1000, 1000, blanco, QRect(QPoint(400, 400), QPoint(599, 599)));
        // An alpha of 15 or less counts as empty; at 16 the corner counts as content, as the next
        // row shows.
        img.setPixelColor(0, 0, QColor(0, 0, 0, 15));
        QTest::newRow("alfa 15 se ignora") << img << QSize(208, 208);
        img.setPixelColor(0, 0, QColor(0, 0, 0, 16));
        QTest::newRow("alfa 16 ya es contenido") << img << QSize(612, 612);
    }

    // The content's box with a 2 % margin, unless it keeps 97 % or more of each side.
    void recorte()
    {
        QFETCH(QImage, imagen);
        QFETCH(QSize, resultado);
        const QByteArray entrada = codificar(imagen, "PNG");
        const QByteArray salida = logo_negocio::recortarMargenes(entrada);
        if (!resultado.isValid()) {
            // Unchanged means byte for byte, not just the same size after decoding.
            QCOMPARE(salida, entrada);
            return;
        }
        QVERIFY(salida != entrada);
        QCOMPARE(decodificada(salida).size(), resultado);
        // A trimmed result is always re-encoded as PNG, even though every input here is PNG
        // already.
        QCOMPARE(logo_negocio::mimeDe(salida), std::optional<QString>(QStringLiteral("image/png")));
    }

    void normalizar_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");       // empty: accepted
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QSize>("tam");
        QTest::addColumn<bool>("mismosBytes");
        // A single flat colour compresses so well that pngDeLargo can pad it to any size above the
        // plain file.
        const QImage lleno600 = lienzo(600, 600, QColor(20, 90, 200));
        const QByteArray png = codificar(lienzo(400, 300, Qt::white, QRect(40, 30, 320, 240)), "PNG");
        const QByteArray jpg = codificar(lienzo(400, 300, QColor(30, 60, 90)), "JPG", 90);
        QTest::newRow("vacío") << QByteArray() << "El archivo está vacío." << "" << QSize() << false;
        QTest::newRow("GIF con nombre de PNG") << kGif << "El archivo no es una imagen PNG o JPG válida." << "" << QSize() << false;
        QTest::newRow("texto") << QByteArray("no soy una imagen") << "El archivo no es una imagen PNG o JPG válida." << "" << QSize() << false;
        QTest::newRow("PNG cortado") << png.left(png.size() / 2) << "La imagen está dañada o usa un formato que no se puede leer." << "" << QSize()
                                     << false;
        QTest::newRow("JPEG cortado") << jpg.left(jpg.size() * 2 / 3) << "La imagen está dañada o usa un formato que no se puede leer." << ""
                                      << QSize() << false;
        // One bit per pixel and a single value keep the file small while 8000 × 5000 = 40
        // megapixels passes the 25-megapixel limit.
        QImage grande(8000, 5000, QImage::Format_Mono);
        grande.fill(1);
        QTest::newRow("40 megapíxeles") << codificar(grande, "PNG")
                                        << "La imagen es demasiado grande para un logo (más de 25 megapíxeles). Usa una versión más pequeña." << ""
                                        << QSize() << false;
        // 307 200 bytes is 300 × 1024. At exactly the limit the bytes pass untouched; one byte
        // more forces a re-encode at the same 600 × 600.
        QTest::newRow("PNG de 307.200 bytes") << pngDeLargo(lleno600, 307200) << "" << "image/png" << QSize(600, 600) << true;
        QTest::newRow("PNG de 307.201 bytes") << pngDeLargo(lleno600, 307201) << "" << "image/png" << QSize(600, 600) << false;
        QTest::newRow("JPEG pequeño queda igual") << jpg << "" << "image/jpeg" << QSize(400, 300) << true;
        // Bounded by 600 on the longer side: 1200 × 800 halves to 600 × 400 and comes back as PNG,
        // not JPEG.
        QTest::newRow("JPEG de 1200 × 800") << codificar(lienzo(1200, 800, QColor(200, 120, 40)), "JPG", 92) << "" << "image/png" << QSize(600, 400)
                                            << false;
        // The height is the longer side here: 900 → 600 scales 300 to 200.
        QTest::newRow("alto y angosto") << codificar(lienzo(300, 900, QColor(10, 10, 10)), "PNG") << "" << "image/png" << QSize(200, 600) << false;
        // The 320 × 240 block is trimmed to with 7 px a side, giving 334 × 254.
        QTest::newRow("PNG recortado") << png << "" << "image/png" << QSize(334, 254) << false;
        // Noise stays above 300 KB at every reduction size tried, so the pipeline gives up with
        // this message instead of returning an oversized file.
        QTest::newRow("ruido que no baja de 300 KB") << codificar(ruido(), "PNG")
                                                     << "No se pudo reducir la imagen por debajo de 300 KB. Prueba con un logo más simple "
                                                        "(menos colores o sin fotografía de fondo)."
                                                     << "" << QSize() << false;
    }

    void normalizar()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QFETCH(QString, tipo);
        QFETCH(QSize, tam);
        QFETCH(bool, mismosBytes);
        try {
            const LogoElegido l = logo_negocio::normalizarLogo(bytes);
            // An accepted input where the row expects an error fails here with that expected
            // message.
            QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("accepted, expected: ") + error));
            QVERIFY(l.bytes.size() <= logo_negocio::kMaxBytes);
            QCOMPARE(decodificada(l.bytes).size(), tam);
            // Says whether the pipeline passed the file through or rebuilt it; `mismosBytes` is
            // true only for inputs already within every limit.
            QCOMPARE(l.bytes == bytes, mismosBytes);
            QVERIFY(l.dataUri.startsWith(QStringLiteral("data:") + tipo + QStringLiteral(";base64,")));
            // The data URI must decode back to exactly the bytes returned, so what is stored is
            // what was validated.
            QCOMPARE(logo_negocio::bytesDeLogo(l.dataUri), std::optional<QByteArray>(l.bytes));
        } catch (const LogoInvalidoError &e) {
            // A refusal in a row that expects acceptance fails here, because `error` is empty.
            QCOMPARE(e.mensaje(), error);
        }
    }

    void uriYBytes_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QByteArray>("bytes");   // empty: nothing
        // The URI's base64 decodes to the 8 bytes given in the row.
        QTest::newRow("png") << "data:image/png;base64,iVBORw0KGgo=" << QByteArray("\x89PNG\r\n\x1a\n", 8);
        QTest::newRow("sin prefijo data") << "iVBORw0KGgo=" << QByteArray();
        QTest::newRow("sin coma") << "data:image/png;base64" << QByteArray();
        QTest::newRow("base64 inválido") << "data:image/png;base64,***" << QByteArray();
        QTest::newRow("vacío tras la coma") << "data:image/png;base64," << QByteArray();
        // Only the text after the first comma is decoded; the part before it is not checked, as
        // the bare "data:x" prefix shows.
        QTest::newRow("la primera coma manda") << "data:x,QUJD" << QByteArray("ABC");
    }

    void uriYBytes()
    {
        QFETCH(QString, texto);
        QFETCH(QByteArray, bytes);
        // An empty expected value stands for "no bytes", which is why the "vacío tras la coma" row
        // yields nothing rather than an empty array.
        QCOMPARE(logo_negocio::bytesDeLogo(texto), bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(bytes));
        QVERIFY(!logo_negocio::bytesDeLogo(std::nullopt));
        // dataUriDeLogo names a type only for PNG or JPEG signatures; GIF bytes and empty input
        // give nothing.
        QVERIFY(!logo_negocio::dataUriDeLogo(QByteArray("GIF89a")));
        QVERIFY(!logo_negocio::dataUriDeLogo(QByteArray()));
        // The four JPEG signature bytes are enough to pick image/jpeg; no full image is needed.
        QCOMPARE(*logo_negocio::dataUriDeLogo(QByteArray("\xFF\xD8\xFF\xE0", 4)), QStringLiteral("data:image/jpeg;base64,/9j/4A=="));
    }

    // The holder loads once per business and trims; a business without logo gives nothing; no
    // business, no request; a server that never answers gives nothing after the wait.
    void holderYEspera()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        AmbitoRaiz ambito;
        RegistroPut red;
        // Before login there is no business, so the wait gives nothing and no request goes out,
        // which `lecturas` confirms.
        QVERIFY(!esperar(logoParaImprimir(ambito)));
        QCOMPARE(red.lecturas, 0);
        iniciarSesion(ambito, n);
        QVERIFY(!esperar(logoParaImprimir(ambito)));
        // Login triggers one read; the new business has no logo, so the wait above gave nothing.
        QTRY_COMPARE(red.lecturas, 1);
        const QByteArray conMargen = codificar(lienzo(1000, 1000, Qt::white, QRect(QPoint(100, 300), QPoint(899, 699))), "PNG");
        QCOMPARE(http_->put(QStringLiteral("/api/negocio/%1/logo").arg(n.idNegocio), {{QStringLiteral("logo"), *logo_negocio::dataUriDeLogo(conMargen)}},
                            n.access)
                     .status,
                 200);
        // The PUT went through the test helper, not the holder, so the holder keeps its earlier
        // "no logo" until told to reload.
        QVERIFY(!esperar(logoParaImprimir(ambito)));   // held until invalidated
        ambito.de<LogoNegocioNotifier>().invalidar();
        const std::optional<QByteArray> logo = esperar(logoParaImprimir(ambito));
        QVERIFY(logo);
        // The holder trims what it loads: the 1000 × 1000 upload comes back as 832 × 432, as in
        // the "contenido centrado" row.
        QCOMPARE(decodificada(*logo).size(), QSize(832, 432));
        QTRY_COMPARE(red.lecturas, 2);
        QVERIFY(esperar(logoParaImprimir(ambito)));
        // Gives any stray request time to finish; the count staying at 2 shows a loaded logo is
        // served without another read.
        QTest::qWait(50);
        QCOMPARE(red.lecturas, 2);
        // Another business in the same run: the holder follows it.
        const NegocioPrueba otro = registrarNegocio(*http_, sufijo());
        iniciarSesion(ambito, otro);
        QTRY_COMPARE(red.lecturas, 3);
        QVERIFY(!esperar(logoParaImprimir(ambito)));
        // Logging out and resetting session data returns the holder to SinCargar, so the next
        // login loads afresh.
        ambito.auth().limpiar();
        ambito.reiniciarDatosDeSesion();
        QCOMPARE(ambito.de<LogoNegocioNotifier>().state().fase, LogoNegocioState::Fase::SinCargar);

        ServidorSimulado mudo;
        // This handler never calls Contestar, so every request to this server stays open.
        mudo.manejar([](const PeticionSimulada &, ServidorSimulado::Contestar) {});
        constantes::fijarDireccionServidor(mudo.url());
        AmbitoRaiz otroAmbito;
        iniciarSesion(otroAmbito, n);
        // With the 300 ms bound, the wait gives nothing even though the request never ends, and
        // the holder is left in Cargando.
        QVERIFY(!esperar(logoParaImprimir(otroAmbito, std::chrono::milliseconds(300))));
        QCOMPARE(otroAmbito.de<LogoNegocioNotifier>().state().fase, LogoNegocioState::Fase::Cargando);
    }

    void archivoRechazado_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mensaje");
        const QByteArray png = codificar(lienzo(200, 200, QColor(10, 120, 60)), "PNG");
        QImage grande(8000, 5000, QImage::Format_Mono);
        // Filled with zeros here; only the pixel count matters for the refusal.
        grande.fill(0);
        QTest::newRow("GIF con nombre de PNG") << kGif << "El archivo no es una imagen PNG o JPG válida.";
        QTest::newRow("PNG cortado") << png.left(png.size() - 20) << "La imagen está dañada o usa un formato que no se puede leer.";
        QTest::newRow("40 megapíxeles") << codificar(grande, "PNG")
                                        << "La imagen es demasiado grande para un logo (más de 25 megapíxeles). Usa una versión más pequeña.";
        // Empty bytes mark this row: the test hands the chooser a path that does not exist, so the
        // read itself fails.
        QTest::newRow("archivo que no se puede leer") << QByteArray() << "No se pudo leer el archivo.";
    }

    // A refused file shows the dialog's message; the image shown stays and nothing is uploaded.
    void archivoRechazado()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mensaje);
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n);
        QWidget ventana;
        ventana.resize(900, 700);
        ventana.show();
        // For the unreadable case, nothing is written, so the chooser's path names a missing file.
        const QString ruta = bytes.isEmpty() ? dir_.filePath(QStringLiteral("no-existe.png")) : archivo(QStringLiteral("logo.png"), bytes);
        logo_negocio::fijarSelectorDePrueba([ruta] { return std::optional<QString>(ruta); });
        const QByteArray actual = codificar(lienzo(120, 60, QColor(200, 30, 160)), "PNG");
        // The dialog opens already holding `actual`, so the test can check that a refusal keeps
        // it.
        ConfigNegocioModal::logo(&ventana, n.idNegocio, actual, {});
        QTRY_VERIFY(AppModal::superior(&ventana));
        auto *d = qobject_cast<DialogoLogo *>(AppModal::superior(&ventana)->cuerpo());
        QVERIFY(d);
        // Created after the dialog opens, so only traffic caused by the click is counted.
        RegistroPut red;
        QTest::mouseClick(d->findChild<AppButton *>(QStringLiteral("elegirLogo")), Qt::LeftButton);
        QTRY_COMPARE(d->mensaje(), mensaje);
        QVERIFY(d->findChild<AppAviso *>(QStringLiteral("mensajeLogo"))->isVisible());
        // The refused file does not replace the held bytes, and the preview keeps showing the old
        // image.
        QCOMPARE(d->bytes(), std::optional<QByteArray>(actual));
        QCOMPARE(d->findChild<PreviaLogo *>()->estado(), QStringLiteral("imagen"));
        // Save stays disabled because nothing changed; the 0 PUT count confirms it.
        QVERIFY(!d->findChild<AppButton *>(QStringLiteral("guardarLogo"))->isEnabled());
        QCOMPARE(red.puts, 0);
        // Closes the dialog so the next row starts with no modal open.
        AppModal::superior(&ventana)->cerrarCon({});
    }

    // The dialog at both sizes, in both themes and with the large text, for review.
    void capturas()
    {
        const QByteArray logo = codificar(lienzo(480, 200, Qt::white, QRect(20, 20, 440, 160), QColor(30, 90, 200)), "PNG");
        // Eight captures: 2 themes × 2 window sizes × 2 text scales.
        for (const bool oscuro : {false, true})
            for (const QSize tam : {QSize(1200, 800), QSize(1920, 1080)})
                for (const qreal escala : {1.0, 1.15}) {
                    AppTheme::fijarEscalaTexto(escala);
                    aplicarTema(*qApp, oscuro, false);
                    QWidget ventana;
                    ventana.resize(tam);
                    ventana.show();
                    // Business 1 is never saved to here; the dialog only needs to open for the
                    // capture.
                    ConfigNegocioModal::logo(&ventana, 1, logo, {});
                    QTRY_VERIFY(AppModal::superior(&ventana));
                    captura(&ventana, QStringLiteral("logo_%1_%2x%3%4.png")
                                          .arg(oscuro ? QStringLiteral("oscuro") : QStringLiteral("claro"))
                                          .arg(tam.width())
                                          .arg(tam.height())
                                          .arg(escala > 1 ? QStringLiteral("_grande") : QString()));
                    AppModal::superior(&ventana)->cerrarCon({});
                }
        // Restores the normal text scale and the light theme so later tests do not inherit the
        // last combination.
        AppTheme::fijarEscalaTexto(1.0);
        aplicarTema(*qApp, false, false);
    }

    // Choose, save, then print: the report carries the saved logo; "Quitar" and save removes it.
    void elegirGuardarEImprimir()
    {
        const NegocioPrueba n = registrarNegocio(*http_, sufijo());
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n);
        QWidget ventana;
        ventana.resize(900, 700);
        ventana.show();
        // Magenta on a wide white margin: the trim keeps the mark.
        const QString ruta = archivo(QStringLiteral("marca.jpg"), codificar(lienzo(1600, 1000, Qt::white, QRect(500, 300, 600, 400),
                                                                                   QColor(255, 0, 255)),
                                                                            "JPG", 95));
        // The chooser override returns this JPEG path, so clicking "elegirLogo" needs no real file
        // dialog.
        logo_negocio::fijarSelectorDePrueba([ruta] { return std::optional<QString>(ruta); });
        // The outer optional records whether the callback ran at all; the inner one holds bytes
        // after a save and nothing after a removal.
        std::optional<std::optional<QByteArray>> recibido;
        // Opened with no logo, so the dialog starts in "sinLogo", with "Quitar" hidden and save
        // disabled.
        ConfigNegocioModal::logo(&ventana, n.idNegocio, std::nullopt, [&recibido](const std::optional<QByteArray> &b) { recibido = b; });
        QTRY_VERIFY(AppModal::superior(&ventana));
        auto *d = qobject_cast<DialogoLogo *>(AppModal::superior(&ventana)->cuerpo());
        QCOMPARE(d->findChild<PreviaLogo *>()->estado(), QStringLiteral("sinLogo"));
        auto *elegir = d->findChild<AppButton *>(QStringLiteral("elegirLogo"));
        QCOMPARE(elegir->text(), QStringLiteral("Elegir imagen"));
        QVERIFY(!d->findChild<AppButton *>(QStringLiteral("quitarLogo"))->isVisible());
        QVERIFY(!d->findChild<AppButton *>(QStringLiteral("guardarLogo"))->isEnabled());
        QTest::mouseClick(elegir, Qt::LeftButton);
        // The file is read and normalised asynchronously, so this waits for the dialog to report
        // the change.
        QTRY_VERIFY(d->cambiado());
        QCOMPARE(elegir->text(), QStringLiteral("Cambiar imagen"));
        QCOMPARE(d->findChild<PreviaLogo *>()->estado(), QStringLiteral("imagen"));
        QVERIFY(d->findChild<AppButton *>(QStringLiteral("quitarLogo"))->isVisible());
        captura(&ventana, QStringLiteral("logo_dialogo.png"));
        // Created after choosing, so the count measures only the save's PUT.
        RegistroPut red;
        QTest::mouseClick(d->findChild<AppButton *>(QStringLiteral("guardarLogo")), Qt::LeftButton);
        QTRY_VERIFY(!AppModal::superior(&ventana));
        QTRY_COMPARE(red.puts, 1);
        QVERIFY(recibido && *recibido);
        // The server keeps a data URI; its type depends on what the pipeline produced, so only the
        // "data:image/" prefix is checked.
        QVERIFY(logoEnServidor(n).toString().startsWith(QStringLiteral("data:image/")));

        // What a printed report asks for: the logo holder's bytes, on the report's first page.
        const std::optional<QByteArray> logo = esperar(logoParaImprimir(ambito));
        QVERIFY(logo);
        const pdf::Documento doc = ReportePdf::documento(muestras::ventas(3), logo, QStringLiteral("Ferretería La 80 · NIT 900123456"), false);
        // The first page shows the logo once; the same report without a logo has no image at all.
        QCOMPARE(registrarPagina(doc, 0).imagenes.size(), 1);
        QCOMPARE(registrarPagina(ReportePdf::documento(muestras::ventas(3), std::nullopt, QStringLiteral("Orvane VEL"), false), 0).imagenes.size(),
                 0);
        const QByteArray pdfBytes = ReportePdf::construir(muestras::ventas(3), logo, QStringLiteral("Ferretería La 80 · NIT 900123456"));
        const QString salida = carpetaSalidaPruebas() + QStringLiteral("/reporte_con_logo");
        QFile f(salida + QStringLiteral(".pdf"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(pdfBytes) == pdfBytes.size());
        f.close();
        // Rendering runs only when ejecutarPoppler reports success, so the pixel check below is
        // skipped where pdftoppm is not available.
        if (ejecutarPoppler(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                                         QStringLiteral("-singlefile"), f.fileName(), salida})) {
            const QImage pagina(salida + QStringLiteral(".png"));
            int magenta = 0;
            // Only the top quarter of the page is scanned, where the header with the logo is
            // drawn.
            for (int y = 0; y < pagina.height() / 4; ++y)
                for (int x = 0; x < pagina.width(); ++x) {
                    const QColor c = pagina.pixelColor(x, y);
                    // Loose thresholds on the magenta (255, 0, 255) allow for JPEG and rasterising
                    // at 60 dpi.
                    magenta += (c.red() > 200 && c.blue() > 200 && c.green() < 80) ? 1 : 0;
                }
            QVERIFY2(magenta > 100, qPrintable(QString::number(magenta)));
        }

        // Remove it.
        ConfigNegocioModal::logo(&ventana, n.idNegocio, logo, [&recibido](const std::optional<QByteArray> &b) { recibido = b; });
        QTRY_VERIFY(AppModal::superior(&ventana));
        d = qobject_cast<DialogoLogo *>(AppModal::superior(&ventana)->cuerpo());
        QTest::mouseClick(d->findChild<AppButton *>(QStringLiteral("quitarLogo")), Qt::LeftButton);
        // "Quitar" only clears the preview; nothing is sent until the next click saves.
        QCOMPARE(d->findChild<PreviaLogo *>()->estado(), QStringLiteral("sinLogo"));
        QTest::mouseClick(d->findChild<AppButton *>(QStringLiteral("guardarLogo")), Qt::LeftButton);
        QTRY_VERIFY(!AppModal::superior(&ventana));
        // The callback ran with no bytes, the removal's signal to the caller.
        QVERIFY(recibido && !*recibido);
        // After the removal the server's "logo" value is null, not an empty string.
        QVERIFY(logoEnServidor(n).isNull());
    }
};

// Qt Test builds the application and runs initTestCase, each test slot between init and cleanup,
// and then cleanupTestCase.
QTEST_MAIN(TstLogoNegocio)
#include "tst_logo_negocio.moc"
