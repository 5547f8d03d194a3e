/*
 * Builds and evaluates the service editor's editable recipe lines, and the request bodies and
 * display texts around them. A line comes either from a catalogue product or from a server line
 * decoded through LineaInsumo. Its quantity is kept as typed text and parsed again on each
 * cantidad() call, so costs, payloads and the zero-quantity check follow the current text. The
 * functions in servicio_editor work over the whole list: the array to send, the first warning, the
 * summed costs and the products not yet used. The group and option bodies and the option and
 * duration texts do not depend on the lines.
 */
#include "models/servicio_editor.h"

#include "models/lectura_json.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"

#include <QSet>

#include <cmath>

InsumoBorrador InsumoBorrador::deProducto(const QJsonObject &producto)
{
    InsumoBorrador l;
    // A missing id reads as 0.
    l.idProducto = lectura::entero(producto.value(QStringLiteral("id_producto"))).value_or(0);
    l.nombre = lectura::texto(producto.value(QStringLiteral("nombre")));
    l.costoUnitario = lectura::dinero(producto.value(QStringLiteral("ultimo_costo_neto")));
    // The quantity starts as the text of 1 in the app's number format, so a new line costs one
    // unit.
    l.cantidadTexto = cantidad::formatearCantidad(1.0);
    return l;
}

InsumoBorrador InsumoBorrador::deLinea(const QJsonObject &linea)
{
    const LineaInsumo li = LineaInsumo::fromJson(linea);
    InsumoBorrador l;
    // A line with no product id gets 0, as in deProducto.
    l.idProducto = li.idProducto().value_or(0);
    l.nombre = li.nombreProducto();
    l.costoUnitario = li.costoNetoVigente();
    l.cantidadTexto = cantidad::formatearCantidad(li.cantidad());
    l.opcional = li.opcional();
    l.descontarAlVender = li.descontarAlVender();
    return l;
}

QList<InsumoBorrador> InsumoBorrador::deLineas(const QJsonArray &lineas)
{
    QList<InsumoBorrador> out;
    for (const QJsonObject &o : lectura::objetos(lineas))
        out.append(deLinea(o));
    return out;
}

// Text that does not parse reads as 0, which avisoCantidades then reports.
double InsumoBorrador::cantidad() const { return cantidad::parseCantidadOCero(cantidadTexto); }
Dinero InsumoBorrador::costoLinea() const { return costoUnitario.porCantidad(cantidad()); }

// The quantity sent is the parsed value, so an unreadable text goes out as 0 unless
// avisoCantidades stops the save first.
QJsonObject InsumoBorrador::payload() const { return LineaInsumo::payload(idProducto, cantidad(), opcional, descontarAlVender); }

QString InsumoBorrador::textoCosto() const
{
    // The quantity is shown re-formatted from its parsed value, not as typed. For example, "2" at
    // 1.500 gives "2 × $ 1.500 = $ 3.000".
    return cantidad::formatearCantidad(cantidad()) + QStringLiteral(" × ") + moneda::formatoMoneda(costoUnitario) + QStringLiteral(" = ")
           + moneda::formatoMoneda(costoLinea());
}

namespace servicio_editor {
QJsonArray payloads(const QList<InsumoBorrador> &lineas)
{
    QJsonArray a;
    for (const InsumoBorrador &l : lineas)
        a.append(l.payload());
    return a;
}

std::optional<QString> avisoCantidades(const QList<InsumoBorrador> &lineas)
{
    // The negated comparison is also true for NaN, so a quantity that is not a number is reported
    // like 0 or a negative one.
    for (const InsumoBorrador &l : lineas)
        if (!(l.cantidad() > 0))
            return QStringLiteral("La cantidad de \"%1\" debe ser mayor que cero").arg(l.nombre);
    return std::nullopt;
}

Dinero costoInsumos(const QList<InsumoBorrador> &lineas)
{
    // The default Dinero is the zero the sum starts from, so an empty list costs 0.
    Dinero total;
    for (const InsumoBorrador &l : lineas)
        total += l.costoLinea();
    return total;
}

Dinero costoTotal(const QString &manoObra, const QString &indirecto, const QList<InsumoBorrador> &lineas)
{
    // An amount that does not parse counts as 0, just like an empty one.
    return moneda::parseMoneda(manoObra).value_or(Dinero()) + moneda::parseMoneda(indirecto).value_or(Dinero()) + costoInsumos(lineas);
}

QList<QJsonObject> productosDisponibles(const QList<QJsonObject> &productos, const QList<InsumoBorrador> &lineas)
{
    // Collects the ids of every line, so a product already in the recipe is not offered again.
    QSet<qint64> usados;
    for (const InsumoBorrador &l : lineas)
        usados.insert(l.idProducto);
    QList<QJsonObject> out;
    for (const QJsonObject &p : productos) {
        const std::optional<qint64> id = lectura::entero(p.value(QStringLiteral("id_producto")));
        // Products without a readable id are left out.
        if (id && !usados.contains(*id))
            out.append(p);
    }
    return out;
}

QString textoDuracion(const QJsonValue &minutos)
{
    if (!minutos.isDouble())
        return QStringLiteral("-");
    // Fractions are truncated toward zero. For example, 90.7 becomes 90 and shows as "1 h 30 min",
    // while 0.5 becomes 0 and shows as "-".
    const qint64 m = qint64(std::trunc(minutos.toDouble()));
    if (m <= 0)
        return QStringLiteral("-");
    if (m < 60)
        return QStringLiteral("%1 min").arg(m);
    // Whole hours drop the minutes, so 120 gives "2 h".
    if (m % 60 == 0)
        return QStringLiteral("%1 h").arg(m / 60);
    return QStringLiteral("%1 h %2 min").arg(m / 60).arg(m % 60);
}

QJsonObject cuerpoGrupo(const QString &nombre, bool obligatorio, bool multiple, std::optional<bool> activo)
{
    QJsonObject b{{QStringLiteral("nombre"), nombre.trimmed()},
                  {QStringLiteral("min_selecciones"), obligatorio ? 1 : 0},
                  {QStringLiteral("max_selecciones"), multiple ? QJsonValue(QJsonValue::Null) : QJsonValue(1)},
                  {QStringLiteral("obligatorio"), obligatorio}};
    // `activo` is sent only when given, so a body built without it leaves the field out.
    if (activo)
        b.insert(QStringLiteral("activo"), *activo);
    return b;
}

QJsonObject cuerpoOpcion(const QString &nombre, const QString &delta, bool restar, std::optional<bool> activo)
{
    // An amount that does not parse is sent as 0. With `restar`, the amount is negated before it
    // is turned into JSON.
    const Dinero monto = moneda::parseMoneda(delta).value_or(Dinero());
    QJsonObject b{{QStringLiteral("nombre"), nombre.trimmed()}, {QStringLiteral("delta_precio"), (restar ? -monto : monto).aJson()}};
    if (activo)
        b.insert(QStringLiteral("activo"), *activo);
    return b;
}

QString textoOpcion(const OpcionModificador &opcion)
{
    QString t = opcion.nombre();
    const Dinero delta = opcion.deltaPrecio();
    // The sign is written separately and the amount is formatted as its absolute value. For
    // example, a delta of -2.000 shows as "  (-$ 2.000)".
    if (!delta.esCero())
        t += QStringLiteral("  (") + (delta.esNegativo() ? QStringLiteral("-") : QStringLiteral("+")) + moneda::formatoMoneda(delta.esNegativo() ? -delta : delta)
             + QLatin1Char(')');
    if (!opcion.activo())
        t += QStringLiteral(" · inactiva");
    return t;
}
}
