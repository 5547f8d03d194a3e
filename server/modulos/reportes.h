#pragma once
// Pieces shared by the report endpoints ("/api/reportes", the home panel's figures): a report
// document's parts and the reading of a period from the query.
//
// A report document is {titulo, subtitulo?, periodo {desde, hasta}?, columnas [{clave, etiqueta,
// tipo, alinear}], filas [...], totales {...}, meta {...}}; money goes out in pesos.
#include "common/dinero.h"
#include "core/base_datos.h"
#include "core/listas.h"
#include "modulos/reporte_periodo.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

class Contexto;
struct Respuesta;

namespace reportes {
// One column of a document ("texto", "moneda", "numero", "porcentaje" or "fecha"; "izq", "der", "centro").
QJsonObject columna(const QString &clave, const QString &etiqueta, const QString &tipo = QStringLiteral("texto"),
                    const QString &alinear = QStringLiteral("izq"));

// Cents as stored (or summed: PostgreSQL sums arrive as NUMERIC text) in pesos for the wire.
QJsonValue pesos(const QJsonValue &centavos);

// A report document (see the top of this file); `periodo` only when the period has a bound.
QJsonObject documento(const QString &titulo, const Periodo &per, const QJsonArray &columnas, const QJsonArray &filas,
                      const QJsonObject &totales = {}, const QJsonObject &meta = {}, const QString &subtitulo = {});

// The page of a report's rows the query asks for, as the lists read it (`page` from 1, `per_page`
// or `limit`, 100 rows when only the page is sent, at most 5,000); nothing when it sends none of
// them, and the document holds every row. A paged document carries the totals of all its rows
// and the page keys of a list: `total` (rows), `page`, `per_page` and `total_pages`.
std::optional<listas::Pagina> paginaDe(const Contexto &c);

// The page keys of a paged document of `total` rows.
void anotarPagina(QJsonObject &documento, qint64 total, const listas::Pagina &pagina);

// A document whose rows were written as the text of a JSON array (`filas`): the answer as the
// rows go on the wire, without turning them into objects; with the page keys when paged.
Respuesta documentoEscrito(QJsonObject documento, const QByteArray &filas, qint64 total, const std::optional<listas::Pagina> &pagina);

// A column of a row read back from the database, as text and as it came.
QString v(const QJsonObject &f, const char *clave);
QJsonValue j(const QJsonObject &f, const char *clave);

// A positive id of the query (400 when it is there and is not one).
std::optional<qint64> idDe(const Contexto &c, const QString &clave);

// The query's `agrupar`, one of `permitidas` (the first when absent; 400 when it is another).
QString agrupacion(const Contexto &c, const QStringList &permitidas);

// The conditions of a report's query with their parameters.
struct Filtro {
    QStringList cond;
    ParametrosLista p;
    QString where() const { return cond.join(QStringLiteral(" AND ")); }
};

// The rows in scope of a report's query (by their alias): the business's, in its period and
// branch. `porSede`: the reports the query's branch narrows (taxes and accounting are the
// business's).
Filtro filtroDocumentos(const Contexto &c, const Periodo &per, const QString &alias, bool porSede = true);

// A grouping of a grouped report: its SQL ("k", the key, and "etiqueta"), the row key the
// drill-down reads, and the header of the label column.
struct Grupo {
    QString select;
    QString groupBy;
    QString claveFila;
    QString etiqueta;
    QString tipo = QStringLiteral("texto");
};

// By the day of the documents' date "p.fecha" (the drill-down key "dia").
const Grupo &grupoPorDia();

// What a grouped report sums: the documents it counts (their FROM clause), the SQL of its count,
// subtotal, tax and total, and the keys and labels of the count, tax and total columns.
struct Agregado {
    QString titulo;
    QString desde;      // "FROM ... " with the joins the groupings use
    QString subtotal, impuesto, total;
    QString claveConteo, etiquetaConteo;
    QString claveImpuesto, etiquetaImpuesto;
    QString conteo = QStringLiteral("COUNT(*)");
    QString etiquetaTotal = QStringLiteral("Total");
};

// One row per group of documents: its label, count, subtotal, taxes and total; the row keeps the
// group's key for the drill-down.
Respuesta reportePorGrupo(Contexto &c, const Periodo &per, const Filtro &f, const Agregado &a, const Grupo &g, bool porPeriodo);

// The reports by family, each in its file: the sales reports (modulos/reportes_ventas.cpp), the IVA
// summary (reportes_impuestos.cpp), the register (reportes_caja.cpp), purchases and support
// documents (reportes_compras.cpp), inventory (reportes_inventario.cpp), receivables and payables
// (reportes_cartera.cpp), withholdings (reportes_retenciones.cpp) and the accounting reports
// (reportes_contables.cpp).
Respuesta reporteVentas(Contexto &c);
Respuesta reporteVentasDetalle(Contexto &c);
Respuesta reporteImpuestos(Contexto &c);
Respuesta caja(Contexto &c);
Respuesta reporteCompras(Contexto &c);
Respuesta comprasDetalle(Contexto &c);
Respuesta documentosSoporte(Contexto &c);
Respuesta inventario(Contexto &c);
Respuesta cartera(Contexto &c);
// tercero: "cliente" (made to the business) or "proveedor" (made by it).
Respuesta retencionesDe(Contexto &c, const QString &tercero);
Respuesta libroAuxiliar(Contexto &c);
Respuesta comprobanteDiario(Contexto &c);
}
