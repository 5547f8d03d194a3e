#pragma once
// A business's past sales written straight into its database, for the benchmarks that read a
// large history: prepared statements and the seed itself.
#include "core/base_datos.h"
#include "modulos/busqueda.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>

namespace historial_ventas {
inline QSqlQuery preparada(BaseDatos &db, const QString &sql)
{
    QSqlQuery q(db.conexion());
    if (!q.prepare(sql))
        qFatal("prepare failed: %s", qPrintable(sql));
    return q;
}

inline void ejecutar(QSqlQuery &q, const QVariantList &valores)
{
    for (int k = 0; k < valores.size(); ++k)
        q.bindValue(k, valores.at(k));
    if (!q.exec())
        qFatal("statement failed");
    q.finish();
}

// 200,000 past sales of two lines each (spread over the last year), 2,000 to a transaction: on
// PostgreSQL every sale changes the business's row of resumen_ventas when its transaction commits,
// and in one transaction each change would walk past all the row's earlier versions.
inline void sembrarHistorial(BaseDatos &db, qint64 negocio, qint64 usuario, qint64 sede, qint64 producto, int total)
{
    db.comenzar();
    QSqlQuery venta = preparada(db, QStringLiteral(
        "INSERT INTO ventas (id_negocio, id_sede, id_usuario, nombre_usuario, numero, codigo_comercial, fecha, tipo_venta, metodo_pago, "
        "subtotal, iva, total_bruto, total, creado_en) VALUES (?, ?, ?, 'Vendedor', ?, ?, ?, 'Contado', ?, ?, ?, ?, ?, ?) RETURNING id_venta"));
    QSqlQuery detalle = preparada(db, QStringLiteral(
        "INSERT INTO venta_detalles (id_venta, posicion, tipo_item, id_producto, nombre, cantidad, precio_unitario, subtotal, iva_rate, tributo, "
        "base_gravable, valor_impuesto) VALUES (?, ?, 'producto', ?, 'Producto', ?, 11900, ?, 0.19, 'IVA', ?, ?)"));
    QSqlQuery termino = preparada(db, QStringLiteral("INSERT INTO busqueda_terminos (id_negocio, entidad, termino, id_registro) VALUES (?, 'venta', ?, ?)"));
    const QDateTime inicio = QDateTime::currentDateTime().addDays(-365);
    const QStringList metodos = {QStringLiteral("Efectivo"), QStringLiteral("Transferencia"), QStringLiteral("Datáfono")};
    for (int i = 0; i < total; ++i) {
        if (i > 0 && i % 2000 == 0) {
            db.confirmar();
            db.comenzar();
        }
        const QString fecha = inicio.addSecs(qint64(i) * 157).toString(Qt::ISODate);
        const QString codigo = QStringLiteral("VEN-%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        const qint64 cantidad = 1 + i % 4;
        const qint64 linea = 1190000 * cantidad;
        const QVariantList valores{negocio, sede, usuario, i + 1, codigo, fecha, metodos.at(i % 3), 2000000 * cantidad, 380000 * cantidad,
                                   2 * linea, 2 * linea, fecha};
        for (int k = 0; k < valores.size(); ++k)
            venta.bindValue(k, valores.at(k));
        if (!venta.exec() || !venta.next())
            qFatal("seed failed");
        const qint64 id = venta.value(0).toLongLong();
        venta.finish();
        for (int pos = 1; pos <= 2; ++pos)
            ejecutar(detalle, {id, pos, producto, double(cantidad), linea, 1000000 * cantidad, 190000 * cantidad});
        for (const QString &w : busqueda::terminos({QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0')), QStringLiteral("Vendedor")}))
            ejecutar(termino, {negocio, w, id});
    }
    db.ejecutar(QStringLiteral("INSERT INTO series (id_negocio, serie, ultimo) VALUES (:n, 'venta', :u)"), {{":n", negocio}, {":u", total}});
    db.confirmar();
}
}
