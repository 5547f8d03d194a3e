// The receivables and payables report ("/api/reportes/cartera").
#include "modulos/reportes.h"

#include "core/base_datos.h"
#include "core/http.h"

namespace reportes {
// Receivables, taxes and withholdings

// What customers owe the business ("cxc") or what it owes its suppliers ("cxp"): one row per
// open account, the soonest due first. A purchase return lowers its payable: what it took off
// shows as returned (an open payable got all of each return, since one that took less settled it);
// a credit note lowers its sale's receivable by what it credited to it, shown as "Notas crédito".
Respuesta cartera(Contexto &c)
{
    // `tipo` is required and must be exactly "cxc" or "cxp" after trimming. An absent value reads
    // as empty and gets the 400 as well.
    const QString tipo = c.req.q(QStringLiteral("tipo")).trimmed();
    if (tipo != QStringLiteral("cxc") && tipo != QStringLiteral("cxp"))
        err::solicitudInvalida(QStringLiteral("Tipo de cartera no válido: %1").arg(tipo));
    const bool porPagar = tipo == QStringLiteral("cxp");
    // Both queries keep only pending accounts with a positive balance. For payables, the
    // supplier's name falls back to the name stored on the account when it has no supplier row
    // (left join). Returns count only when the account comes from a purchase, and accounts without
    // a due date are placed after the dated ones. For receivables, the client and the sale are
    // inner joins, and the credit notes' `abono_cxc` on the sale is what is subtracted.
    const QString sql = porPagar
        ? QStringLiteral("SELECT COALESCE(p.nombre_empresa, x.nombre_proveedor) AS tercero, x.numero_factura AS documento, x.fecha, "
                         "x.fecha_vencimiento, x.monto, x.saldo_pendiente, "
                         "COALESCE((SELECT SUM(a.monto) FROM abonos_cxp a WHERE a.id_cxp = x.id_cxp), 0) AS abonado, "
                         "COALESCE((SELECT SUM(d.total) FROM devoluciones_compra d WHERE x.origen = 'compra' AND d.id_compra = x.id_origen), 0) "
                         "AS devuelto FROM cuentas_por_pagar x LEFT JOIN proveedores p ON p.id_proveedor = x.id_proveedor "
                         "WHERE x.id_negocio = :n AND x.estado = 'pendiente' AND x.saldo_pendiente > 0 "
                         "ORDER BY CASE WHEN x.fecha_vencimiento IS NULL THEN 1 ELSE 0 END, x.fecha_vencimiento, x.id_cxp")
        : QStringLiteral("SELECT cl.nombre AS tercero, v.codigo_comercial AS documento, x.fecha, x.fecha_vencimiento, x.monto, "
                         "x.saldo_pendiente, COALESCE((SELECT SUM(a.monto) FROM abonos_cxc a WHERE a.id_cxc = x.id_cxc), 0) AS abonado, "
                         "COALESCE((SELECT SUM(nc.abono_cxc) FROM notas_credito nc WHERE nc.id_venta = x.id_venta), 0) AS devuelto "
                         "FROM cuentas_por_cobrar x JOIN clientes cl ON cl.id_cliente = x.id_cliente JOIN ventas v ON v.id_venta = x.id_venta "
                         "WHERE x.id_negocio = :n AND x.estado = 'pendiente' AND x.saldo_pendiente > 0 "
                         "ORDER BY x.fecha_vencimiento, x.id_cxc");
    // The third-party and document keys change with the type. Rows, columns and the two labels all
    // use these same keys.
    const QString claveTercero = porPagar ? QStringLiteral("proveedor") : QStringLiteral("cliente");
    const QString claveDocumento = porPagar ? QStringLiteral("factura") : QStringLiteral("venta");
    QJsonArray filas;
    Dinero monto, abonado, devuelto, saldo;
    // The only parameter is the business, so no period or branch narrows the list: it shows
    // everything still open.
    for (const QJsonValue &x : c.db.filas(sql, {{QStringLiteral(":n"), c.negocio()}})) {
        const QJsonObject d = x.toObject();
        QJsonObject fila{{claveTercero, j(d, "tercero")},
                         {claveDocumento, j(d, "documento")},
                         {QStringLiteral("fecha"), j(d, "fecha")},
                         {QStringLiteral("vencimiento"), j(d, "fecha_vencimiento")},
                         {QStringLiteral("monto"), pesos(j(d, "monto"))},
                         {QStringLiteral("abonado"), pesos(j(d, "abonado"))},
                         {QStringLiteral("saldo"), pesos(j(d, "saldo_pendiente"))}};
        // The returned or credited amount is stored under one key for both types. Its column is
        // placed later, at 533, so it sits before the balance.
        fila.insert(QStringLiteral("devuelto"), pesos(j(d, "devuelto")));
        filas.append(fila);
        monto += dinero(j(d, "monto"));
        abonado += dinero(j(d, "abonado"));
        devuelto += dinero(j(d, "devuelto"));
        saldo += dinero(j(d, "saldo_pendiente"));
    }
    QJsonArray cols{columna(claveTercero, porPagar ? QStringLiteral("Proveedor") : QStringLiteral("Cliente")),
                    columna(claveDocumento, porPagar ? QStringLiteral("Factura") : QStringLiteral("Venta")),
                    columna(QStringLiteral("fecha"), QStringLiteral("Fecha"), QStringLiteral("fecha")),
                    columna(QStringLiteral("vencimiento"), QStringLiteral("Vence"), QStringLiteral("fecha")),
                    columna(QStringLiteral("monto"), QStringLiteral("Monto"), QStringLiteral("moneda"), QStringLiteral("der")),
                    columna(QStringLiteral("abonado"), QStringLiteral("Abonado"), QStringLiteral("moneda"), QStringLiteral("der")),
                    columna(QStringLiteral("saldo"), QStringLiteral("Saldo"), QStringLiteral("moneda"), QStringLiteral("der"))};
    // Unlike the other reports, these totals are sent even when there are no rows. The meta
    // "diferencia" checks them: an amount of 1000, paid 300, returned 200 and balance 500 give 0,
    // and any other result shows the figures disagree.
    const QJsonObject totales{{QStringLiteral("monto"), monto.aJson()}, {QStringLiteral("abonado"), abonado.aJson()},
                              {QStringLiteral("devuelto"), devuelto.aJson()}, {QStringLiteral("saldo"), saldo.aJson()}};
    // Inserting at `size() - 1`, which is index 6, places the column right before "saldo". The
    // order becomes party, document, date, due date, amount, paid, returned, balance.
    cols.insert(cols.size() - 1, columna(QStringLiteral("devuelto"), porPagar ? QStringLiteral("Devuelto") : QStringLiteral("Notas crédito"),
                                         QStringLiteral("moneda"), QStringLiteral("der")));
    // What was owed, less what was paid and returned (or credited), must be what is still owed.
    return Respuesta::ok(documento(porPagar ? QStringLiteral("Cuentas por pagar") : QStringLiteral("Cuentas por cobrar"), Periodo(), cols, filas,
                                   totales, {{QStringLiteral("diferencia"), (monto - abonado - devuelto - saldo).aJson()}}));
}
}
