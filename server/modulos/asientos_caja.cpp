// The register in the books: the movements a cashier records by hand and the differences of the
// counts, as double entries against the cash account; and the shape every kind of document's
// entries take in SQL.
#include "modulos/asientos_caja.h"

#include <QRegularExpression>

namespace reportes {
namespace {
// The concepts as SQL literals (they are the fixed names of contabilidad::cuentasEstandar).
QString listaConceptos(const QStringList &conceptos)
{
    static const QRegularExpression nombre(QStringLiteral("^[A-Z_]+$"));
    QStringList l;
    for (const QString &c : conceptos)
        if (nombre.match(c).hasMatch())
            l << QLatin1Char('\'') + c + QLatin1Char('\'');
    return l.isEmpty() ? QStringLiteral("NULL") : l.join(QStringLiteral(", "));
}

// The lines' numbers as a table "k".
QString numerosDe(const QList<std::pair<int, LineaSql>> &l)
{
    QStringList numeros;
    for (const auto &[k, linea] : l)
        numeros << QStringLiteral("SELECT %1 AS k").arg(k);
    return numeros.join(QStringLiteral(" UNION ALL "));
}

// One value per line number `k.k` (`campo` of each line, SQL).
QString porNumero(const QList<std::pair<int, QString>> &valores)
{
    QString s = QStringLiteral("CASE k.k");
    for (const auto &[k, v] : valores)
        s += QStringLiteral(" WHEN %1 THEN %2").arg(k).arg(v);
    return s + QStringLiteral(" END");
}
}

QList<std::pair<int, LineaSql>> AsientosSql::lineasDe(const QStringList &conceptos) const
{
    static const QRegularExpression literal(QStringLiteral("^'([A-Z_]+)'$"));
    QList<std::pair<int, LineaSql>> l;
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        const QRegularExpressionMatch m = literal.match(lineas.at(i).concepto);
        if (conceptos.isEmpty() || !m.hasMatch() || conceptos.contains(m.captured(1)))
            l.append({primeraLinea + int(i), lineas.at(i)});
    }
    return l;
}

QString AsientosSql::filas() const
{
    return filasSql(lineasDe({}), {});
}

QString AsientosSql::filasDe(const QStringList &conceptos, const QString &condicion) const
{
    const QList<std::pair<int, LineaSql>> l = lineasDe(conceptos);
    return l.isEmpty() ? QString() : filasSql(l, conceptos, condicion);
}

QString AsientosSql::filasSql(const QList<std::pair<int, LineaSql>> &l, const QStringList &conceptos, const QString &condicion) const
{
    // One row per document and line: the document's rows joined to the numbers of its lines.
    const auto porLinea = [&l](QString LineaSql::*campo) {
        QList<std::pair<int, QString>> v;
        for (const auto &[k, linea] : l)
            v.append({k, linea.*campo});
        return porNumero(v);
    };
    const qsizetype donde = desde.lastIndexOf(QLatin1String(" WHERE "));
    const QString sql = QStringLiteral("SELECT COALESCE(%1, '') AS fecha, COALESCE(%2, '') AS comprobante, COALESCE(%3, '') AS tercero, "
                                       "%4 AS concepto, COALESCE(%5, '') AS detalle, %6 AS debito, %7 AS credito, %8 AS bloque, %9 AS id, "
                                       "k.k AS linea, %10 AS pos %11 CROSS JOIN (%12) k%13")
                            .arg(fecha, comprobante, tercero, porLinea(&LineaSql::concepto), porLinea(&LineaSql::detalle),
                                 porLinea(&LineaSql::debito), porLinea(&LineaSql::credito), QString::number(bloque), id)
                            .arg(pos, desde.left(donde), numerosDe(l),
                                 condicion.isEmpty() ? desde.mid(donde) : desde.mid(donde) + QStringLiteral(" AND (%1)").arg(condicion.arg(fecha)));
    QStringList cond;
    if (sinCeros)
        cond << QStringLiteral("(z%1.debito <> 0 OR z%1.credito <> 0)").arg(bloque);
    if (!conceptos.isEmpty())
        cond << QStringLiteral("z%1.concepto IN (%2)").arg(bloque).arg(listaConceptos(conceptos));
    if (cond.isEmpty())
        return sql;
    return QStringLiteral("SELECT * FROM (%1) z%2 WHERE %3").arg(sql).arg(bloque).arg(cond.join(QStringLiteral(" AND ")));
}

QString AsientosSql::porConcepto(bool porDia, bool primeras, const QString &colacion) const
{
    // Each group of documents (by the key and the concept of every line) summed on one row, then
    // that row made one per line.
    const QList<std::pair<int, LineaSql>> l = lineasDe({});
    const QString clave = porDia ? diaSql(fecha) : QStringLiteral("''");
    QStringList grupo{QStringLiteral("%1 AS clave").arg(clave)}, sumas, claves{QStringLiteral("1")};
    QList<std::pair<int, QString>> concepto, n, debito, credito, primeraFecha, primerId;
    static const QRegularExpression literal(QStringLiteral("^'[A-Z_]+'$"));
    const QString cero = QStringLiteral("0");
    for (const auto &[k, linea] : l) {
        // A side written as 0 is 0 in every group, and a concept written as a literal is the same
        // in every group: neither is summed nor grouped by, row by row.
        const QString d = QStringLiteral("COALESCE(%1, 0)").arg(linea.debito), c = QStringLiteral("COALESCE(%1, 0)").arg(linea.credito);
        QStringList lados;
        if (linea.debito != cero)
            lados << d + QStringLiteral(" <> 0");
        if (linea.credito != cero)
            lados << c + QStringLiteral(" <> 0");
        const QString hay = !sinCeros ? QStringLiteral("1 = 1") : lados.isEmpty() ? QString() : QStringLiteral("(%1)").arg(lados.join(QStringLiteral(" OR ")));
        grupo << QStringLiteral("%1 AS c%2").arg(linea.concepto).arg(k);
        if (agruparPor.isEmpty() && !literal.match(linea.concepto).hasMatch())
            claves << QString::number(grupo.size());
        sumas << (hay.isEmpty() ? QStringLiteral("0 AS n%1").arg(k) : QStringLiteral("SUM(CASE WHEN %1 THEN 1 ELSE 0 END) AS n%2").arg(hay).arg(k))
              << (linea.debito == cero ? QStringLiteral("0 AS d%1").arg(k) : QStringLiteral("SUM(%1) AS d%2").arg(d).arg(k))
              << (linea.credito == cero ? QStringLiteral("0 AS h%1").arg(k) : QStringLiteral("SUM(%1) AS h%2").arg(c).arg(k));
        sumas << (primeras && !hay.isEmpty() ? QStringLiteral("MIN(CASE WHEN %1 THEN COALESCE(%2, '') END%3) AS f%4").arg(hay, fecha, colacion).arg(k)
                                             : QStringLiteral("NULL AS f%1").arg(k))
              << (primeras && !hay.isEmpty() ? QStringLiteral("MIN(CASE WHEN %1 THEN %2 END) AS i%3").arg(hay, id).arg(k) : QStringLiteral("NULL AS i%1").arg(k));
        for (auto [lista, prefijo] : {std::pair{&concepto, 'c'}, {&n, 'n'}, {&debito, 'd'}, {&credito, 'h'}, {&primeraFecha, 'f'}, {&primerId, 'i'}})
            lista->append({k, QStringLiteral("g.%1%2").arg(QLatin1Char(prefijo)).arg(k)});
    }
    claves << agruparPor;
    return QStringLiteral("SELECT g.clave, %1 AS concepto, %2 AS bloque, k.k AS linea, %3 AS n, %4 AS debito, %5 AS credito, %6 AS fecha, "
                          "%7 AS id FROM (SELECT %8 %9 GROUP BY %10) g CROSS JOIN (%11) k")
        .arg(porNumero(concepto), QString::number(bloque), porNumero(n), porNumero(debito), porNumero(credito), porNumero(primeraFecha),
             porNumero(primerId), (grupo + sumas).join(QStringLiteral(", ")),
             condicionesGrupo.isEmpty() ? desde : desde + QStringLiteral(" AND ") + condicionesGrupo)
        .arg(claves.join(QStringLiteral(", ")), numerosDe(l));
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
