#include "modulos/abonos.h"
#include "core/base_datos.h"
#include "core/dinero_texto.h"
#include "core/http.h"
#include "core/servicios.h"
#include "modulos/referencias.h"

namespace abonos {
namespace {
constexpr qint64 kExcesoPorRedondeo = 90;   // cents
}

Pedido leer(const QJsonObject &b, const Cuenta &k, LectorMonto leerMonto)
{
    Pedido p;
    p.id = referencias::idObligatorio(b, k.columnaId, k.nombre);
    p.monto = leerMonto(b, QStringLiteral("monto"), QStringLiteral("monto"));
    p.metodo = campos::texto(b, QStringLiteral("metodo_pago"), QStringLiteral("método de pago"), 120);
    if (p.monto <= Dinero())
        err::solicitudInvalida(QStringLiteral("Escribe un monto mayor que cero"));
    return p;
}

Dinero saldoAbierto(const Cuenta &k, const QJsonObject &cuenta)
{
    const QString estado = cuenta.value(QStringLiteral("estado")).toString();
    const Dinero debe = Dinero::centavos(cuenta.value(QStringLiteral("saldo_pendiente")).toInteger());
    if (estado != QStringLiteral("pendiente") || debe <= Dinero())
        err::conflicto(estado == QStringLiteral("anulada") ? QStringLiteral("Esta %1 fue anulada").arg(k.nombre)
                                                           : QStringLiteral("Esta %1 ya está pagada").arg(k.nombre));
    return debe;
}

Dinero aplicable(Dinero monto, Dinero debe)
{
    if (monto > debe && monto - debe <= Dinero::centavos(kExcesoPorRedondeo))
        return debe;
    return monto;
}

QJsonObject bajarSaldo(Contexto &c, const Cuenta &k, qint64 id, Dinero abono, const QString &ahora, const QString &devolver)
{
    const auto saldo = c.db.fila(QStringLiteral("UPDATE %1 SET saldo_pendiente = saldo_pendiente - :m, "
                                                "estado = CASE WHEN saldo_pendiente - :m2 <= 0 THEN 'pagada' ELSE estado END, "
                                                "actualizado_en = :t WHERE %2 = :x AND estado = 'pendiente' AND saldo_pendiente >= :m3 "
                                                "RETURNING saldo_pendiente%3")
                                     .arg(k.tabla, k.columnaId, devolver),
                                 {{":m", abono.centavos()}, {":m2", abono.centavos()}, {":t", ahora}, {":x", id}, {":m3", abono.centavos()}},
                                 FormatoFila::crudo());
    if (!saldo) {
        const qint64 actual = c.db.valor(QStringLiteral("SELECT saldo_pendiente FROM %1 WHERE %2 = :x").arg(k.tabla, k.columnaId),
                                         {{":x", id}}).toLongLong();
        err::noProcesable(QStringLiteral("El monto supera el saldo pendiente (%1)").arg(textoPesos(Dinero::centavos(actual))));
    }
    return *saldo;
}

QJsonArray abiertas(Contexto &c, const QString &select, const FormatoFila &formato, const QStringList &opcionales,
                    const std::function<void(QJsonObject &)> &ajustar)
{
    QJsonArray filas = c.db.filas(select, {{":n", c.negocio()}}, formato);
    for (QJsonValueRef f : filas) {
        QJsonObject o = f.toObject();
        if (ajustar)
            ajustar(o);
        for (const QString &k : opcionales)
            if (o.value(k).isNull())
                o.remove(k);
        f = o;
    }
    return filas;
}

QJsonArray historial(Contexto &c, const Cuenta &k, qint64 id, const QString &mas)
{
    return c.db.filas(QStringLiteral("SELECT a.%1, a.fecha AS fecha_pago, a.monto, a.metodo_pago%2, u.nombre_completo AS nombre_usuario "
                                     "FROM %3 a LEFT JOIN usuarios u ON u.id_usuario = a.id_usuario WHERE a.%4 = :x "
                                     "ORDER BY a.fecha, a.%1")
                          .arg(k.columnaAbono, mas, k.tablaAbonos, k.columnaId),
                      {{":x", id}}, FormatoFila());
}

QJsonObject respuesta(const QString &mensaje, qint64 idAbono, const Cuenta &k, qint64 id, qint64 nuevoSaldo)
{
    return {{QStringLiteral("success"), true},
            {QStringLiteral("mensaje"), mensaje},
            {QStringLiteral("id_abono"), idAbono},
            {k.columnaId, id},
            {QStringLiteral("nuevo_saldo"), Dinero::centavos(nuevoSaldo).aJson()},
            {QStringLiteral("pagada"), nuevoSaldo <= 0}};
}
}
