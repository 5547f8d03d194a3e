/*
 * Turns a laid-out document into a page layout for the print dialog and paints its pages onto the
 * printer, or writes it as a PDF where the user chooses. The layout comes from the first page's
 * format. Once the dialog is accepted, Hojas draws each page at its real size and splits tall
 * pages across sheets. The printer and the dialog live in the coroutine frame across the wait, and
 * the dialog is deleted before any painting starts.
 */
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
        // A page with a finite positive width and height is used as it is; anything else is
        // treated as a roll or falls through to A4.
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
    return disposicionImprimible(formatoImprimible(documento), esRollo(documento));
}

QPageLayout disposicionImprimible(const pdf::FormatoPagina &f, bool rollo)
{
    // A landscape format is handed to QPageSize with its sides swapped and marked Landscape, so an
    // 842 × 595 page becomes A4 turned sideways.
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

namespace {
// A started printer taking pages one at a time: each drawn at its real size from the sheet's
// top-left corner, scaled down only when wider than the sheet, continued on further sheets when
// taller than one.
class Hojas {
public:
    explicit Hojas(QPrinter &impresora) : impresora_(impresora)
    {
        // With full page, coordinates start at the paper's corner rather than inside the printable
        // area, which is where pages are drawn from.
        impresora.setFullPage(true);
        if (!p_.begin(&impresora))
            throw ErrorExportacion(QStringLiteral("la impresora no está disponible"));
        hoja_ = impresora.paperRect(QPrinter::Point);
        // These turn points into printer units: at 600 dpi one point is 600 ÷ 72 ≈ 8.33 units.
        sx_ = impresora.logicalDpiX() / 72.0;
        sy_ = impresora.logicalDpiY() / 72.0;
    }
    ~Hojas()
    {
        if (p_.isActive())
            p_.end();
    }

    void pagina(const QSizeF &tam, const Pintura &pintar)
    {
        ++paginas_;
        // Example: an 842-point-wide page on a 595.28-point sheet gives k ≈ 0.707, so one sheet
        // holds 841.89 ÷ 0.707 ≈ 1190.6 points of the page's height.
        const double k = (hoja_.width() > 0 && tam.width() > hoja_.width()) ? hoja_.width() / tam.width() : 1.0;
        // Height of the page that fits on one sheet, in the page's own points.
        const double porHoja = hoja_.height() > 0 ? hoja_.height() / k : tam.height();
        // Example: an 80 mm roll 2000 points tall on A4 gives 2000 ÷ 841.89 ≈ 2.38, so 3 sheets.
        // The 1e-6 keeps a page exactly one sheet tall from counting as two after rounding.
        const int hojas = std::max(1, int(std::ceil(tam.height() / porHoja - 1e-6)));
        for (int h = 0; h < hojas; ++h) {
            // A new sheet starts before every sheet but the job's very first, so page breaks and
            // split pages follow the same path.
            if (!primeraHoja_ && !impresora_.newPage()) {
                p_.end();
                throw ErrorExportacion(QStringLiteral("la impresora no aceptó la página %1").arg(paginas_));
            }
            primeraHoja_ = false;
            p_.save();
            // After scaling, the translation lifts band h, which starts at h × porHoja page
            // points, to the sheet's top. The clip keeps neighbouring bands off this sheet.
            p_.scale(sx_ * k, sy_ * k);
            p_.translate(0, -h * porHoja);
            if (hojas > 1)
                p_.setClipRect(QRectF(0, h * porHoja, tam.width(), porHoja));
            pintar(p_);
            p_.restore();
        }
    }

    void terminar()
    {
        // Both the painter's end and the printer's state are checked, since a printer can fail
        // after taking every page.
        if (!p_.end() || impresora_.printerState() == QPrinter::Error)
            throw ErrorExportacion(QStringLiteral("la impresión no se completó"));
    }

private:
    QPrinter &impresora_;
    QPainter p_;
    QRectF hoja_;
    double sx_ = 1, sy_ = 1;
    bool primeraHoja_ = true;
    int paginas_ = 0;
};
}

void imprimirEn(QPrinter &impresora, const pdf::Documento &documento)
{
    const auto paginas = documento.paginas();
    Hojas hojas(impresora);
    for (int i = 0; i < paginas.size(); ++i)
        hojas.pagina(paginas[i].tamano, [&documento, i](QPainter &p) { documento.pintarPagina(p, i); });
    hojas.terminar();
}

QCoro::Task<void> imprimirDocumento(pdf::Documento documento, QString nombreTrabajo, QWidget *padre)
{
    documento.paginas();   // laid out before the dialog: a layout failure reaches the caller first
    // The lambda reads documento from the coroutine frame, which lasts until printing is done.
    co_await imprimirPorPaginas(disposicionImprimible(documento), std::move(nombreTrabajo), padre, [&documento](const PaginaImpresa &imprimir) {
        const auto paginas = documento.paginas();
        for (int i = 0; i < paginas.size(); ++i)
            imprimir(paginas[i].tamano, [&documento, i](QPainter &p) { documento.pintarPagina(p, i); });
    });
}

QCoro::Task<void> imprimirPorPaginas(QPageLayout disposicion, QString nombreTrabajo, QWidget *padre,
                                     std::function<void(const PaginaImpresa &)> producir)
{
    // Held in the frame, so it outlives the dialog's wait; the dialog edits this printer's
    // settings in place.
    auto impresora = std::make_unique<QPrinter>(QPrinter::HighResolution);
    impresora->setDocName(nombreTrabajo);
    impresora->setCreator(QStringLiteral("Orvane VEL"));
    impresora->setPageLayout(disposicion);
    if (!padre)
        padre = QApplication::activeWindow();
    // If padre is destroyed during the wait, it takes the dialog with it. The pointer then goes
    // null and the delete below does nothing.
    QPointer<QPrintDialog> dialogo = new QPrintDialog(impresora.get(), padre);
    dialogo->setWindowTitle(QStringLiteral("Imprimir"));
    dialogo->open();
    const int resultado = co_await EsperaDialogo(dialogo);
    delete dialogo.data();
    if (resultado != QDialog::Accepted)
        co_return;
    // The printer starts only here, with the settings the user accepted.
    Hojas hojas(*impresora);
    producir([&hojas](const QSizeF &tam, const Pintura &pintar) { hojas.pagina(tam, pintar); });
    hojas.terminar();
}

QCoro::Task<std::optional<QString>> guardarPdfComo(pdf::Documento documento, QString nombreSugerido, QWidget *padre)
{
    // Written before the dialog opens: a layout or writer failure reaches the caller first.
    const QByteArray bytes = documento.pdf();
    if (!padre)
        padre = QApplication::activeWindow();
    // The dialog opens in the download folder with the suggested name. setDefaultSuffix adds
    // ".pdf" when the user types a name without one.
    QPointer<QFileDialog> dialogo = new QFileDialog(padre, QStringLiteral("Guardar PDF"), QDir(guardar_archivo_io::carpetaDestino()).filePath(nombreSugerido),
                                                    QStringLiteral("Documentos PDF (*.pdf)"));
    dialogo->setAcceptMode(QFileDialog::AcceptSave);
    dialogo->setDefaultSuffix(QStringLiteral("pdf"));
    dialogo->open();
    const int resultado = co_await EsperaDialogo(dialogo);
    // A dialog destroyed during the wait, a cancel or an empty selection all give an empty path,
    // and the call ends with nothing.
    const QString ruta = dialogo && resultado == QDialog::Accepted && !dialogo->selectedFiles().isEmpty() ? dialogo->selectedFiles().first() : QString();
    delete dialogo.data();
    if (ruta.isEmpty())
        co_return std::nullopt;
    // QSaveFile writes a temporary file and renames it on commit, so an existing file is replaced
    // only by a whole PDF.
    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(bytes) != bytes.size() || !archivo.commit())
        throw ErrorExportacion(QStringLiteral("no se pudo escribir %1").arg(QDir::toNativeSeparators(ruta)));
    co_return ruta;
}
}
