// The register in the books: the movements a cashier records by hand and the differences of the
// counts, as double entries against the cash account.
#include "modulos/asientos_caja.h"

#include "core/base_datos.h"
#include "core/http.h"

namespace reportes {
namespace {
const QString kCaja = QStringLiteral("CAJA");

// The account a movement recorded by hand goes against, with the words its ledger line reads: an
// entry ("otro_ingreso") is other income of the register, an exit ("gasto") an expense paid from it.
struct Contrapartida {
    QString concepto;
    QString detalle;
};

Contrapartida contrapartidaDe(const QString &categoria, bool entrada)
{
    if (categoria == QStringLiteral("gasto") || (categoria != QStringLiteral("otro_ingreso") && !entrada))
        return {QStringLiteral("GASTO_CAJA"), QStringLiteral("Gasto pagado desde caja")};
    return {QStringLiteral("OTRO_INGRESO"), QStringLiteral("Ingreso a caja")};
}

QString comprobanteDe(const QJsonObject &f)
{
    return QStringLiteral("Caja #%1").arg(f.value(QStringLiteral("numero")).toInteger());
}
}

void asientosDeCaja(Contexto &c, const Periodo &per, QList<Asiento> &r)
{
    // Movements without a document behind them (no reference) are the ones recorded by hand; only
    // cash is recorded that way. An entry debits the cash and credits its account, an exit the reverse.
    QStringList cond{QStringLiteral("m.id_negocio = :n"), QStringLiteral("m.id_referencia IS NULL"),
                     QStringLiteral("m.metodo_pago = 'Efectivo'")};
    ParametrosLista p{{QStringLiteral(":n"), c.negocio()}};
    per.condiciones(QStringLiteral("m.fecha"), cond, p);
    for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT m.fecha, m.tipo, m.categoria, m.concepto, m.monto, s.numero, "
                                                         "u.nombre_completo AS usuario FROM caja_movimientos m "
                                                         "JOIN caja_sesiones s ON s.id_caja_sesion = m.id_caja_sesion "
                                                         "JOIN usuarios u ON u.id_usuario = m.id_usuario WHERE %1 "
                                                         "ORDER BY m.fecha, m.id_movimiento")
                                              .arg(cond.join(QStringLiteral(" AND "))),
                                          p)) {
        const QJsonObject m = x.toObject();
        const Dinero monto = dinero(m.value(QStringLiteral("monto")));
        if (monto == Dinero())
            continue;
        const bool entrada = m.value(QStringLiteral("tipo")).toString() == QStringLiteral("entrada");
        const Contrapartida k = contrapartidaDe(m.value(QStringLiteral("categoria")).toString(), entrada);
        const QString fecha = m.value(QStringLiteral("fecha")).toString(), comp = comprobanteDe(m);
        const QString tercero = m.value(QStringLiteral("usuario")).toString();
        const QString detalle = k.detalle + QStringLiteral(": ") + m.value(QStringLiteral("concepto")).toString();
        r << Asiento{fecha, comp, tercero, entrada ? kCaja : k.concepto, detalle, monto, {}};
        r << Asiento{fecha, comp, tercero, entrada ? k.concepto : kCaja, detalle, {}, monto};
    }

    // A count that found more cash than expected puts the surplus into the cash account; one that
    // found less takes the shortage out of it; both against the adjustments account, on the close.
    QStringList condCierre{QStringLiteral("s.id_negocio = :n"), QStringLiteral("s.diferencia IS NOT NULL"), QStringLiteral("s.diferencia <> 0")};
    ParametrosLista pc{{QStringLiteral(":n"), c.negocio()}};
    per.condiciones(QStringLiteral("s.fecha_cierre"), condCierre, pc);
    for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT s.fecha_cierre, s.numero, s.diferencia, u.nombre_completo AS usuario "
                                                         "FROM caja_sesiones s JOIN usuarios u ON u.id_usuario = s.id_usuario WHERE %1 "
                                                         "ORDER BY s.fecha_cierre, s.id_caja_sesion")
                                              .arg(condCierre.join(QStringLiteral(" AND "))),
                                          pc)) {
        const QJsonObject s = x.toObject();
        const Dinero diferencia = dinero(s.value(QStringLiteral("diferencia")));
        const bool sobrante = diferencia > Dinero();
        const Dinero monto = sobrante ? diferencia : -diferencia;
        const QString fecha = s.value(QStringLiteral("fecha_cierre")).toString(), comp = comprobanteDe(s);
        const QString tercero = s.value(QStringLiteral("usuario")).toString();
        const QString detalle = sobrante ? QStringLiteral("Sobrante en el arqueo de la caja") : QStringLiteral("Faltante en el arqueo de la caja");
        r << Asiento{fecha, comp, tercero, sobrante ? kCaja : QStringLiteral("AJUSTE_CAJA"), detalle, monto, {}};
        r << Asiento{fecha, comp, tercero, sobrante ? QStringLiteral("AJUSTE_CAJA") : kCaja, detalle, {}, monto};
    }
}
}
