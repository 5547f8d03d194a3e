/*
 * Reads cart lines kept as JSON, rounds amounts to whole pesos and builds the request form of each
 * line. total() prefers the stored total_linea and falls back to price times quantity only when it
 * is absent or unreadable. The calculo_carrito functions sum those totals and derive the subtotal
 * and IVA from them. productosParaPayload turns each line into a LineaPayload, then into JSON,
 * choosing the id key by the line's kind.
 */
#include "models/linea_carrito.h"

#include "common/claves_venta.h"
#include "common/decimal.h"
#include "models/lectura_json.h"

#include <QJsonArray>

#include <cmath>

double leerNumero(const QJsonValue &v, double porDefecto)
{
    if (v.isDouble())
        return std::isfinite(v.toDouble()) ? v.toDouble() : porDefecto;
    if (!v.isString())
        return porDefecto;
    bool ok = false;
    // Parsing uses a point as the decimal mark: " 12.5" reads 12.5, while "12,5" fails and gives
    // the default.
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : porDefecto;
}

double redondearPesos(double valor)
{
    // Rounds through decimal notation rather than on the double itself. A value decimal::deDouble
    // cannot represent gives 0.
    const std::optional<decimal::Notacion> n = decimal::deDouble(valor);
    if (!n)
        return 0;
    const decimal::Fijo f = decimal::redondear(*n, 0);
    const double entero = f.entero.toDouble();
    // The sign is applied only to a nonzero result, so -0.4 gives 0 rather than -0.
    return f.negativo && entero != 0 ? -entero : entero;
}

std::optional<Dinero> pesosRedondeados(double valor)
{
    const std::optional<decimal::Notacion> n = decimal::deDouble(valor);
    if (!n)
        return std::nullopt;
    const decimal::Fijo f = decimal::redondear(*n, 0);
    // Unlike redondearPesos, a value deDouble rejects gives no value instead of 0. The signed
    // digits are rebuilt as text for Dinero to parse.
    return Dinero::desdeTexto(f.negativo ? QLatin1Char('-') + f.entero : f.entero);
}

QString LineaCarrito::tipoItem() const
{
    const QString t = lectura::texto(json.value(clave_linea::kTipoItem));
    return t.isEmpty() ? QStringLiteral("producto") : t;
}

std::optional<qint64> LineaCarrito::idProducto() const { return lectura::entero(json.value(clave_linea::kIdProducto)); }
std::optional<qint64> LineaCarrito::idServicio() const { return lectura::entero(json.value(clave_linea::kIdServicio)); }
QString LineaCarrito::nombre() const { return lectura::texto(json.value(clave_linea::kNombre)); }
QString LineaCarrito::unidadMedida() const { return lectura::texto(json.value(QStringLiteral("unidad_medida"))); }
Dinero LineaCarrito::precioUnitario() const { return lectura::dinero(json.value(clave_linea::kPrecioUnitario)); }
double LineaCarrito::cantidad() const { return leerNumero(json.value(clave_linea::kCantidad)); }
bool LineaCarrito::esMenudeo() const { return lectura::esVerdadero(json.value(clave_linea::kEsMenudeo)); }
double LineaCarrito::ivaRate() const { return leerNumero(json.value(clave_linea::kIvaRate), 0.19); }

Dinero LineaCarrito::total() const
{
    const QJsonValue t = json.value(clave_linea::kTotalLinea);
    // A missing or null total_linea, or one that Dinero::desdeJson cannot read, falls through to
    // price times quantity: a price of 5000 and a quantity of 2 give 10000.
    if (!t.isUndefined() && !t.isNull()) {
        if (const std::optional<Dinero> d = Dinero::desdeJson(t))
            return *d;
    }
    return precioUnitario().porCantidad(cantidad());
}

QJsonObject LineaPayload::toJson() const
{
    QJsonObject o{{clave_linea::kTipoItem, tipoItem},
                  {clave_linea::kCantidad, cantidad},
                  {clave_linea::kTotalLinea, totalLinea.aJson()},
                  {clave_linea::kPrecioUnitario, precioUnitario},
                  {clave_linea::kIvaRate, ivaRate}};
    // Only the id of the line's kind is sent. A product line also sends es_menudeo, and a service
    // line never does.
    if (tipoItem == QLatin1String("servicio")) {
        o.insert(clave_linea::kIdServicio, idServicio);
    } else {
        o.insert(clave_linea::kIdProducto, idProducto);
        o.insert(clave_linea::kEsMenudeo, esMenudeo);
    }
    return o;
}

namespace calculo_carrito {
Dinero totalBrutoCarrito(const QList<LineaCarrito> &lineas)
{
    Dinero t;
    for (const LineaCarrito &l : lineas)
        t += l.total();
    return t;
}

Dinero subtotalCarrito(const QList<LineaCarrito> &lineas)
{
    Dinero t;
    for (const LineaCarrito &l : lineas) {
        const double tasa = l.ivaRate();
        // For example, a total of 11900 at rate 0.19 adds 11900 / 1.19 = 10000. A rate of 0 or
        // less adds the total unchanged.
        t += tasa > 0 ? l.total().entre(1.0 + tasa) : l.total();
    }
    return t;
}

Dinero ivaCarrito(const QList<LineaCarrito> &lineas)
{
    // Taken as a difference, so the subtotal plus the IVA equals the gross total even after
    // per-line rounding.
    return totalBrutoCarrito(lineas) - subtotalCarrito(lineas);
}

LineaPayload lineaParaPayload(const LineaCarrito &linea)
{
    const QJsonObject &j = linea.json;
    LineaPayload p;
    p.tipoItem = linea.tipoItem();
    p.cantidad = linea.cantidad();
    p.totalLinea = linea.total();
    // Copies the stored JSON value rather than the cent-rounded precioUnitario(), so a price held
    // as text or null travels as it is.
    p.precioUnitario = j.value(clave_linea::kPrecioUnitario);
    p.ivaRate = linea.ivaRate();
    if (p.tipoItem == QLatin1String("servicio")) {
        p.idServicio = j.value(clave_linea::kIdServicio);
    } else {
        // The ids are also copied raw rather than through idProducto() or idServicio(), so a
        // non-integral value is sent unchanged.
        p.idProducto = j.value(clave_linea::kIdProducto);
        p.esMenudeo = linea.esMenudeo();
    }
    return p;
}

QJsonArray productosParaPayload(const QList<LineaCarrito> &lineas)
{
    QJsonArray a;
    for (const LineaCarrito &l : lineas)
        a.append(lineaParaPayload(l).toJson());
    return a;
}
}
