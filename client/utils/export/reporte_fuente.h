#pragma once
// Where the report writers take a report's rows from, one page at a time: the document as it was
// opened (title, columns, summaries, the rows of the page it came with) and, for a paged report,
// what reads page n. The writers write each page's rows and drop them before the next is read, so
// a year of ledger lines is never all in memory. A report that is not paged is a source of one page.
//
//   FuenteReporte fuente(documento, cargar, ocultas);   // or FuenteReporte(documento)
//   const QJsonObject totales = co_await fuente.recorrer([&](const QList<QJsonObject> &filas) { escribir(filas); });
#include "models/reporte_data.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QCoroTask>

#include <functional>
#include <optional>

class FuenteReporte {
public:
    // Reads one page of the report: `pagina` from 1 with `porPagina` rows.
    using CargaPagina = std::function<QCoro::Task<std::optional<ReporteData>>(int pagina, int porPagina)>;
    using PorPagina = std::function<void(const QList<QJsonObject> &filas)>;
    // The rows of each read.
    static constexpr int kFilasPorPeticion = 5000;

    // A paged document (documento.tieneMasPaginas()) with `cargar` is read from its first page,
    // `porPeticion` rows at a time; any other is its own rows. The writers never see the columns
    // in `ocultas`.
    explicit FuenteReporte(ReporteData documento, CargaPagina cargar = {}, QSet<QString> ocultas = {}, int porPeticion = kFilasPorPeticion);

    // Everything but the rows: title, period, columns (without the hidden ones), summaries and
    // tables of the document as opened. Its rows are those of the page it came with.
    const ReporteData &documento() const { return documento_; }
    // More than one page will be read.
    bool paginada() const { return bool(cargar_); }

    // Hands each page's rows to `porPagina` in order and completes with the totals of the last
    // page read. Throws std::runtime_error "No se pudo leer la página N del reporte" when a read
    // fails; what was handed out before stays handed out.
    QCoro::Task<QJsonObject> recorrer(PorPagina porPagina) const;

private:
    ReporteData documento_;
    CargaPagina cargar_;
    int porPeticion_;
};
