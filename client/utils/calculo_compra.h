#pragma once
// The arithmetic of a purchase being entered: its totals (what the charges panel shows and the
// registration sends) and the item editor's margin and sale price. Pure functions of their
// arguments, in the shared money type, rounding as the server does, so the total on screen is the
// total the server stores.
//
//   const calculo_compra::Totales t = calculo_compra::totales(conRetencion, carrito, descuento, flete, 2.5);
//   campoMargen->setText(calculo_compra::textoMargen(*calculo_compra::margenDesdePrecio(costo, precio, tasaVenta)));
//
// A purchase line (`LineaCompra`) is a map: nombre, id_producto, cantidad, costo (unit cost, IVA
// included when aplica_iva), total, aplica_iva, iva_rate, margen, pvp_nuevo.
#include "common/dinero.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace calculo_compra {
struct Totales {
    Dinero subtotal;    // the lines before IVA, before the discount
    Dinero descuento;   // as given
    Dinero iva;         // after the discount
    Dinero flete;       // as given
    Dinero retencion;   // 0 when not applied
    Dinero total;
    bool operator==(const Totales &) const = default;
};

// A value of a line as an amount: a number rounded to cents, a text read as typed ("1.234,5");
// 0 when missing or unreadable.
Dinero montoDe(const QJsonValue &v);
// The line's amount before IVA and its IVA: the IVA comes out of the cost when aplica_iva is the
// boolean true and iva_rate is above 0.
std::pair<Dinero, Dinero> baseEIva(const QJsonObject &linea);
// The discount comes off the amount before IVA (never below zero) and lowers the IVA in the same
// proportion; the withholding (a percentage, 2.5 for 2.5 %) is on the discounted amount alone.
Totales totales(bool conRetencion, const QList<QJsonObject> &lineas, Dinero descuento, Dinero flete, double porcentajeRetencion);

// ---- the item editor --------------------------------------------------------------------------------
// A typed amount of the editor: "." groups, "," marks decimals; 0 when empty or unreadable.
double leerMonto(const QString &texto);
// The cost the margin is measured on: the base cost, with the purchase IVA added for a product
// sold with the consumption tax whose IVA switch is on (that IVA cannot be discounted).
double costoParaMargen(double costoBase, bool conInc, bool conIva, double tasaCompra);
// The margin in percent on the sale price without its tax; nothing unless cost and price are above 0.
std::optional<double> margenDesdePrecio(double costo, double precio, double tasaVenta);
// The sale price with its tax in whole pesos (halves away from zero) for a margin; nothing unless
// the cost is above 0 and the margin below 100.
std::optional<qint64> precioDesdeMargen(double costo, double margen, double tasaVenta);
// "20.67", "-12.50": two decimals with a point, as the margin field shows it.
QString textoMargen(double margen);
// The shortest text that reads back as the number, with at least one decimal: 2.5, 4.0, 20.67.
QString textoCorto(double valor);

// The line the editor makes of a product (`FichaProducto`): the unit cost with the purchase IVA
// when the switch is on; `iva_rate` is the purchase rate also when it is off.
QJsonObject linea(const QJsonObject &producto, double cantidad, double costoBase, bool conIva, double tasaCompra, double margen,
                  double precioNuevo);
}
