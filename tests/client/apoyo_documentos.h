#pragma once
// Helpers of the document tests: a paint device that records what a page draws (texts with
// their positions, filled rectangles, images), PDF checks through poppler-utils when present, and
// the folder where sample documents are written for review.
#include "pdf/documento_pdf.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTextItem>
#include <QTimer>

#include <optional>

// The PNG bytes of an image of ancho × alto filled with one colour (logos of the documents).
inline QByteArray pngLleno(int ancho, int alto, const QColor &color = QColor(20, 90, 160))
{
    QImage img(ancho, alto, QImage::Format_ARGB32);
    img.fill(color);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

struct TextoDibujado {
    QString texto;
    QPointF posicion;   // baseline origin, in page points
};

class MotorRegistro : public QPaintEngine {
public:
    MotorRegistro() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &estado) override
    {
        if (estado.state() & QPaintEngine::DirtyTransform)
            transformacion_ = estado.transform();
    }
    void drawTextItem(const QPointF &p, const QTextItem &ti) override
    {
        textos.append({ti.text(), transformacion_.map(p)});
    }
    void drawRects(const QRectF *rects, int n) override
    {
        for (int i = 0; i < n; ++i)
            rectangulos.append(transformacion_.mapRect(rects[i]));
    }
    void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &) override { imagenes.append(transformacion_.mapRect(r)); }
    void drawImage(const QRectF &r, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
    {
        imagenes.append(transformacion_.mapRect(r));
    }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }

    QList<TextoDibujado> textos;
    QList<QRectF> rectangulos;
    QList<QRectF> imagenes;

private:
    QTransform transformacion_;
};

class DispositivoRegistro : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &motor; }
    mutable MotorRegistro motor;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmWidth:
        case PdmHeight:
            return 100000;
        case PdmWidthMM:
        case PdmHeightMM:
            return 35277;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }
};

// What page `indice` of the document draws.
struct RegistroPagina {
    QList<TextoDibujado> textos;
    QList<QRectF> rectangulos;
    QList<QRectF> imagenes;
    QString todo() const
    {
        QStringList t;
        for (const auto &x : textos)
            t << x.texto;
        return t.join(QLatin1Char(' '));
    }
};

inline RegistroPagina registrarPagina(const pdf::Documento &doc, int indice)
{
    DispositivoRegistro d;
    {
        QPainter p(&d);
        doc.pintarPagina(p, indice);
    }
    return {d.motor.textos, d.motor.rectangulos, d.motor.imagenes};
}

// The output of a poppler-utils tool, or nothing when the tool is not installed or fails.
inline std::optional<QString> ejecutarPoppler(const QString &programa, const QStringList &args)
{
    const QString ruta = QStandardPaths::findExecutable(programa);
    if (ruta.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(ruta, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Number of pages of a PDF: pdfinfo when present, else the page objects in the bytes.
inline int contarPaginas(const QString &archivo, const QByteArray &bytes)
{
    if (const auto info = ejecutarPoppler(QStringLiteral("pdfinfo"), {archivo})) {
        for (const QString &l : info->split(QLatin1Char('\n')))
            if (l.startsWith(QLatin1String("Pages:")))
                return l.mid(6).trimmed().toInt();
        return -1;
    }
    int n = 0;
    for (qsizetype i = bytes.indexOf("/Type /Page"); i >= 0; i = bytes.indexOf("/Type /Page", i + 1))
        if (bytes.mid(i, 12) != "/Type /Pages")
            ++n;
    return n;
}

// The folder where the tests leave sample documents for review (ORVANE_TEST_OUTPUT, else a
// folder under the temporary folder).
inline QString carpetaSalidaDocumentos()
{
    QString base = qEnvironmentVariable("ORVANE_TEST_OUTPUT");
    if (base.isEmpty())
        base = QDir::temp().filePath(QStringLiteral("orvane-test-output"));
    const QString carpeta = QDir(base).filePath(QStringLiteral("documentos"));
    QDir().mkpath(carpeta);
    return carpeta;
}

// Writes the document, renders it to PNG for review and returns its text as pdftotext reads it.
inline QString textoDelPdf(const pdf::Documento &doc, const QString &nombre)
{
    const QString ruta = carpetaSalidaDocumentos() + QLatin1Char('/') + nombre + QStringLiteral(".pdf");
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly) || f.write(doc.pdf()) < 0)
        return {};
    f.close();
    ejecutarPoppler(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"), ruta,
                                                 carpetaSalidaDocumentos() + QLatin1Char('/') + nombre});
    // pdftotext joins "fi" into its ligature.
    return ejecutarPoppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), ruta, QStringLiteral("-")})
        .value_or(QString())
        .replace(QChar(0xFB01), QStringLiteral("fi"));
}

// The text holds `t`, blanks compared as one (the extraction shortens runs of blanks).
inline bool contieneTexto(const QString &txt, const char *t)
{
    return txt.simplified().contains(QString::fromUtf8(t).simplified());
}

// The amount at the end of the printed line that starts with `etiqueta` ("- $ 4.000" gives −4000).
inline std::optional<qint64> importeImpreso(const QString &txt, const QString &etiqueta)
{
    static const QRegularExpression re(QStringLiteral("^\\s*(.+?)\\s{2,}(-\\s)?\\$\\s([\\d.]+)\\s*$"));
    for (const QString &l : txt.split(QLatin1Char('\n'))) {
        const auto m = re.match(l);
        if (m.hasMatch() && m.captured(1).trimmed() == etiqueta) {
            const qint64 v = m.captured(3).remove(QLatin1Char('.')).toLongLong();
            return m.captured(2).isEmpty() ? v : -v;
        }
    }
    return std::nullopt;
}

// The printed rows between "Subtotal" and the TOTAL add up to the TOTAL.
inline void cuadraElTotal(const QString &txt, const QStringList &filas)
{
    qint64 suma = 0;
    for (const QString &f : filas) {
        const auto v = importeImpreso(txt, f);
        QVERIFY2(v, qPrintable(QStringLiteral("row not printed: ") + f));
        suma += *v;
    }
    const auto total = importeImpreso(txt, QStringLiteral("TOTAL"));
    QVERIFY2(total, "TOTAL not printed");
    QCOMPARE(suma, *total);
}

// The print dialog open now, if any.
inline QPrintDialog *dialogoImpresionAbierto()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QPrintDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Watches for the print dialog while it lives: notes the job name and cancels the dialog.
struct VigiaImpresion {
    QString trabajo;
    QTimer reloj;
    VigiaImpresion()
    {
        QObject::connect(&reloj, &QTimer::timeout, [this] {
            if (QPrintDialog *d = dialogoImpresionAbierto()) {
                trabajo = d->printer()->docName();
                d->reject();
            }
        });
        reloj.start(20);
    }
};
