// The cash register report ("/api/reportes/caja"): one row per shift.
#include "modulos/reportes.h"

#include "core/base_datos.h"
#include "core/http.h"
#include "core/listas.h"

namespace reportes {

// Returns one row per shift opened in the period, optionally narrowed to one cashier and one
// branch. Rows are ordered by opening time, with the session id breaking ties so the order is
// stable.
Respuesta caja(Contexto &c)
{
    const Periodo per = Periodo::leer(c);
    QStringList cond{QStringLiteral("s.id_negocio = :n")};
    ParametrosLista p{{QStringLiteral(":n"), c.negocio()}};
    // The period bounds the opening time. A shift counts in the period it opened in, even if it
    // closed later.
    per.condiciones(QStringLiteral("s.fecha_apertura"), cond, p);
    // `id_usuario` is optional. `idDe` answers 400 when it is present but is not a positive
    // integer.
    if (const std::optional<qint64> u = idDe(c, QStringLiteral("id_usuario"))) {
        cond << QStringLiteral("s.id_usuario = :u");
        p.append({QStringLiteral(":u"), *u});
    }
    if (const std::optional<qint64> sede = listas::leerSede(c)) {
        cond << QStringLiteral("s.id_sede = :sede");
        p.append({QStringLiteral(":sede"), *sede});
    }
    // The inflows and outflows are correlated subqueries over the shift's cash movements only
    // ('Efectivo'). COALESCE turns a shift without such movements into 0 rather than NULL. Shifts
    // whose user has no row in `usuarios` are dropped by the inner join.
    const QJsonArray sesiones = c.db.filas(
        QStringLiteral("SELECT s.id_caja_sesion, s.numero, s.fecha_apertura, s.estado, u.nombre_completo AS cajero, s.base_inicial, "
                       "s.saldo_esperado, s.saldo_contado, s.diferencia, "
                       "COALESCE((SELECT SUM(m.monto) FROM caja_movimientos m WHERE m.id_caja_sesion = s.id_caja_sesion "
                       "AND m.metodo_pago = 'Efectivo' AND m.tipo = 'entrada'), 0) AS entradas, "
                       "COALESCE((SELECT SUM(m.monto) FROM caja_movimientos m WHERE m.id_caja_sesion = s.id_caja_sesion "
                       "AND m.metodo_pago = 'Efectivo' AND m.tipo = 'salida'), 0) AS salidas "
                       "FROM caja_sesiones s JOIN usuarios u ON u.id_usuario = s.id_usuario WHERE %1 "
                       "ORDER BY s.fecha_apertura, s.id_caja_sesion")
            .arg(cond.join(QStringLiteral(" AND "))),
        p);
    QJsonArray filas;
    Dinero base, entradas, salidas, esperado, contado, diferencia;
    for (const QJsonValue &x : sesiones) {
        const QJsonObject s = x.toObject();
        const Dinero b = dinero(j(s, "base_inicial")), e = dinero(j(s, "entradas")), sa = dinero(j(s, "salidas"));
        // Only the exact state "abierta" counts as open. Any other stored state is shown as
        // "Cerrada".
        const bool abierta = v(s, "estado") == QStringLiteral("abierta");
        // An open shift expects what its drawer should hold now.
        const Dinero esp = abierta || j(s, "saldo_esperado").isNull() ? b + e - sa : dinero(j(s, "saldo_esperado"));
        base += b;
        entradas += e;
        salidas += sa;
        esperado += esp;
        // The counted balance and the difference are added to the totals only when stored. Open
        // shifts add nothing here, and their cells go out as null through `pesos`.
        if (!j(s, "saldo_contado").isNull())
            contado += dinero(j(s, "saldo_contado"));
        if (!j(s, "diferencia").isNull())
            diferencia += dinero(j(s, "diferencia"));
        // The register label is "#" followed by the shift's number, so number 3 shows as "#3".
        filas.append(QJsonObject{{QStringLiteral("id_caja_sesion"), j(s, "id_caja_sesion")},
                                 {QStringLiteral("fecha"), j(s, "fecha_apertura")},
                                 {QStringLiteral("caja"), QStringLiteral("#%1").arg(j(s, "numero").toInteger())},
                                 {QStringLiteral("cajero"), j(s, "cajero")},
                                 {QStringLiteral("estado"), abierta ? QStringLiteral("Abierta") : QStringLiteral("Cerrada")},
                                 {QStringLiteral("base"), b.aJson()},
                                 {QStringLiteral("entradas"), e.aJson()},
                                 {QStringLiteral("salidas"), sa.aJson()},
                                 {QStringLiteral("esperado"), esp.aJson()},
                                 {QStringLiteral("contado"), pesos(j(s, "saldo_contado"))},
                                 {QStringLiteral("diferencia"), pesos(j(s, "diferencia"))}});
    }
    const QJsonArray cols{columna(QStringLiteral("fecha"), QStringLiteral("Fecha"), QStringLiteral("fecha")),
                          columna(QStringLiteral("caja"), QStringLiteral("Caja")),
                          columna(QStringLiteral("cajero"), QStringLiteral("Cajero")),
                          columna(QStringLiteral("estado"), QStringLiteral("Estado")),
                          columna(QStringLiteral("base"), QStringLiteral("Base"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("entradas"), QStringLiteral("Entradas"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("salidas"), QStringLiteral("Salidas"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("esperado"), QStringLiteral("Esperado"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("contado"), QStringLiteral("Contado"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("diferencia"), QStringLiteral("Diferencia"), QStringLiteral("moneda"), QStringLiteral("der"))};
    // The expected total adds up each row's expected value, including those computed for open
    // shifts.
    const QJsonObject totales{{QStringLiteral("base"), base.aJson()},         {QStringLiteral("entradas"), entradas.aJson()},
                              {QStringLiteral("salidas"), salidas.aJson()},   {QStringLiteral("esperado"), esperado.aJson()},
                              {QStringLiteral("contado"), contado.aJson()},   {QStringLiteral("diferencia"), diferencia.aJson()}};
    // With no shifts in scope, the totals object is empty.
    return Respuesta::ok(documento(QStringLiteral("Movimientos de caja"), per, cols, filas, sesiones.isEmpty() ? QJsonObject() : totales));
}
}
