/*
 * Turns purchase lines, stored as JSON objects, into money totals, and does the item editor's
 * margin and price arithmetic. montoDe and numeroDe read line fields that may arrive as numbers or
 * as typed text. baseEIva splits each line into base and IVA, and totales sums those splits and
 * then applies the discount, IVA, freight and withholding. linea builds a line whose total is read
 * back through montoDe, so it agrees with what totales reads; no state is kept between calls.
 */
#include "utils/calculo_compra.h"

#include "utils/moneda.h"

#include <QLocale>
#include <cmath>

namespace calculo_compra {

// A number goes through Dinero::desdeJson and a string through moneda::parseMoneda; a failed read
// of either, and any other JSON type, gives a default Dinero.
Dinero montoDe(const QJsonValue &v)
{
    if (v.isDouble())
        return Dinero::desdeJson(v).value_or(Dinero());
    if (v.isString())
        return moneda::parseMoneda(v.toString()).value_or(Dinero());
    return Dinero();
}

namespace {
// The plain-number counterpart of montoDe, used for the rate and the quantity, which are not
// money.
double numeroDe(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isString())
        return moneda::parseMonedaOCero(v.toString());
    return 0;
}
}

std::pair<Dinero, Dinero> baseEIva(const QJsonObject &l)
{
    const double tasa = numeroDe(l.value(QStringLiteral("iva_rate")));
    const double cantidad = numeroDe(l.value(QStringLiteral("cantidad")));
    const Dinero total = montoDe(l.value(QStringLiteral("costo"))).porCantidad(cantidad);
    // Only the JSON boolean true turns IVA on: the string "true" or the number 1 do not. The IVA
    // is the remainder total - base, so the two parts add back to the line total.
    if (l.value(QStringLiteral("aplica_iva")) != QJsonValue(true) || tasa <= 0)
        return {total, Dinero()};
    const Dinero base = total.entre(1 + tasa);
    return {base, total - base};
}

Totales totales(bool conRetencion, const QList<QJsonObject> &lineas, Dinero descuento, Dinero flete, double porcentajeRetencion)
{
    Totales t;
    Dinero ivaBruto;
    for (const QJsonObject &l : lineas) {
        const auto [base, iva] = baseEIva(l);
        t.subtotal += base;
        ivaBruto += iva;
    }
    // A discount larger than the subtotal leaves a zero net rather than a negative one.
    const Dinero neto = descuento > t.subtotal ? Dinero() : t.subtotal - descuento;
    t.descuento = descuento;
    t.flete = flete;
    // The gross IVA is scaled by net over subtotal in cents, e.g. subtotal 10000, discount 2000
    // and gross IVA 1900 give 8000/10000 of 1900, 1520; the guard keeps a zero subtotal out of the
    // denominator.
    t.iva = t.subtotal > Dinero() ? ivaBruto.fraccion(neto.centavos(), t.subtotal.centavos()) : Dinero();
    t.retencion = conRetencion ? neto.porPorcentaje(porcentajeRetencion) : Dinero();
    t.total = neto + t.iva + flete - t.retencion;
    return t;
}

double leerMonto(const QString &texto)
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        return 0;
    // Dots are dropped as grouping and the comma becomes the decimal point: "1.234,5" reads 1234.5
    // and "2.5" reads 25. Text that does not parse, or parses to infinity, gives 0.
    t.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

double costoParaMargen(double costoBase, bool conInc, bool conIva, double tasaCompra)
{
    // Example: base 1000 with rate 0.19 gives 1190 only when both switches are on and the rate is
    // positive; otherwise 1000.
    return conInc && conIva && tasaCompra > 0 ? costoBase * (1 + tasaCompra) : costoBase;
}

std::optional<double> margenDesdePrecio(double costo, double precio, double tasaVenta)
{
    // The negated comparisons also reject NaN. Example: cost 1000, price 1500, sale rate 0.19: net
    // 1500/1.19 ≈ 1260.50, margin (1260.50 - 1000)/1260.50 × 100 ≈ 20.67.
    if (!(costo > 0) || !(precio > 0))
        return std::nullopt;
    const double neto = tasaVenta > 0 ? precio / (1 + tasaVenta) : precio;
    return (neto - costo) / neto * 100.0;
}

std::optional<qint64> precioDesdeMargen(double costo, double margen, double tasaVenta)
{
    // A margin of 100 would divide by zero, and a NaN margin fails this test too. Example: cost
    // 1000, margin 20, rate 0.19: 1000/0.8 = 1250, times 1.19 = 1487.5, which llround makes 1488.
    if (!(costo > 0) || !(margen < 100))
        return std::nullopt;
    double precio = costo / (1 - margen / 100.0);
    if (tasaVenta > 0)
        precio *= 1 + tasaVenta;
    return std::llround(precio);
}

QString textoMargen(double margen)
{
    return QString::number(margen, 'f', 2);
}

QString textoCorto(double valor)
{
    QString t = QString::number(valor, 'g', 15);
    // With 'g' a whole value has no point, so 4 becomes "4.0"; exponent forms such as "1e+20" are
    // left as they are.
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e')))
        t += QStringLiteral(".0");
    return t;
}

QJsonObject linea(const QJsonObject &producto, double cantidad, double costoBase, bool conIva, double tasaCompra, double margen, double precioNuevo)
{
    // When the switch is off the cost carries no IVA, yet iva_rate below still stores tasaCompra.
    const double tasa = conIva ? tasaCompra : 0;
    const double costo = tasa > 0 ? costoBase * (1 + tasa) : costoBase;
    QJsonObject l{{QStringLiteral("nombre"), producto.value(QStringLiteral("nombre"))},
                  {QStringLiteral("id_producto"), producto.value(QStringLiteral("id_producto"))},
                  {QStringLiteral("cantidad"), cantidad},
                  {QStringLiteral("costo"), costo},
                  {QStringLiteral("aplica_iva"), conIva},
                  {QStringLiteral("iva_rate"), tasaCompra},
                  {QStringLiteral("margen"), margen},
                  {QStringLiteral("pvp_nuevo"), precioNuevo}};
    // The line's total is its cost read as the totals read it (to the cent) times the quantity.
    l.insert(QStringLiteral("total"), montoDe(l.value(QStringLiteral("costo"))).porCantidad(cantidad).aJson());
    return l;
}
}
