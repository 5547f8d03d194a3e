// The purchases report ("/api/reportes/compras") with the detail behind its rows, and the support
// documents report ("/api/reportes/documentos-soporte").
#include "modulos/reportes.h"

#include "core/base_datos.h"
#include "core/http.h"
#include "modulos/compras.h"
#include <QHash>

namespace reportes {
namespace {
// Purchases: each counts in full on its own date and each return takes its amounts off on the
// return's date (compras::movimientos), so a return lowers the period it happens in. A purchase
// returned in full within the rows it counts in does not count there.

// The business's purchase movements (alias "m") in the period and branch of the query.
Filtro filtroCompras(const Contexto &c, const Periodo &per, bool porSede = true)
{
    // Alias "m" names the rows of `compras::movimientos`. The business, period and branch
    // conditions therefore apply to each movement's own date and branch, not to the purchase's.
    return filtroDocumentos(c, per, QStringLiteral("m"), porSede);
}

// What the movements in `f` add up to, one row per purchase (per purchase and day when
// `porDia`) as the derived table "p": id_compra, fecha (its first movement), base, iva, total and
// devuelto; then the purchase "c" and its branch "s" joined to it.
QString comprasDelFiltro(const Filtro &f, bool porDia)
{
    // The inner query sums the movements per purchase. When `porDia` is set, it also groups by
    // their day, so a purchase with a return on a later day yields one row per day, each with that
    // day's amounts. The HAVING clause (`compras::noDevueltaEnElGrupo`) drops purchases returned
    // in full within their group. "p.fecha" is the earliest movement within the filter. Because
    // the filter is applied inside the derived table, the outer query must not repeat it.
    return QStringLiteral("FROM (SELECT m.id_compra, MIN(m.fecha) AS fecha, SUM(m.base) AS base, SUM(m.iva) AS iva, SUM(m.total) AS total, "
                          "SUM(m.devuelto) AS devuelto FROM %1 WHERE %2 GROUP BY m.id_compra%3 HAVING %4) p "
                          "JOIN compras c ON c.id_compra = p.id_compra LEFT JOIN sedes s ON s.id_sede = c.id_sede")
        .arg(compras::movimientos(), f.where(), porDia ? QStringLiteral(", substr(m.fecha, 1, 10)") : QString(),
             compras::noDevueltaEnElGrupo());
}

// The first entry, "periodo", is the default when `agrupar` is absent. "general" is handled by
// `reporteCompras` itself, not by the groupings below.
const QStringList kAgruparCompras = {QStringLiteral("periodo"), QStringLiteral("proveedor"), QStringLiteral("sede"), QStringLiteral("general")};

Respuesta comprasPorGrupo(Contexto &c, const Periodo &per, const Filtro &f, const QString &agrupar)
{
    // Built once. A supplier's label is MAX of the name stored on its purchases, so each supplier
    // gets one label even if that text varies. Purchases without a branch form one group with a
    // NULL key and the label 'Sin sede'.
    static const QHash<QString, Grupo> grupos = {
        {QStringLiteral("periodo"), grupoPorDia()},
        {QStringLiteral("proveedor"), {QStringLiteral("c.id_proveedor AS k, MAX(c.nombre_proveedor) AS etiqueta"),
                                       QStringLiteral("c.id_proveedor"), QStringLiteral("id_proveedor"), QStringLiteral("Proveedor")}},
        {QStringLiteral("sede"), {QStringLiteral("c.id_sede AS k, COALESCE(MAX(s.nombre), 'Sin sede') AS etiqueta"), QStringLiteral("c.id_sede"),
                                  QStringLiteral("id_sede"), QStringLiteral("Sede")}},
    };
    const bool porDia = agrupar == QStringLiteral("periodo");
    // The count is COUNT(*) over the rows of "p". When grouped by day, a purchase therefore counts
    // once for each day it has movements in.
    const Agregado compras{QStringLiteral("Compras"), comprasDelFiltro(f, porDia), QStringLiteral("p.base"), QStringLiteral("p.iva"),
                           QStringLiteral("p.total"), QStringLiteral("compras"), QStringLiteral("Compras"), QStringLiteral("iva"),
                           QStringLiteral("IVA")};
    // The filter's conditions already sit inside the derived table, so the outer WHERE is "1 = 1".
    // `f.p` is still passed to bind the named parameters used inside.
    return reportePorGrupo(c, per, Filtro{{QStringLiteral("1 = 1")}, f.p}, compras, grupos[agrupar], porDia);
}

// One row per purchase (the general listing and every drill-down): what its movements in `f`
// add up to, dated by the first of them, with what its returns among them took off; `subtitulo`
// names a key of the first row to use as the subtitle.
QJsonObject comprasUnaPorFila(Contexto &c, const QString &titulo, const Periodo &per, const Filtro &f, const QString &subtitulo = {})
{
    // Passing false to `comprasDelFiltro` gives one row per purchase however many days its
    // movements span, ordered by first movement and then by id.
    const QJsonArray datos = c.db.filas(
        QStringLiteral("SELECT p.fecha, c.codigo_comercial, c.numero_factura, c.nombre_proveedor, c.metodo_pago, c.estado_pago, "
                       "p.base AS sub, p.iva, p.total AS tot, p.devuelto AS dev, COALESCE(s.nombre, '') AS sede %1 ORDER BY p.fecha, c.id_compra")
            .arg(comprasDelFiltro(f, false)),
        f.p);
    QJsonArray filas;
    Dinero sub, iva, tot, dev;
    for (const QJsonValue &x : datos) {
        const QJsonObject d = x.toObject();
        // A payment method of "credito" shows as "Crédito" and anything else as "Contado". A
        // payment state of "pagado" shows as "Pagada" and anything else as "Pendiente".
        filas.append(QJsonObject{
            {QStringLiteral("fecha"), j(d, "fecha")},
            {QStringLiteral("codigo"), j(d, "codigo_comercial")},
            {QStringLiteral("factura"), j(d, "numero_factura")},
            {QStringLiteral("proveedor"), j(d, "nombre_proveedor")},
            {QStringLiteral("metodo"), v(d, "metodo_pago") == QStringLiteral("credito") ? QStringLiteral("Crédito") : QStringLiteral("Contado")},
            {QStringLiteral("estado"), v(d, "estado_pago") == QStringLiteral("pagado") ? QStringLiteral("Pagada") : QStringLiteral("Pendiente")},
            {QStringLiteral("subtotal"), pesos(j(d, "sub"))},
            {QStringLiteral("iva"), pesos(j(d, "iva"))},
            {QStringLiteral("devuelto"), pesos(j(d, "dev"))},
            {QStringLiteral("total"), pesos(j(d, "tot"))},
            {QStringLiteral("sede"), j(d, "sede")}});
        sub += dinero(j(d, "sub"));
        iva += dinero(j(d, "iva"));
        dev += dinero(j(d, "dev"));
        tot += dinero(j(d, "tot"));
    }
    const QJsonArray cols{columna(QStringLiteral("fecha"), QStringLiteral("Fecha"), QStringLiteral("fecha")),
                          columna(QStringLiteral("codigo"), QStringLiteral("Compra")),
                          columna(QStringLiteral("factura"), QStringLiteral("Factura")),
                          columna(QStringLiteral("proveedor"), QStringLiteral("Proveedor")),
                          columna(QStringLiteral("metodo"), QStringLiteral("Pago")),
                          columna(QStringLiteral("estado"), QStringLiteral("Estado")),
                          columna(QStringLiteral("subtotal"), QStringLiteral("Subtotal"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("iva"), QStringLiteral("IVA"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("devuelto"), QStringLiteral("Devuelto"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("total"), QStringLiteral("Total"), QStringLiteral("moneda"), QStringLiteral("der"))};
    // The code column's total is the row count as text, so 12 purchases show "12 compras".
    const QJsonObject totales{{QStringLiteral("codigo"), QStringLiteral("%1 compras").arg(filas.size())},
                              {QStringLiteral("subtotal"), sub.aJson()},
                              {QStringLiteral("iva"), iva.aJson()},
                              {QStringLiteral("devuelto"), dev.aJson()},
                              {QStringLiteral("total"), tot.aJson()}};
    // The subtitle is the first row's value under `subtitulo`: the supplier's name, or the branch
    // name ('' when none). It is left out when nothing is asked for or there are no rows.
    return documento(titulo, per, cols, filas, filas.isEmpty() ? QJsonObject() : totales, {},
                     subtitulo.isEmpty() || filas.isEmpty() ? QString() : filas.first().toObject().value(subtitulo).toString());
}

}

Respuesta reporteCompras(Contexto &c)
{
    const Periodo per = Periodo::leer(c);
    const QString agrupar = agrupacion(c, kAgruparCompras);
    // The filter is built once and used by both the listing and the groupings.
    const Filtro f = filtroCompras(c, per);
    if (agrupar == QStringLiteral("general"))
        return Respuesta::ok(comprasUnaPorFila(c, QStringLiteral("Compras"), per, f));
    return comprasPorGrupo(c, per, f, agrupar);
}

// The purchases behind one row of the purchases report.
Respuesta comprasDetalle(Contexto &c)
{
    const Periodo per = Periodo::leer(c);
    Filtro f = filtroCompras(c, per);
    const QString titulo = QStringLiteral("Detalle de compras");
    // The supplier is tried before the branch, and the first id present decides the drill-down.
    // Only one condition is ever added, so both can bind the same ":k".
    for (const auto &[clave, subtitulo] : {std::pair{QStringLiteral("id_proveedor"), QStringLiteral("proveedor")},
                                           std::pair{QStringLiteral("id_sede"), QStringLiteral("sede")}}) {
        const std::optional<qint64> id = idDe(c, clave);
        if (!id)
            continue;
        // The condition is on the movement's own column, so it stacks with the branch filter that
        // `filtroCompras` may already hold.
        f.cond << QStringLiteral("m.%1 = :k").arg(clave);
        f.p.append({QStringLiteral(":k"), *id});
        return Respuesta::ok(comprasUnaPorFila(c, titulo, per, f, subtitulo));
    }
    // The day drill-down matches `grupoPorDia`'s key "dia". It bounds the movements to [day, next
    // day) on top of the period, so only that day's movements are summed. The subtitle is the day
    // as dd/MM/yyyy.
    if (const std::optional<QDate> dia = fechaDe(c, QStringLiteral("dia"))) {
        f.cond << QStringLiteral("m.fecha >= :dia") << QStringLiteral("m.fecha < :diasig");
        f.p.append({QStringLiteral(":dia"), dia->toString(Qt::ISODate)});
        f.p.append({QStringLiteral(":diasig"), dia->addDays(1).toString(Qt::ISODate)});
        QJsonObject d = comprasUnaPorFila(c, titulo, per, f);
        d.insert(QStringLiteral("subtitulo"), dia->toString(QStringLiteral("dd/MM/yyyy")));
        return Respuesta::ok(d);
    }
    // A request with no supplier, branch or day gets a 400.
    err::solicitudInvalida(QStringLiteral("Indica qué fila del reporte quieres ver"));
}

// Support documents of the period, not annulled: one per row, or by supplier or kind of expense.
Respuesta documentosSoporte(Contexto &c)
{
    // Support documents are filtered by business and period only, never by branch. Annulled ones
    // are left out.
    const Periodo per = Periodo::leer(c);
    const QString agrupar = agrupacion(c, {QStringLiteral("general"), QStringLiteral("proveedor"), QStringLiteral("tipo")});
    Filtro f{{QStringLiteral("d.id_negocio = :n"), QStringLiteral("d.estado <> 'anulado'")}, {{QStringLiteral(":n"), c.negocio()}}};
    per.condiciones(QStringLiteral("d.fecha"), f.cond, f.p);
    // Capitalises only the first letter, so "servicios" becomes "Servicios". An empty type stays
    // empty.
    const auto tipoGasto = [](const QString &t) { return t.isEmpty() ? t : t.left(1).toUpper() + t.mid(1); };
    QJsonArray filas;
    Dinero total, retencion, saldo;
    QJsonArray cols;
    if (agrupar == QStringLiteral("general")) {
        for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT d.fecha, d.codigo_comercial, d.nombre_proveedor, d.nit_proveedor, d.tipo_gasto, "
                                                             "d.total, d.retencion, d.saldo_pendiente FROM documentos_soporte d "
                                                             "WHERE %1 ORDER BY d.fecha, d.id_documento_soporte")
                                                  .arg(f.where()),
                                              f.p)) {
            const QJsonObject d = x.toObject();
            filas.append(QJsonObject{{QStringLiteral("fecha"), j(d, "fecha")},
                                     {QStringLiteral("documento"), j(d, "codigo_comercial")},
                                     {QStringLiteral("proveedor"), j(d, "nombre_proveedor")},
                                     {QStringLiteral("identificacion"), j(d, "nit_proveedor")},
                                     {QStringLiteral("tipo"), tipoGasto(v(d, "tipo_gasto"))},
                                     {QStringLiteral("total"), pesos(j(d, "total"))},
                                     {QStringLiteral("retencion"), pesos(j(d, "retencion"))},
                                     {QStringLiteral("saldo"), pesos(j(d, "saldo_pendiente"))}});
            total += dinero(j(d, "total"));
            retencion += dinero(j(d, "retencion"));
            saldo += dinero(j(d, "saldo_pendiente"));
        }
        cols = {columna(QStringLiteral("fecha"), QStringLiteral("Fecha"), QStringLiteral("fecha")),
                columna(QStringLiteral("documento"), QStringLiteral("Documento")),
                columna(QStringLiteral("proveedor"), QStringLiteral("Proveedor")),
                columna(QStringLiteral("identificacion"), QStringLiteral("Identificación")),
                columna(QStringLiteral("tipo"), QStringLiteral("Tipo de gasto"))};
    } else {
        // Grouping is by the expense type or by supplier id. For types, the identification is ''
        // and is not copied into the row.
        const bool porTipo = agrupar == QStringLiteral("tipo");
        const QString select = porTipo ? QStringLiteral("d.tipo_gasto AS etiqueta, '' AS identificacion")
                                       : QStringLiteral("MAX(d.nombre_proveedor) AS etiqueta, MAX(d.nit_proveedor) AS identificacion");
        // Groups come largest total first, with ties broken by label.
        for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT %1, COUNT(*) AS n, SUM(d.total) AS total, SUM(d.retencion) AS ret, "
                                                             "SUM(d.saldo_pendiente) AS saldo FROM documentos_soporte d WHERE %2 "
                                                             "GROUP BY %3 ORDER BY total DESC, etiqueta")
                                                  .arg(select, f.where(), porTipo ? QStringLiteral("d.tipo_gasto") : QStringLiteral("d.id_proveedor")),
                                              f.p)) {
            const QJsonObject d = x.toObject();
            QJsonObject fila{{QStringLiteral("grupo"), porTipo ? tipoGasto(v(d, "etiqueta")) : v(d, "etiqueta")},
                             {QStringLiteral("documentos"), j(d, "n")},
                             {QStringLiteral("total"), pesos(j(d, "total"))},
                             {QStringLiteral("retencion"), pesos(j(d, "ret"))},
                             {QStringLiteral("saldo"), pesos(j(d, "saldo"))}};
            if (!porTipo)
                fila.insert(QStringLiteral("identificacion"), j(d, "identificacion"));
            filas.append(fila);
            total += dinero(j(d, "total"));
            retencion += dinero(j(d, "ret"));
            saldo += dinero(j(d, "saldo"));
        }
        cols = {columna(QStringLiteral("grupo"), porTipo ? QStringLiteral("Tipo de gasto") : QStringLiteral("Proveedor"))};
        if (!porTipo)
            cols.append(columna(QStringLiteral("identificacion"), QStringLiteral("Identificación")));
        cols.append(columna(QStringLiteral("documentos"), QStringLiteral("Documentos"), QStringLiteral("numero"), QStringLiteral("der")));
    }
    // The three money columns are shared by both layouts and always come last.
    cols.append(columna(QStringLiteral("total"), QStringLiteral("Total"), QStringLiteral("moneda"), QStringLiteral("der")));
    cols.append(columna(QStringLiteral("retencion"), QStringLiteral("Retención"), QStringLiteral("moneda"), QStringLiteral("der")));
    cols.append(columna(QStringLiteral("saldo"), QStringLiteral("Por pagar"), QStringLiteral("moneda"), QStringLiteral("der")));
    // The totals are left empty when there are no rows.
    return Respuesta::ok(documento(QStringLiteral("Documentos soporte"), per, cols, filas,
                                   filas.isEmpty() ? QJsonObject()
                                                   : QJsonObject{{QStringLiteral("total"), total.aJson()},
                                                                 {QStringLiteral("retencion"), retencion.aJson()},
                                                                 {QStringLiteral("saldo"), saldo.aJson()}}));
}
}
