/*
 * Rebuilds stored document lines as cart lines that the cart screens can edit. indexar keys the
 * catalogue by ItemCatalogo::clave(), and desdeDetalle looks each detail up under the same key.
 * The detail supplies price, quantity, total, rate and retail flag; the catalogue entry supplies
 * unit, pack size, sale price, stock and service flags. Fixed defaults fill in when the entry is
 * absent. conceptoSugerido hands the lines' raw JSON to conceptoSugeridoDelCarrito.
 */
#include "models/linea_documento.h"

#include "models/lectura_json.h"
#include "utils/retencion_sugerida.h"

namespace linea_documento {

QHash<QString, QJsonObject> indexar(const QList<ItemCatalogo> &items)
{
    QHash<QString, QJsonObject> indice;
    for (const ItemCatalogo &item : items)
        indice.insert(item.clave(), item.json);
    return indice;
}

LineaCarrito desdeDetalle(const QJsonObject &d, const QHash<QString, QJsonObject> &indice, bool banderasServicio)
{
    // The kind becomes "producto" only when tipo_item is not a text. An empty text stays "" in the
    // rebuilt line, while clave() below reads it as "producto" for the lookup.
    const QString tipo = lectura::texto(d.value(QStringLiteral("tipo_item")), QStringLiteral("producto"));
    const bool servicio = tipo == QStringLiteral("servicio");
    const QJsonValue id = d.value(servicio ? QStringLiteral("id_servicio") : QStringLiteral("id_producto"));
    // The detail is read as a catalogue entry only to build its key: tipo_item "servicio" with
    // id_servicio 3 looks up "servicio:3". A missing entry gives an empty object, so every
    // e.value() below is undefined and falls to its default.
    const QJsonObject e = indice.value(ItemCatalogo::fromJson(d).clave());
    // The first value present (an empty text is none), else the default.
    const auto primero = [](std::initializer_list<QJsonValue> vs, const QJsonValue &defecto) {
        for (const QJsonValue &v : vs)
            if (!v.isUndefined() && !v.isNull() && !(v.isString() && v.toString().isEmpty()))
                return v;
        return defecto;
    };
    // Price and quantity are read only as JSON numbers; text gives 0.
    const double precio = lectura::numero(d.value(QStringLiteral("precio_unitario")));
    const double cant = lectura::numero(d.value(QStringLiteral("cantidad")));
    const QJsonValue unidad = primero({e.value(QStringLiteral("unidad_medida_base")), e.value(QStringLiteral("unidad_medida"))}, QStringLiteral("Unidad"));
    // The cost prefers the detail's own costo_unitario, then the entry's ultimo_costo_neto, then
    // its costo_unitario, then 0. The same value fills both costo_base and costo_neto_base.
    const QJsonValue costo =
        primero({d.value(QStringLiteral("costo_unitario")), e.value(QStringLiteral("ultimo_costo_neto")), e.value(QStringLiteral("costo_unitario"))}, 0);
    const QJsonValue subtotal = d.value(QStringLiteral("subtotal"));
    const QJsonValue tasa = d.value(QStringLiteral("iva_rate"));
    // Both ids are written, with the one not matching the kind set to null. total_linea is the
    // detail's subtotal when it is a number, else the unrounded price times quantity (2500 × 3
    // gives 7500). Services never take the retail flag or stock.
    QJsonObject l{
        {QStringLiteral("tipo_item"), tipo},
        {QStringLiteral("id_producto"), servicio ? QJsonValue(QJsonValue::Null) : id},
        {QStringLiteral("id_servicio"), servicio ? id : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("nombre"), primero({d.value(QStringLiteral("nombre")), e.value(QStringLiteral("nombre"))},
                                           servicio ? QStringLiteral("Servicio") : QStringLiteral("Producto"))},
        {QStringLiteral("unidad_medida"), unidad},
        {QStringLiteral("precio_unitario"), precio},
        {QStringLiteral("total_linea"), subtotal.isDouble() ? subtotal.toDouble() : precio * cant},
        {QStringLiteral("cantidad"), cant},
        {QStringLiteral("costo_base"), costo},
        {QStringLiteral("es_menudeo"), !servicio && lectura::esVerdadero(d.value(QStringLiteral("es_menudeo")))},
        {QStringLiteral("iva_rate"), tasa.isDouble() ? tasa.toDouble() : 0.19},
        {QStringLiteral("unidades_por_empaque"), primero({e.value(QStringLiteral("unidades_por_empaque"))}, 1)},
        {QStringLiteral("costo_neto_base"), costo},
        {QStringLiteral("unidad_medida_base"), unidad},
        {QStringLiteral("precio_venta"), primero({e.value(QStringLiteral("precio_venta"))}, precio)},
        {QStringLiteral("permite_menudeo"), !servicio && lectura::esVerdadero(e.value(QStringLiteral("permite_menudeo")))},
        {QStringLiteral("stock_empaquetado"), servicio ? QJsonValue(QJsonValue::Null) : primero({e.value(QStringLiteral("stock_empaquetado"))}, 0)},
        {QStringLiteral("stock_menudeo"), servicio ? QJsonValue(QJsonValue::Null) : primero({e.value(QStringLiteral("stock_menudeo"))}, 0)}};
    // Without banderasServicio these four keys are left out of the line entirely. With it, a
    // product line gets them as false and null.
    if (banderasServicio) {
        for (const QString &k : {QStringLiteral("requiere_orden"), QStringLiteral("requiere_agenda"), QStringLiteral("ejecutable_en_sitio")})
            l.insert(k, servicio && lectura::esVerdadero(e.value(k)));
        l.insert(QStringLiteral("concepto_retencion_default"), servicio ? e.value(QStringLiteral("concepto_retencion_default")) : QJsonValue(QJsonValue::Null));
    }
    return LineaCarrito::fromJson(l);
}

std::optional<QString> conceptoSugerido(const QList<LineaCarrito> &lineas)
{
    QList<QJsonObject> registros;
    registros.reserve(lineas.size());
    // Only each line's raw JSON is passed on, in cart order.
    for (const LineaCarrito &l : lineas)
        registros.append(l.json);
    return conceptoSugeridoDelCarrito(registros);
}
}
