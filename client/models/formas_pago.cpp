/*
 * Implements the payment part and the charge rules declared with it; every amount is Dinero, so
 * sums and comparisons work on whole cents. validarPagos builds on faltantePara, which builds on
 * sumaPagos, while metodoCabecera and efectivoDe read the same list of parts for the header and
 * the cash share. textoCupoCredito reads the customer through FichaCliente and leaves formatting
 * to the caller. The functions keep no state beyond the accepted-methods list, built once.
 */
#include "models/formas_pago.h"

#include "common/claves_venta.h"
#include "models/ficha_cliente.h"

#include <QJsonValue>

FormaPago FormaPago::copyWith(std::optional<QString> metodoNuevo, std::optional<Dinero> montoNuevo,
                              std::optional<QString> referenciaNueva) const
{
    // For the reference the optional itself is tested, so a present but empty text replaces the
    // old reference; only std::nullopt keeps it.
    return {metodoNuevo.value_or(metodo), montoNuevo.value_or(monto), referenciaNueva ? referenciaNueva : referencia};
}

QJsonObject FormaPago::toJson() const
{
    QJsonObject o{{clave_pago::kMetodo, metodo}, {clave_pago::kMonto, monto.aJson()}};
    // A reference made only of spaces is left out of the JSON entirely.
    if (referencia && !referencia->trimmed().isEmpty())
        o.insert(clave_pago::kReferencia, referencia->trimmed());
    return o;
}

FormaPago FormaPago::fromJson(const QJsonObject &o)
{
    FormaPago p;
    p.metodo = o.value(clave_pago::kMetodo).toString();
    p.monto = Dinero::desdeJson(o.value(clave_pago::kMonto)).value_or(Dinero());
    if (const QJsonValue r = o.value(clave_pago::kReferencia); r.isString())
        p.referencia = r.toString();
    return p;
}

namespace formas_pago {

const QStringList &metodosAceptados()
{
    static const QStringList m{kEfectivo, kTransferencia, kDatafono};
    return m;
}

FormaPago filaNueva() { return {kEfectivo, Dinero(), std::nullopt}; }

Dinero sumaPagos(const QList<FormaPago> &pagos)
{
    Dinero s;
    for (const FormaPago &p : pagos)
        s += p.monto;
    return s;
}

Dinero faltantePara(const QList<FormaPago> &pagos, Dinero total) { return total - sumaPagos(pagos); }

bool esEfectivo(const QString &metodo)
{
    const QString m = metodo.trimmed().toLower();
    // Matching ignores case and surrounding spaces, so " EFECTIVO " and "cash" count as cash here,
    // even though validarPagos accepts only the exact "Efectivo".
    return m == QStringLiteral("efectivo") || m == QStringLiteral("contado") || m == QStringLiteral("cash");
}

Dinero efectivoDe(const QList<FormaPago> &pagos)
{
    Dinero s;
    for (const FormaPago &p : pagos)
        if (esEfectivo(p.metodo))
            s += p.monto;
    return s;
}

QString metodoCabecera(const QList<FormaPago> &pagos)
{
    if (pagos.isEmpty())
        return kEfectivo;
    for (const FormaPago &p : pagos)
        if (p.metodo != pagos.first().metodo)
            return kMixto;
    return pagos.first().metodo;
}

std::optional<QString> validarPagos(const QList<FormaPago> &pagos, bool esCredito, Dinero total)
{
    if (pagos.isEmpty())
        return std::nullopt;
    for (const FormaPago &p : pagos) {
        if (!metodosAceptados().contains(p.metodo))
            return QStringLiteral("Forma de pago no reconocida: %1.").arg(p.metodo);
        // Each part is checked before the total, so a zero part reports the amount message even
        // when the sum is also short.
        if (p.monto <= Dinero())
            return QStringLiteral("Cada forma de pago debe tener un monto mayor que cero.");
    }
    const Dinero falta = faltantePara(pagos, total);
    // Total 100.000 with parts of 60.000 and 50.000 leaves -10.000, an excess, which is refused
    // because change is not a payment.
    if (falta.esNegativo())
        return QStringLiteral("Las formas de pago se pasan del total. El vuelto no se registra como pago.");
    // A shortfall of 1.234,50 is 123450 cents, and (123450 + 50) / 100 shows 1235.
    if (!falta.esCero() && !esCredito)
        // Whole pesos, halves up, no thousands separator.
        return QStringLiteral("Falta cubrir %1 del total. Si el cliente queda debiendo, la venta es a crédito.")
            .arg((falta.centavos() + 50) / 100);
    if (falta.esCero() && esCredito)
        return QStringLiteral("No queda saldo por deber: esta venta es de contado.");
    return std::nullopt;
}

std::optional<QString> errorDiasCredito(const QString &texto, bool ceroEsDefecto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 dias = t.toLongLong(&ok);
    // The text must parse as a whole integer: "30" passes, "0" only when ceroEsDefecto, and
    // "3651", "-5" or "1.5" fail.
    if (ok && ((dias >= 1 && dias <= kDiasCreditoMax) || (dias == 0 && ceroEsDefecto)))
        return std::nullopt;
    return QStringLiteral("Los días de crédito deben estar entre 1 y %1.").arg(kDiasCreditoMax);
}

QList<Dinero> dividirEnPartesIguales(int partes, Dinero total)
{
    QList<Dinero> out;
    if (partes < 1)
        return out;
    const qint64 centavos = total.centavos();
    // 100.000 pesos in 3 is 10000000 cents: base 3333333, remainder 1, so the last part is
    // 3333334. A negative total leaves a negative remainder, e.g. -10 cents in 3 gives -3, -3, -4.
    const qint64 base = centavos / partes;   // toward zero
    const qint64 resto = centavos - base * partes;
    for (int i = 0; i < partes; ++i)
        out.append(Dinero::centavos(i == partes - 1 ? base + resto : base));
    return out;
}

QString textoCupoCredito(const std::optional<QJsonObject> &cliente, const std::function<QString(Dinero)> &formato)
{
    const FichaCliente c = FichaCliente::fromJson(cliente.value_or(QJsonObject()));
    const Dinero cupo = c.cupoCredito();
    // A missing customer is read as an empty object; a limit of 0 or less counts as having none.
    if (cupo <= Dinero())
        return QStringLiteral("Este cliente no tiene cupo de crédito definido.");
    const Dinero saldo = c.saldoPendiente();
    // The available amount never goes below zero: a limit of 500.000 with 600.000 owed shows 0
    // available.
    const Dinero disponible = std::max(Dinero(), cupo - saldo);
    return QStringLiteral("Cupo disponible: %1 (cupo %2, ya debe %3)").arg(formato(disponible), formato(cupo), formato(saldo));
}
}
