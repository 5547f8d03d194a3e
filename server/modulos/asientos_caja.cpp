// The register in the books: the movements a cashier records by hand and the differences of the
// counts, as double entries against the cash account; and the shape every kind of document's
// entries take in SQL.
#include "modulos/asientos_caja.h"

namespace reportes {
QString AsientosSql::filas() const
{
    // One row per document and line: the document's rows joined to the numbers of its lines.
    QStringList numeros;
    const auto porLinea = [this](QString LineaSql::*campo) {
        QString s = QStringLiteral("CASE k.k");
        for (qsizetype i = 0; i < lineas.size(); ++i)
            s += QStringLiteral(" WHEN %1 THEN %2").arg(primeraLinea + i).arg(lineas.at(i).*campo);
        return s + QStringLiteral(" END");
    };
    for (qsizetype i = 0; i < lineas.size(); ++i)
        numeros << QStringLiteral("SELECT %1 AS k").arg(primeraLinea + i);
    const qsizetype donde = desde.indexOf(QLatin1String(" WHERE "));
    const QString sql = QStringLiteral("SELECT COALESCE(%1, '') AS fecha, COALESCE(%2, '') AS comprobante, COALESCE(%3, '') AS tercero, "
                                       "%4 AS concepto, COALESCE(%5, '') AS detalle, %6 AS debito, %7 AS credito, %8 AS bloque, %9 AS id, "
                                       "k.k AS linea, %10 AS pos %11 CROSS JOIN (%12) k%13")
                            .arg(fecha, comprobante, tercero, porLinea(&LineaSql::concepto), porLinea(&LineaSql::detalle),
                                 porLinea(&LineaSql::debito), porLinea(&LineaSql::credito), QString::number(bloque), id)
                            .arg(pos, desde.left(donde), numeros.join(QStringLiteral(" UNION ALL ")), desde.mid(donde));
    if (!sinCeros)
        return sql;
    return QStringLiteral("SELECT * FROM (%1) z%2 WHERE z%2.debito <> 0 OR z%2.credito <> 0").arg(sql).arg(bloque);
}

QString AsientosSql::sumas() const
{
    // Each document's lines summed on its own row, without making a row of each line.
    QStringList n, debito, credito;
    for (const LineaSql &l : lineas) {
        const QString d = QStringLiteral("COALESCE(%1, 0)").arg(l.debito), c = QStringLiteral("COALESCE(%1, 0)").arg(l.credito);
        n << (sinCeros ? QStringLiteral("CASE WHEN %1 <> 0 OR %2 <> 0 THEN 1 ELSE 0 END").arg(d, c) : QStringLiteral("1"));
        debito << d;
        credito << c;
    }
    return QStringLiteral("SELECT SUM(%1) AS n, SUM(%2) AS debito, SUM(%3) AS credito %4")
        .arg(n.join(QStringLiteral(" + ")), debito.join(QStringLiteral(" + ")), credito.join(QStringLiteral(" + ")), desde);
}

void asientosDeCaja(const Periodo &per, QList<AsientosSql> &brazos, ParametrosLista &p)
{
    // Movements without a document behind them (no reference) are the ones recorded by hand; only
    // cash is recorded that way. An entry debits the cash and credits its account, an exit the
    // reverse: an entry ("otro_ingreso") is other income of the register, an exit ("gasto") an
    // expense paid from it. A movement of no amount moves nothing.
    const QString entrada = QStringLiteral("COALESCE(m.tipo, '') = 'entrada'");
    const QString gasto = QStringLiteral("(COALESCE(m.categoria, '') = 'gasto' OR (COALESCE(m.categoria, '') <> 'otro_ingreso' AND NOT %1))").arg(entrada);
    const QString contrapartida = QStringLiteral("CASE WHEN %1 THEN 'GASTO_CAJA' ELSE 'OTRO_INGRESO' END").arg(gasto);
    const QString detalle = QStringLiteral("CASE WHEN %1 THEN 'Gasto pagado desde caja' ELSE 'Ingreso a caja' END || ': ' || COALESCE(m.concepto, '')").arg(gasto);
    QStringList cond{QStringLiteral("m.id_negocio = :n"), QStringLiteral("m.id_referencia IS NULL"), QStringLiteral("m.metodo_pago = 'Efectivo'"),
                     QStringLiteral("m.monto <> 0")};
    per.condiciones(QStringLiteral("m.fecha"), cond, p);
    const QString comprobante = QStringLiteral("'Caja #' || COALESCE(s.numero, 0)");
    brazos << AsientosSql{10, QStringLiteral("m.fecha"), comprobante, QStringLiteral("u.nombre_completo"), QStringLiteral("m.id_movimiento"),
                          {{QStringLiteral("CASE WHEN %1 THEN 'CAJA' ELSE %2 END").arg(entrada, contrapartida), detalle, QStringLiteral("m.monto")},
                           {QStringLiteral("CASE WHEN %1 THEN %2 ELSE 'CAJA' END").arg(entrada, contrapartida), detalle, QStringLiteral("0"),
                            QStringLiteral("m.monto")}},
                          QStringLiteral("FROM caja_movimientos m JOIN caja_sesiones s ON s.id_caja_sesion = m.id_caja_sesion "
                                         "JOIN usuarios u ON u.id_usuario = m.id_usuario WHERE %1")
                              .arg(cond.join(QStringLiteral(" AND "))),
                          false};

    // A count that found more cash than expected puts the surplus into the cash account; one that
    // found less takes the shortage out of it; both against the adjustments account, on the close.
    QStringList condCierre{QStringLiteral("s.id_negocio = :n"), QStringLiteral("s.diferencia IS NOT NULL"), QStringLiteral("s.diferencia <> 0")};
    per.condiciones(QStringLiteral("s.fecha_cierre"), condCierre, p);
    const QString detalleCierre =
        QStringLiteral("CASE WHEN s.diferencia > 0 THEN 'Sobrante en el arqueo de la caja' ELSE 'Faltante en el arqueo de la caja' END");
    brazos << AsientosSql{11, QStringLiteral("s.fecha_cierre"), comprobante, QStringLiteral("u.nombre_completo"), QStringLiteral("s.id_caja_sesion"),
                          {{QStringLiteral("CASE WHEN s.diferencia > 0 THEN 'CAJA' ELSE 'AJUSTE_CAJA' END"), detalleCierre, QStringLiteral("ABS(s.diferencia)")},
                           {QStringLiteral("CASE WHEN s.diferencia > 0 THEN 'AJUSTE_CAJA' ELSE 'CAJA' END"), detalleCierre, QStringLiteral("0"),
                            QStringLiteral("ABS(s.diferencia)")}},
                          QStringLiteral("FROM caja_sesiones s JOIN usuarios u ON u.id_usuario = s.id_usuario WHERE %1").arg(condCierre.join(QStringLiteral(" AND "))),
                          false};
}
}
