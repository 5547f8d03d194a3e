#include "modulos/cifras_ventas.h"

#include "core/base_datos.h"

namespace cifras_ventas {
QString documentos()
{
    // A note's business is read from its own row, so that a condition on the business and the
    // date narrows each side by its (id_negocio, fecha) index.
    return QStringLiteral(
        "(SELECT v.id_negocio, v.id_venta, v.id_sede, v.fecha, 'venta' AS documento, v.id_venta AS id_documento, "
        "v.codigo_comercial AS codigo, v.subtotal, v.iva, v.inc, v.subtotal + v.iva + v.inc AS total FROM ventas v "
        "UNION ALL SELECT n.id_negocio, v.id_venta, v.id_sede, n.fecha, 'nota_credito', n.id_nota_credito, n.codigo_comercial, "
        "-n.subtotal, -n.iva, -n.inc, -n.total FROM notas_credito n JOIN ventas v ON v.id_venta = n.id_venta "
        "UNION ALL SELECT n.id_negocio, v.id_venta, v.id_sede, n.fecha, 'nota_debito', n.id_nota_debito, n.codigo_comercial, "
        "n.subtotal, n.iva, n.inc, n.total FROM notas_debito n JOIN ventas v ON v.id_venta = n.id_venta) m");
}

QString lineas()
{
    return QStringLiteral(
        "(SELECT v.id_negocio, v.id_venta, v.id_sede, v.fecha, 'venta' AS documento, v.codigo_comercial AS codigo, d.posicion, "
        "d.tipo_item, d.id_producto, d.id_servicio, d.nombre, d.cantidad, d.base_gravable AS base, d.valor_impuesto AS impuesto, "
        "d.subtotal AS total, d.tributo, d.iva_rate FROM venta_detalles d JOIN ventas v ON v.id_venta = d.id_venta "
        "UNION ALL SELECT n.id_negocio, v.id_venta, v.id_sede, n.fecha, 'nota_credito', n.codigo_comercial, d.posicion, d.tipo_item, "
        "d.id_producto, d.id_servicio, d.nombre, -d.cantidad, -d.base, -d.impuesto, -d.subtotal, d.tributo, d.iva_rate "
        "FROM nota_credito_detalles d JOIN notas_credito n ON n.id_nota_credito = d.id_nota_credito JOIN ventas v ON v.id_venta = n.id_venta "
        "UNION ALL SELECT n.id_negocio, v.id_venta, v.id_sede, n.fecha, 'nota_debito', n.codigo_comercial, d.posicion, 'cargo', "
        "NULL, NULL, d.concepto, d.cantidad, d.base, d.impuesto, d.subtotal, d.tributo, d.iva_rate "
        "FROM nota_debito_detalles d JOIN notas_debito n ON n.id_nota_debito = d.id_nota_debito JOIN ventas v ON v.id_venta = n.id_venta) l");
}

QString porVenta(const QString &donde, const QString &grupo)
{
    // Credit notes take back only what the sale sold: together with it they come to zero when
    // they credited all of it. Such a sale is no sale there; the charges of its debit notes were
    // still made, and they keep the group (with no sale) when there are any.
    const QString anulada = QStringLiteral(
        "(MAX(CASE WHEN m.documento = 'venta' THEN 1 ELSE 0 END) = 1 AND MAX(CASE WHEN m.documento = 'nota_credito' THEN 1 ELSE 0 END) = 1 "
        "AND SUM(CASE WHEN m.documento = 'nota_debito' THEN 0 ELSE m.total END) = 0)");
    return QStringLiteral(
        "(SELECT m.id_venta, MIN(m.fecha) AS fecha, SUM(m.subtotal) AS subtotal, SUM(m.iva + m.inc) AS impuestos, SUM(m.total) AS total, "
        "CASE WHEN %4 THEN 0 ELSE MAX(CASE WHEN m.documento = 'venta' THEN 1 ELSE 0 END) END AS ventas FROM %1 WHERE %2 GROUP BY m.id_venta%3 "
        "HAVING NOT (%4 AND MAX(CASE WHEN m.documento = 'nota_debito' THEN 1 ELSE 0 END) = 0)) p")
        .arg(documentos(), donde, grupo.isEmpty() ? QString() : QStringLiteral(", ") + grupo, anulada);
}

std::map<QString, Dia> porDia(BaseDatos &db, qint64 idNegocio, const QDate &desde, const QDate &hasta)
{
    std::map<QString, Dia> r;
    const QString dia = QStringLiteral("substr(m.fecha, 1, 10)");
    for (const QJsonValue &x : db.filas(QStringLiteral("SELECT substr(p.fecha, 1, 10) AS dia, SUM(p.total) AS total, SUM(p.ventas) AS ventas "
                                                       "FROM %1 GROUP BY substr(p.fecha, 1, 10)")
                                            .arg(porVenta(QStringLiteral("m.id_negocio = :n AND m.fecha >= :d AND m.fecha < :h"), dia)),
                                        {{":n", idNegocio}, {":d", desde.toString(Qt::ISODate)}, {":h", hasta.toString(Qt::ISODate)}})) {
        const QJsonObject o = x.toObject();
        r[o.value(QStringLiteral("dia")).toString()] = {Dinero::centavos(o.value(QStringLiteral("total")).toVariant().toLongLong()),
                                                        o.value(QStringLiteral("ventas")).toVariant().toLongLong()};
    }
    return r;
}
}
