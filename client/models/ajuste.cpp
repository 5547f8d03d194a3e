/*
 * Computes the stock change of an adjustment line being edited, turns it into a request line, and
 * reads applied adjustment documents from the server's JSON. Every derived value of a line goes
 * through delta. The typed quantity is parsed, then either compared with the known stock (count)
 * or signed by the movement type (movement). The absolute quantity, both valuations, the resulting
 * stock and the JSON's ENTRADA or SALIDA all follow from that delta. The readers reject a document
 * when a number key holds another type, a line is malformed or an id is missing; absent texts fall
 * back to defaults.
 */
#include "models/ajuste.h"

#include "models/lectura_json.h"
#include "utils/cantidad.h"
#include "utils/fechas.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

namespace ajuste_modo {
QString wire(AjusteModo m)
{
    return m == AjusteModo::conteo ? QStringLiteral("conteo") : QStringLiteral("movimiento");
}

QString etiqueta(AjusteModo m)
{
    return m == AjusteModo::conteo ? QStringLiteral("Conteo físico") : QStringLiteral("Movimiento +/-");
}
}

AjusteLinea::AjusteLinea(qint64 id, QString n, QString ref, QString unidad, Dinero precio, Dinero costo, double stock)
    : idProducto(id), nombre(std::move(n)), referencia(std::move(ref)), unidadMedida(std::move(unidad)), precioVenta(precio),
      costoUnitario(costo), stockActual(stock)
{
}

std::optional<double> AjusteLinea::cantidadIngresada() const
{
    return cantidad::parseCantidad(cantidadTexto);
}

double AjusteLinea::delta(AjusteModo modo) const
{
    const std::optional<double> q = cantidadIngresada();
    if (!q)
        return 0;
    if (modo == AjusteModo::conteo)
        return stockConocido ? *q - stockActual : 0;
    // Any type other than exactly ENTRADA counts as an outflow: 3 typed with SALIDA gives -3.
    return tipoMovimiento == QStringLiteral("ENTRADA") ? *q : -*q;
}

bool AjusteLinea::esValida(AjusteModo modo) const
{
    // A number that produces no change, such as counting exactly the stock or typing 0, does not
    // make a valid line.
    return cantidadIngresada().has_value() && delta(modo) != 0;
}

double AjusteLinea::cantidadAbs(AjusteModo modo) const
{
    return std::abs(delta(modo));
}

Dinero AjusteLinea::valorCosto(AjusteModo modo) const
{
    // The value is taken on the absolute quantity and negated afterwards for an outflow: a change
    // of -2.5 at a unit cost of 2000 gives -5000.
    const Dinero v = costoUnitario.porCantidad(cantidadAbs(modo));
    return delta(modo) < 0 ? -v : v;
}

Dinero AjusteLinea::valorVenta(AjusteModo modo) const
{
    const Dinero v = precioVenta.porCantidad(cantidadAbs(modo));
    return delta(modo) < 0 ? -v : v;
}

double AjusteLinea::stockResultante(AjusteModo modo) const
{
    return stockActual + delta(modo);
}

bool AjusteLinea::quedaNegativo(AjusteModo modo) const
{
    // A line whose stock is unknown never reports going negative, since stockActual is not a real
    // figure then.
    return stockConocido && stockResultante(modo) < 0;
}

QJsonObject AjusteLinea::aJson(AjusteModo modo) const
{
    // The type comes from the sign of delta and the quantity from its absolute value, so a delta
    // of -3 is sent as SALIDA with cantidad 3.
    QJsonObject o{{QStringLiteral("id_producto"), idProducto},
                  {QStringLiteral("tipo_movimiento"), delta(modo) > 0 ? QStringLiteral("ENTRADA") : QStringLiteral("SALIDA")},
                  {QStringLiteral("cantidad"), cantidadAbs(modo)}};
    // A blank or whitespace-only reason is left out rather than sent empty.
    const QString m = motivoTexto.trimmed();
    if (!m.isEmpty())
        o.insert(QStringLiteral("motivo"), m);
    return o;
}

// ---------------------------------------------------------------- readers

namespace {
// A key holding null counts as absent.
bool ausente(const QJsonObject &o, const QString &k)
{
    const QJsonValue v = o.value(k);
    return v.isUndefined() || v.isNull();
}

QString textoDe(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    // Numbers become their shortest round-trip text, so 7 reads as "7", not "7.0".
    case QJsonValue::Double: return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Arrays and objects yield an empty string.
    default: return {};
    }
}

std::optional<QString> textoOpcional(const QJsonObject &o, const QString &k)
{
    return ausente(o, k) ? std::nullopt : std::optional<QString>(textoDe(o.value(k)));
}

QString textoO(const QJsonObject &o, const QString &k, const QString &porDefecto)
{
    return ausente(o, k) ? porDefecto : textoDe(o.value(k));
}

// A number key: nothing in `ok` is touched when absent; a present value of another type fails.
bool numero(const QJsonObject &o, const QString &k, std::optional<double> &v)
{
    // Absence resets v, so an optional reused across keys never keeps the previous key's value.
    if (ausente(o, k)) {
        v.reset();
        return true;
    }
    if (!o.value(k).isDouble())
        return false;
    v = o.value(k).toDouble();
    return true;
}

bool mapaUnidades(const QJsonObject &o, const QString &k, QMap<QString, double> &out)
{
    // An absent map leaves out untouched and counts as success.
    if (ausente(o, k))
        return true;
    if (!o.value(k).isObject())
        return false;
    const QJsonObject m = o.value(k).toObject();
    // Every value must be a number or null; a single string rejects the whole document.
    for (auto it = m.begin(); it != m.end(); ++it)
        if (!it.value().isNull() && !it.value().isDouble())
            return false;
    out = cantidad::mapaPorUnidad(o.value(k));
    return true;
}
}

std::optional<AjusteDetalleLinea> AjusteDetalleLinea::fromJson(const QJsonObject &o)
{
    std::optional<double> idDet, idProd, cant, cu, cda, sa, sr;
    // Both ids must be present numbers: numero accepts absence, so the separate checks on idDet
    // and idProd reject a line missing either.
    if (!numero(o, QStringLiteral("id_detalle_ajuste"), idDet) || !idDet || !numero(o, QStringLiteral("id_producto"), idProd) || !idProd)
        return std::nullopt;
    // The remaining numbers may be absent, but a value of another type rejects the line.
    if (!numero(o, QStringLiteral("cantidad"), cant) || !numero(o, QStringLiteral("costo_unitario"), cu)
        || !numero(o, QStringLiteral("costo_del_ajuste"), cda) || !numero(o, QStringLiteral("stock_anterior"), sa)
        || !numero(o, QStringLiteral("stock_resultante"), sr))
        return std::nullopt;
    AjusteDetalleLinea l;
    l.producto = textoO(o, QStringLiteral("producto"), QString());
    l.referencia = textoO(o, QStringLiteral("referencia"), QStringLiteral("-"));
    l.unidad = textoO(o, QStringLiteral("unidad"), QStringLiteral("und"));
    l.tipoMovimiento = textoO(o, QStringLiteral("tipo_movimiento"), QString());
    l.cantidad = cant.value_or(0);
    // Money is read from the raw JSON value through lectura::dinero, not from the double checked
    // above.
    l.costoUnitario = lectura::dinero(o.value(QStringLiteral("costo_unitario")));
    l.costoDelAjuste = lectura::dinero(o.value(QStringLiteral("costo_del_ajuste")));
    l.motivo = textoOpcional(o, QStringLiteral("motivo"));
    l.stockAnterior = sa;
    l.stockResultante = sr;
    return l;
}

std::optional<QDateTime> AjusteDocumento::parseFecha(const QJsonValue &v)
{
    return fechas::leer(v);
}

std::optional<AjusteDocumento> AjusteDocumento::fromJson(const QJsonObject &o)
{
    std::optional<double> id, num, total, basura;
    if (!numero(o, QStringLiteral("id_ajuste"), id) || !id)
        return std::nullopt;
    if (!numero(o, QStringLiteral("num_lineas"), num) || !numero(o, QStringLiteral("total_costo"), total))
        return std::nullopt;
    // These keys are only type-checked: their values go to a throwaway optional and are not kept.
    for (const QString &k : {QStringLiteral("id_sede"), QStringLiteral("total_entrada"), QStringLiteral("total_salida"), QStringLiteral("neto")})
        if (!numero(o, k, basura))
            return std::nullopt;
    AjusteDocumento d;
    if (!mapaUnidades(o, QStringLiteral("entradas_por_unidad"), d.entradasPorUnidad)
        || !mapaUnidades(o, QStringLiteral("salidas_por_unidad"), d.salidasPorUnidad))
        return std::nullopt;
    // lineas may be absent, leaving the document with no lines, but a non-array value or any bad
    // line rejects the whole document.
    if (!ausente(o, QStringLiteral("lineas"))) {
        if (!o.value(QStringLiteral("lineas")).isArray())
            return std::nullopt;
        for (const QJsonValue &v : o.value(QStringLiteral("lineas")).toArray()) {
            if (!v.isObject())
                return std::nullopt;
            const std::optional<AjusteDetalleLinea> l = AjusteDetalleLinea::fromJson(v.toObject());
            if (!l)
                return std::nullopt;
            d.lineas.append(*l);
        }
    }
    // Ids and counts are truncated toward zero, so 12.9 becomes 12.
    d.idAjuste = qint64(std::trunc(*id));
    d.codigoComercial = textoO(o, QStringLiteral("codigo_comercial"), QStringLiteral("-"));
    d.fecha = parseFecha(o.value(QStringLiteral("fecha")));
    d.motivo = textoO(o, QStringLiteral("motivo"), QString());
    d.observaciones = textoOpcional(o, QStringLiteral("observaciones"));
    d.modo = textoOpcional(o, QStringLiteral("modo"));
    d.usuario = textoO(o, QStringLiteral("usuario"), QStringLiteral("-"));
    d.sede = textoOpcional(o, QStringLiteral("sede"));
    d.numLineas = int(std::trunc(num.value_or(0)));
    d.totalCosto = lectura::dinero(o.value(QStringLiteral("total_costo")));
    d.tipoResumen = textoO(o, QStringLiteral("tipo_resumen"), QStringLiteral("MIXTO"));
    return d;
}
