#include "models/linea_carrito.h"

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
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : porDefecto;
}

double redondearPesos(double valor)
{
    const std::optional<decimal::Notacion> n = decimal::deDouble(valor);
    if (!n)
        return 0;
    const decimal::Fijo f = decimal::redondear(*n, 0);
    const double entero = f.entero.toDouble();
    return f.negativo && entero != 0 ? -entero : entero;
}

std::optional<Dinero> pesosRedondeados(double valor)
{
    const std::optional<decimal::Notacion> n = decimal::deDouble(valor);
    if (!n)
        return std::nullopt;
    const decimal::Fijo f = decimal::redondear(*n, 0);
    return Dinero::desdeTexto(f.negativo ? QLatin1Char('-') + f.entero : f.entero);
}

namespace {
const QString kTipoItem = QStringLiteral("tipo_item");
const QString kCantidad = QStringLiteral("cantidad");
const QString kTotalLinea = QStringLiteral("total_linea");
const QString kPrecioUnitario = QStringLiteral("precio_unitario");
const QString kIvaRate = QStringLiteral("iva_rate");
}

QString LineaCarrito::tipoItem() const
{
    const QString t = lectura::texto(json.value(kTipoItem));
    return t.isEmpty() ? QStringLiteral("producto") : t;
}

std::optional<qint64> LineaCarrito::idProducto() const { return lectura::entero(json.value(QStringLiteral("id_producto"))); }
std::optional<qint64> LineaCarrito::idServicio() const { return lectura::entero(json.value(QStringLiteral("id_servicio"))); }
QString LineaCarrito::nombre() const { return lectura::texto(json.value(QStringLiteral("nombre"))); }
QString LineaCarrito::unidadMedida() const { return lectura::texto(json.value(QStringLiteral("unidad_medida"))); }
Dinero LineaCarrito::precioUnitario() const { return lectura::dinero(json.value(kPrecioUnitario)); }
double LineaCarrito::cantidad() const { return leerNumero(json.value(kCantidad)); }
bool LineaCarrito::esMenudeo() const { return lectura::esVerdadero(json.value(QStringLiteral("es_menudeo"))); }
double LineaCarrito::ivaRate() const { return leerNumero(json.value(kIvaRate), 0.19); }

Dinero LineaCarrito::total() const
{
    const QJsonValue t = json.value(kTotalLinea);
    if (!t.isUndefined() && !t.isNull()) {
        if (const std::optional<Dinero> d = Dinero::desdeJson(t))
            return *d;
    }
    return precioUnitario().porCantidad(cantidad());
}

QJsonObject LineaPayload::toJson() const
{
    QJsonObject o{{QStringLiteral("tipo_item"), tipoItem},
                  {QStringLiteral("cantidad"), cantidad},
                  {QStringLiteral("total_linea"), totalLinea.aJson()},
                  {QStringLiteral("precio_unitario"), precioUnitario},
                  {QStringLiteral("iva_rate"), ivaRate}};
    if (tipoItem == QLatin1String("servicio")) {
        o.insert(QStringLiteral("id_servicio"), idServicio);
    } else {
        o.insert(QStringLiteral("id_producto"), idProducto);
        o.insert(QStringLiteral("es_menudeo"), esMenudeo);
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
        t += tasa > 0 ? l.total().entre(1.0 + tasa) : l.total();
    }
    return t;
}

Dinero ivaCarrito(const QList<LineaCarrito> &lineas)
{
    return totalBrutoCarrito(lineas) - subtotalCarrito(lineas);
}

LineaPayload lineaParaPayload(const LineaCarrito &linea)
{
    const QJsonObject &j = linea.json;
    LineaPayload p;
    p.tipoItem = linea.tipoItem();
    p.cantidad = linea.cantidad();
    p.totalLinea = linea.total();
    p.precioUnitario = j.value(kPrecioUnitario);
    p.ivaRate = linea.ivaRate();
    if (p.tipoItem == QLatin1String("servicio")) {
        p.idServicio = j.value(QStringLiteral("id_servicio"));
    } else {
        p.idProducto = j.value(QStringLiteral("id_producto"));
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
