#include "modulos/cifras_ventas.h"

#include "core/base_datos.h"
#include "modulos/reporte_periodo.h"

namespace cifras_ventas {
namespace {
// Each kind of document of the ledger as a SELECT of its columns (documentos()). A note's
// business is read from its own row, so that a condition on the business and the date narrows
// each side by its (id_negocio, fecha) index.
const QString kVentas = QStringLiteral(
    "SELECT v.id_negocio, v.id_venta, v.id_sede, v.fecha, 'venta' AS documento, v.id_venta AS id_documento, "
    "v.codigo_comercial AS codigo, v.subtotal, v.iva, v.inc, v.subtotal + v.iva + v.inc AS total FROM ventas v");
const QString kNotasCredito = QStringLiteral(
    "SELECT n.id_negocio, v.id_venta, v.id_sede, n.fecha, 'nota_credito' AS documento, n.id_nota_credito AS id_documento, "
    "n.codigo_comercial AS codigo, -n.subtotal AS subtotal, -n.iva AS iva, -n.inc AS inc, -n.total AS total "
    "FROM notas_credito n JOIN ventas v ON v.id_venta = n.id_venta");
const QString kNotasDebito = QStringLiteral(
    "SELECT n.id_negocio, v.id_venta, v.id_sede, n.fecha, 'nota_debito' AS documento, n.id_nota_debito AS id_documento, "
    "n.codigo_comercial AS codigo, n.subtotal, n.iva, n.inc, n.total FROM notas_debito n JOIN ventas v ON v.id_venta = n.id_venta");

// Each kind of document of the ledger by line (lineas()) as a SELECT of its columns, every
// column named.
const QString kLineasVentas = QStringLiteral(
    "SELECT v.id_negocio, v.id_venta, v.id_sede, v.fecha, 'venta' AS documento, v.codigo_comercial AS codigo, d.posicion, "
    "d.tipo_item, d.id_producto, d.id_servicio, d.nombre, d.cantidad, d.base_gravable AS base, d.valor_impuesto AS impuesto, "
    "d.subtotal AS total, d.tributo, d.iva_rate FROM venta_detalles d JOIN ventas v ON v.id_venta = d.id_venta");
const QString kLineasNotasCredito = QStringLiteral(
    "SELECT n.id_negocio, v.id_venta, v.id_sede, n.fecha, 'nota_credito' AS documento, n.codigo_comercial AS codigo, d.posicion, "
    "d.tipo_item, d.id_producto, d.id_servicio, d.nombre, -d.cantidad AS cantidad, -d.base AS base, -d.impuesto AS impuesto, "
    "-d.subtotal AS total, d.tributo, d.iva_rate "
    "FROM nota_credito_detalles d JOIN notas_credito n ON n.id_nota_credito = d.id_nota_credito JOIN ventas v ON v.id_venta = n.id_venta");
const QString kLineasNotasDebito = QStringLiteral(
    "SELECT n.id_negocio, v.id_venta, v.id_sede, n.fecha, 'nota_debito' AS documento, n.codigo_comercial AS codigo, d.posicion, "
    "'cargo' AS tipo_item, CAST(NULL AS BIGINT) AS id_producto, CAST(NULL AS BIGINT) AS id_servicio, d.concepto AS nombre, d.cantidad, "
    "d.base, d.impuesto, d.subtotal AS total, d.tributo, d.iva_rate "
    "FROM nota_debito_detalles d JOIN notas_debito n ON n.id_nota_debito = d.id_nota_debito JOIN ventas v ON v.id_venta = n.id_venta");

// Of a group of one sale's documents: whether the sale is among them and its credit notes among
// them took all of it back (then it is no sale there), and whether a debit note is among them.
const QString kAnulada = QStringLiteral(
    "(MAX(CASE WHEN m.documento = 'venta' THEN 1 ELSE 0 END) = 1 AND MAX(CASE WHEN m.documento = 'nota_credito' THEN 1 ELSE 0 END) = 1 "
    "AND SUM(CASE WHEN m.documento = 'nota_debito' THEN 0 ELSE m.total END) = 0)");
const QString kConCargo = QStringLiteral("MAX(CASE WHEN m.documento = 'nota_debito' THEN 1 ELSE 0 END) = 1");
}

QString documentos()
{
    return QStringLiteral("(%1 UNION ALL %2 UNION ALL %3) m").arg(kVentas, kNotasCredito, kNotasDebito);
}

QString lineas()
{
    return QStringLiteral("(%1 UNION ALL %2 UNION ALL %3) l").arg(kLineasVentas, kLineasNotasCredito, kLineasNotasDebito);
}

QString lineasPor(const QString &claves, const QString &sumas, const QString &donde)
{
    // Each kind of document grouped on its own, the few groups of each then put together: the
    // period's lines are grouped as they are read, without a row of the ledger made for each.
    QStringList partes;
    for (const QString *tipo : {&kLineasVentas, &kLineasNotasCredito, &kLineasNotasDebito})
        partes << QStringLiteral("SELECT %1, %2 FROM (%3) l WHERE %4 GROUP BY %1").arg(claves, sumas, *tipo, donde);
    return QStringLiteral("(%1) l").arg(partes.join(QStringLiteral(" UNION ALL ")));
}

QString porVenta(const QString &donde)
{
    // Credit notes take back only what the sale sold: together with it they come to zero when
    // they credited all of it. Such a sale is no sale there; the charges of its debit notes were
    // still made, and they keep the group (with no sale) when there are any.
    return QStringLiteral(
        "(SELECT m.id_venta, MIN(m.fecha) AS fecha, SUM(m.subtotal) AS subtotal, SUM(m.iva + m.inc) AS impuestos, SUM(m.total) AS total, "
        "CASE WHEN %3 THEN 0 ELSE MAX(CASE WHEN m.documento = 'venta' THEN 1 ELSE 0 END) END AS ventas FROM %1 WHERE %2 GROUP BY m.id_venta "
        "HAVING NOT (%3 AND NOT %4)) p")
        .arg(documentos(), donde, kAnulada, kConCargo);
}

QString dias(const QString &donde)
{
    // Each kind of document summed by day on its own (an index of its day serves the grouping),
    // every document as it is; then, only for the sales that credit notes among them credited,
    // each (sale, day) as porVenta takes it: a sale taken back in full on a day is no sale that
    // day, and without a debit note that day nothing of its documents of that day is counted. A
    // day keeps its row while a document of it is still counted.
    const QString dia = reportes::diaSql(QStringLiteral("m.fecha"));
    QStringList partes;
    for (const QString *tipo : {&kVentas, &kNotasCredito, &kNotasDebito})
        partes << QStringLiteral("SELECT %1 AS dia, SUM(m.subtotal) AS subtotal, SUM(m.iva + m.inc) AS impuestos, SUM(m.total) AS total, "
                                 "SUM(CASE WHEN m.documento = 'venta' THEN 1 ELSE 0 END) AS ventas, COUNT(*) AS documentos "
                                 "FROM (%2) m WHERE %3 GROUP BY %1")
                      .arg(dia, *tipo, donde);
    // The documents of those sales: each kind finds its sale among them by the sale's key (the
    // period's conditions alone would have it read every document of the period).
    const QString acreditadas = QStringLiteral(" WHERE v.id_venta IN (SELECT m.id_venta FROM (%1) m WHERE %2)").arg(kNotasCredito, donde);
    const QString documentosAcreditados =
        QStringLiteral("(%1 UNION ALL %2 UNION ALL %3) m").arg(kVentas + acreditadas, kNotasCredito + acreditadas, kNotasDebito + acreditadas);
    partes << QStringLiteral("SELECT %1, CASE WHEN %2 THEN 0 ELSE -SUM(m.subtotal) END, CASE WHEN %2 THEN 0 ELSE -SUM(m.iva + m.inc) END, "
                             "CASE WHEN %2 THEN 0 ELSE -SUM(m.total) END, -1, CASE WHEN %2 THEN 0 ELSE -COUNT(*) END FROM %3 WHERE %4 "
                             "GROUP BY m.id_venta, %1 HAVING %5")
                  .arg(dia, kConCargo, documentosAcreditados, donde, kAnulada);
    return QStringLiteral("(SELECT x.dia, SUM(x.subtotal) AS subtotal, SUM(x.impuestos) AS impuestos, SUM(x.total) AS total, "
                          "SUM(x.ventas) AS ventas FROM (%1) x GROUP BY x.dia HAVING SUM(x.documentos) > 0) p")
        .arg(partes.join(QStringLiteral(" UNION ALL ")));
}

std::map<QString, Dia> porDia(BaseDatos &db, qint64 idNegocio, const QDate &desde, const QDate &hasta)
{
    std::map<QString, Dia> r;
    const reportes::Periodo periodo{desde, hasta.addDays(-1)};
    QStringList cond{QStringLiteral("m.id_negocio = :n")};
    ParametrosLista p{{QStringLiteral(":n"), idNegocio}};
    periodo.condiciones(QStringLiteral("m.fecha"), cond, p);
    periodo.condicionesDelDia(db, QStringLiteral("m.fecha"), cond);
    for (const QJsonValue &x : db.filas(QStringLiteral("SELECT p.dia, p.total, p.ventas FROM %1").arg(dias(cond.join(QStringLiteral(" AND ")))), p)) {
        const QJsonObject o = x.toObject();
        r[o.value(QStringLiteral("dia")).toString()] = {Dinero::centavos(o.value(QStringLiteral("total")).toVariant().toLongLong()),
                                                        o.value(QStringLiteral("ventas")).toVariant().toLongLong()};
    }
    return r;
}
}
