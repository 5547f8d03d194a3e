/*
 * Reads a report's rows for the writers, one page at a time. The constructor drops the hidden
 * columns and keeps the loader only for a paged document. `recorrer` then either hands over the
 * document's own rows once, or loads pages 1 to N. It takes N and the totals afresh from each
 * reply.
 */
#include "utils/export/reporte_fuente.h"

#include <stdexcept>

FuenteReporte::FuenteReporte(ReporteData documento, CargaPagina cargar, QSet<QString> ocultas, int porPeticion)
    : documento_(ocultas.isEmpty() ? std::move(documento) : documento.sinColumnas(ocultas)), porPeticion_(std::max(1, porPeticion))
{
    if (documento_.tieneMasPaginas() && cargar)
        cargar_ = std::move(cargar);
}

QCoro::Task<QJsonObject> FuenteReporte::recorrer(PorPagina porPagina) const
{
    if (!cargar_) {
        porPagina(documento_.filas);
        co_return documento_.totales;
    }
    // Kept in the frame: the caller may drop its source while a page is being read.
    const CargaPagina cargar = cargar_;
    const int porPeticion = porPeticion_;
    QJsonObject totales = documento_.totales;
    int paginas = 1;
    for (int n = 1; n <= paginas; ++n) {
        std::optional<ReporteData> r = co_await cargar(n, porPeticion);
        if (!r)
            throw std::runtime_error(QStringLiteral("No se pudo leer la página %1 del reporte").arg(n).toStdString());
        totales = r->totales;
        // The loop's bound is reset from every reply. A reply without paging info stops the loop
        // after the page just read.
        paginas = r->pagina ? r->pagina->totalPaginas : 1;
        porPagina(r->filas);
    }
    co_return totales;
}
