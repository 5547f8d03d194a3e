#pragma once
// Sample report documents shared by the report tests.
#include "models/reporte_data.h"
#include "utils/export/reporte_fuente.h"

#include <QJsonArray>
#include <QSet>

namespace muestras {
inline QString s(const char *t) { return QString::fromUtf8(t); }

inline ReporteColumna col(const char *clave, const char *etiqueta, const char *tipo = "texto", const char *alinear = "izq")
{
    return {s(clave), s(etiqueta), s(tipo), s(alinear)};
}

// Sales by product: text, number, money, percentage and date columns, `filas` rows (every fifth
// emphasised, the third informative), totals without the first column.
inline ReporteData ventas(int filas = 12)
{
    ReporteData r;
    r.titulo = s("Ventas por producto");
    r.subtitulo = s("Incluye solo ventas pagadas");
    r.desde = s("2025-01-01");
    r.hasta = s("2025-01-31");
    r.columnas = {col("producto", "Producto"), col("cantidad", "Cantidad", "numero", "der"), col("total", "Total", "moneda", "der"),
                  col("margen", "Margen", "porcentaje", "centro"), col("fecha", "Última venta", "fecha", "izq")};
    for (int i = 0; i < filas; ++i) {
        QJsonObject f{{s("producto"), s("Producto de prueba número %1").arg(i + 1)},
                      {s("cantidad"), 1.5 * (i + 1)},
                      {s("total"), 12500.0 * (i + 1)},
                      {s("margen"), 12.5 + i},
                      {s("fecha"), s("2025-01-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))}};
        if (i % 5 == 4)
            f.insert(s("destacado"), true);
        if (i == 2)
            f.insert(s("informativo"), true);
        r.filas << f;
    }
    r.totales = {{s("cantidad"), 117}, {s("total"), 975000}};
    return r;
}

// The register shift detail: two columns, a cash count and a hidden-in-exports column.
inline ReporteData caja()
{
    ReporteData r;
    r.titulo = s("Movimientos de caja");
    r.columnas = {col("concepto", "Concepto"), col("monto", "Monto", "moneda", "der")};
    r.filas = {{{s("concepto"), s("Venta V-0001")}, {s("monto"), 45000}},
               {{s("concepto"), s("Pago a proveedor")}, {s("monto"), -12000}},
               {{s("concepto"), s("Subtotal")}, {s("monto"), 33000}, {s("destacado"), true}}};
    r.totales = {{s("monto"), 33000}};
    r.meta = {{s("saldo_esperado"), 133000}, {s("base_inicial"), 100000}, {s("total_entradas"), 45000}, {s("total_salidas"), 12000}};
    return r;
}

// Receivables with a per-row breakdown, a note, an extra table and the portfolio cross-check.
inline ReporteData cartera()
{
    ReporteData r;
    r.titulo = s("Cuentas por cobrar");
    r.columnas = {col("cliente", "Cliente"), col("monto", "Monto", "moneda", "der"), col("abonado", "Abonado", "moneda", "der"),
                  col("saldo", "Saldo", "moneda", "der")};
    for (int i = 0; i < 6; ++i) {
        QJsonObject f{{s("cliente"), s("Cliente %1 & <Hijos>").arg(i + 1)}, {s("monto"), 100000 * (i + 1)}, {s("abonado"), 40000 * (i + 1)},
                      {s("saldo"), 60000 * (i + 1)}};
        if (i % 2 == 0)
            f.insert(s("detalle"), QJsonArray{QJsonObject{{s("doc"), s("FV-%1").arg(i * 10 + 1)}, {s("fecha"), s("2025-02-03")}, {s("valor"), 60000}},
                                              QJsonObject{{s("doc"), s("Total")}, {s("valor"), 60000 * (i + 1)}, {s("destacado"), true}}});
        if (i == 1)
            f.insert(s("detalle_nota"), s("Cliente con acuerdo de pago"));
        r.filas << f;
    }
    r.totales = {{s("monto"), 2100000}, {s("abonado"), 840000}, {s("saldo"), 1260000}};
    r.meta = {{s("titulo_tabla_principal"), s("Saldos por cliente")},
              {s("diferencia"), 2500},
              {s("detalle_por_fila"),
               QJsonObject{{s("titulo"), s("Documentos")},
                           {s("columnas"), QJsonArray{col("doc", "Documento").toJson(), col("fecha", "Fecha", "fecha").toJson(),
                                                      col("valor", "Valor", "moneda", "der").toJson()}}}},
              {s("tabla_extra"),
               QJsonObject{{s("titulo"), s("Antigüedad")},
                           {s("columnas"), QJsonArray{col("rango", "Rango").toJson(), col("valor", "Valor", "moneda", "der").toJson()}},
                           {s("filas"), QJsonArray{QJsonObject{{s("rango"), s("0-30 días")}, {s("valor"), 900000}},
                                                   QJsonObject{{s("rango"), s("31-60 días")}, {s("valor"), 360000}}}}}}};
    return r;
}

// A paged report over a whole document, as the server pages it: page 1 of `porPagina` rows is the
// document as opened, and what reads page n gives rows (n-1)·porPagina onwards with the whole
// document's totals; the pages in `fallan` cannot be read.
inline ReporteData primeraPagina(const ReporteData &todo, int porPagina)
{
    ReporteData r = todo;
    r.filas = todo.filas.mid(0, porPagina);
    r.pagina = PaginaReporte{1, porPagina, todo.filas.size(), std::max(1, int((todo.filas.size() + porPagina - 1) / porPagina))};
    return r;
}

inline FuenteReporte::CargaPagina lectorDePaginas(ReporteData todo, QSet<int> fallan = {})
{
    return [todo, fallan](int pagina, int porPagina) -> QCoro::Task<std::optional<ReporteData>> {
        if (fallan.contains(pagina))
            co_return std::nullopt;
        ReporteData r = primeraPagina(todo, porPagina);
        r.filas = todo.filas.mid((pagina - 1) * porPagina, porPagina);
        r.pagina->pagina = pagina;
        co_return r;
    };
}

inline FuenteReporte porPaginas(const ReporteData &todo, int porPagina, QSet<int> fallan = {})
{
    return FuenteReporte(primeraPagina(todo, porPagina), lectorDePaginas(todo, std::move(fallan)), {}, porPagina);
}
}
