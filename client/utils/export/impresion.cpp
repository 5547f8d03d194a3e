#include "utils/export/impresion.h"

#include "widgets/shared/espera_dialogo.h"
#include "utils/export/error_exportacion.h"
#include "utils/export/guardar_archivo_io.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTimer>

#include <cmath>
#include <memory>

namespace impresion {

pdf::FormatoPagina formatoImprimible(const pdf::Documento &documento)
{
    const auto paginas = documento.paginas();
    if (!paginas.isEmpty()) {
        pdf::FormatoPagina f = paginas.first().formato;
        if (std::isfinite(f.ancho) && f.ancho > 0 && f.altoFinito() && f.alto > 0)
            return f;
        // A roll: its width, and the height its content took when laid out.
        const double alto = paginas.first().tamano.height();
        if (std::isfinite(f.ancho) && f.ancho > 0 && std::isfinite(alto) && alto > 0) {
            f.alto = alto;
            return f;
        }
    }
    return pdf::FormatoPagina::a4();
}

bool esRollo(const pdf::Documento &documento)
{
    const auto paginas = documento.paginas();
    return !paginas.isEmpty() && !paginas.first().formato.altoFinito();
}

QPageLayout disposicionImprimible(const pdf::Documento &documento)
{
    const pdf::FormatoPagina f = formatoImprimible(documento);
    const bool rollo = esRollo(documento);
    const bool apaisada = !rollo && f.ancho > f.alto;
    // A roll's page is rounded up to whole points, as page sizes are kept: its last line is never cut.
    const QSizeF vertical = apaisada ? QSizeF(f.alto, f.ancho) : QSizeF(f.ancho, rollo ? std::ceil(f.alto) : f.alto);
    // A ticket's page is exactly the roll's width and its own height (no standard paper is near it).
    const QPageSize tam = rollo ? QPageSize(vertical, QPageSize::Point, QStringLiteral("Rollo %1 mm").arg(qRound(f.ancho / 72.0 * 25.4)),
                                            QPageSize::ExactMatch)
                                : QPageSize(vertical, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    QPageLayout l(tam, apaisada ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(), QPageLayout::Point);
    l.setMode(QPageLayout::StandardMode);
    l.setMargins(f.margenes);
    return l;
}

void imprimirEn(QPrinter &impresora, const pdf::Documento &documento)
{
    const auto paginas = documento.paginas();
    impresora.setFullPage(true);
    QPainter p;
    if (!p.begin(&impresora))
        throw ErrorExportacion(QStringLiteral("la impresora no está disponible"));
    const QRectF hoja = impresora.paperRect(QPrinter::Point);
    const double sx = impresora.logicalDpiX() / 72.0, sy = impresora.logicalDpiY() / 72.0;
    bool primeraHoja = true;
    for (int i = 0; i < paginas.size(); ++i) {
        const QSizeF tam = paginas[i].tamano;
        const double k = (hoja.width() > 0 && tam.width() > hoja.width()) ? hoja.width() / tam.width() : 1.0;
        // Height of the page that fits on one sheet, in the page's own points.
        const double porHoja = hoja.height() > 0 ? hoja.height() / k : tam.height();
        const int hojas = std::max(1, int(std::ceil(tam.height() / porHoja - 1e-6)));
        for (int h = 0; h < hojas; ++h) {
            if (!primeraHoja && !impresora.newPage()) {
                p.end();
                throw ErrorExportacion(QStringLiteral("la impresora no aceptó la página %1").arg(i + 1));
            }
            primeraHoja = false;
            p.save();
            p.scale(sx * k, sy * k);
            p.translate(0, -h * porHoja);
            if (hojas > 1)
                p.setClipRect(QRectF(0, h * porHoja, tam.width(), porHoja));
            documento.pintarPagina(p, i);
            p.restore();
        }
    }
    if (!p.end() || impresora.printerState() == QPrinter::Error)
        throw ErrorExportacion(QStringLiteral("la impresión no se completó"));
}

QCoro::Task<void> imprimirDocumento(pdf::Documento documento, QString nombreTrabajo, QWidget *padre)
{
    documento.paginas();   // laid out before the dialog: a layout failure reaches the caller first
    auto impresora = std::make_unique<QPrinter>(QPrinter::HighResolution);
    impresora->setDocName(nombreTrabajo);
    impresora->setCreator(QStringLiteral("Orvane VEL"));
    impresora->setPageLayout(disposicionImprimible(documento));
    if (!padre)
        padre = QApplication::activeWindow();
    QPointer<QPrintDialog> dialogo = new QPrintDialog(impresora.get(), padre);
    dialogo->setWindowTitle(QStringLiteral("Imprimir"));
    dialogo->open();
    const int resultado = co_await EsperaDialogo(dialogo);
    delete dialogo.data();
    if (resultado != QDialog::Accepted)
        co_return;
    imprimirEn(*impresora, documento);
}

QCoro::Task<std::optional<QString>> guardarPdfComo(pdf::Documento documento, QString nombreSugerido, QWidget *padre)
{
    // Written before the dialog opens: a layout or writer failure reaches the caller first.
    const QByteArray bytes = documento.pdf();
    if (!padre)
        padre = QApplication::activeWindow();
    QPointer<QFileDialog> dialogo = new QFileDialog(padre, QStringLiteral("Guardar PDF"), QDir(guardar_archivo_io::carpetaDestino()).filePath(nombreSugerido),
                                                    QStringLiteral("Documentos PDF (*.pdf)"));
    dialogo->setAcceptMode(QFileDialog::AcceptSave);
    dialogo->setDefaultSuffix(QStringLiteral("pdf"));
    dialogo->open();
    const int resultado = co_await EsperaDialogo(dialogo);
    const QString ruta = dialogo && resultado == QDialog::Accepted && !dialogo->selectedFiles().isEmpty() ? dialogo->selectedFiles().first() : QString();
    delete dialogo.data();
    if (ruta.isEmpty())
        co_return std::nullopt;
    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(bytes) != bytes.size() || !archivo.commit())
        throw ErrorExportacion(QStringLiteral("no se pudo escribir %1").arg(QDir::toNativeSeparators(ruta)));
    co_return ruta;
}
}
