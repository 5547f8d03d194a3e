#include "utils/export/impresion.h"

#include "utils/espera_dialogo.h"
#include "utils/export/error_exportacion.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include <cmath>
#include <memory>

namespace impresion {

pdf::FormatoPagina formatoImprimible(const pdf::Documento &documento)
{
    const auto paginas = documento.paginas();
    if (!paginas.isEmpty()) {
        const pdf::FormatoPagina &f = paginas.first().formato;
        if (std::isfinite(f.ancho) && f.ancho > 0 && f.altoFinito() && f.alto > 0)
            return f;
    }
    return pdf::FormatoPagina::a4();
}

QPageLayout disposicionImprimible(const pdf::Documento &documento)
{
    const pdf::FormatoPagina f = formatoImprimible(documento);
    const bool apaisada = f.ancho > f.alto;
    const QSizeF vertical = apaisada ? QSizeF(f.alto, f.ancho) : QSizeF(f.ancho, f.alto);
    QPageLayout l(QPageSize(vertical, QPageSize::Point, QString(), QPageSize::FuzzyMatch),
                  apaisada ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(), QPageLayout::Point);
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
}
