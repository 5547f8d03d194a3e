#pragma once
// One line of a cart being sold or quoted (point of sale, service orders, quotations, contracts),
// and the form in which a document request sends it. The line stays JSON, as the server's records
// do: the line editor and the scanned-line rules write it, the cart arithmetic reads it.
//
//   const LineaCarrito l = LineaCarrito::fromJson({{"tipo_item", "producto"}, {"id_producto", 7},
//                                                  {"cantidad", 2.0}, {"precio_unitario", 5000.0},
//                                                  {"total_linea", 10000.0}, ...});
//   l.total();                        // Dinero: `total_linea`, else price × quantity
//   lineaParaPayload(l).toJson();     // {tipo_item, cantidad, total_linea, precio_unitario, iva_rate, id_producto, es_menudeo}
//
// Keys of a line: tipo_item, id_producto, id_servicio, nombre, unidad_medida, precio_unitario,
// total_linea, cantidad, costo_base, es_menudeo, iva_rate, unidades_por_empaque, costo_neto_base,
// unidad_medida_base, precio_venta, permite_menudeo, stock_empaquetado, stock_menudeo,
// requiere_orden, requiere_agenda, ejecutable_en_sitio, concepto_retencion_default.
#include "common/dinero.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// A record's value read as a number: a JSON number, or a text holding one with a point as the
// decimal mark ("12.5"); the default when missing, null or unreadable.
double leerNumero(const QJsonValue &v, double porDefecto = 0);
// Rounded to whole pesos, halves away from zero, as people round (2.5 -> 3, -2.5 -> -3).
double redondearPesos(double valor);
// The same whole pesos as money; nothing beyond the money type's range.
std::optional<Dinero> pesosRedondeados(double valor);

struct LineaCarrito {
    QJsonObject json;

    static LineaCarrito fromJson(const QJsonObject &o) { return LineaCarrito{o}; }
    QJsonObject toJson() const { return json; }

    QString tipoItem() const;                    // "producto" when missing
    bool esServicio() const { return tipoItem() == QLatin1String("servicio"); }
    std::optional<qint64> idProducto() const;
    std::optional<qint64> idServicio() const;
    QString nombre() const;                      // empty when missing
    QString unidadMedida() const;                // as written (a retail line: "1/4 Kilogramo")
    Dinero precioUnitario() const;               // to the cent; 0 when missing
    double cantidad() const;                     // 0 when missing
    bool esMenudeo() const;                      // only the boolean true
    double ivaRate() const;                      // 0.19 when missing
    // The line's amount, IVA included: `total_linea` when it holds a value, else the unit price
    // times the quantity (rounded to cents, once).
    Dinero total() const;

    bool operator==(const LineaCarrito &o) const { return json == o.json; }
};

// The request form of one line, the elements of a document request's `productos`.
struct LineaPayload {
    QString tipoItem;                 // "producto" or "servicio"
    double cantidad = 0;
    Dinero totalLinea;
    QJsonValue precioUnitario;        // the line's value, unchanged
    double ivaRate = 0.19;
    QJsonValue idProducto;            // product lines
    bool esMenudeo = false;           // product lines
    QJsonValue idServicio;            // service lines

    // tipo_item, cantidad, total_linea, precio_unitario, iva_rate, then id_servicio (a service) or
    // id_producto and es_menudeo (a product). Nothing else of the line travels.
    QJsonObject toJson() const;
};

// The cart arithmetic shared by every screen that shows a cart. Prices include IVA: the client
// never adds tax, it only takes it out to show the subtotal and the IVA. The stored amounts are
// the server's; these figures are for display and the charge's fallback total.
namespace calculo_carrito {
// The sum of the line totals.
Dinero totalBrutoCarrito(const QList<LineaCarrito> &lineas);
// The sum of the line totals without their tax: total / (1 + rate) per line when the rate is
// above 0 (rounded to cents once per line), the total itself otherwise.
Dinero subtotalCarrito(const QList<LineaCarrito> &lineas);
// totalBrutoCarrito − subtotalCarrito.
Dinero ivaCarrito(const QList<LineaCarrito> &lineas);
// The request form of one line; a request maps it over the whole cart, in cart order.
LineaPayload lineaParaPayload(const LineaCarrito &linea);
// `productos` of a request: lineaParaPayload of every line, in order.
QJsonArray productosParaPayload(const QList<LineaCarrito> &lineas);
}
