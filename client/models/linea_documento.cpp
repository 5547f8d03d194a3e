#include "models/linea_documento.h"

#include "models/lectura_json.h"

namespace linea_documento {

QHash<QString, QJsonObject> indexar(const QList<ItemCatalogo> &items)
{
    QHash<QString, QJsonObject> indice;
    for (const ItemCatalogo &item : items) {
        const QJsonObject &e = item.json;
        const QString tipo = lectura::texto(e.value(QStringLiteral("tipo_item")), QStringLiteral("producto"));
        const QJsonValue id = e.value(tipo == QStringLiteral("servicio") ? QStringLiteral("id_servicio") : QStringLiteral("id_producto"));
        indice.insert(tipo + QLatin1Char(':') + QString::number(lectura::entero(id).value_or(0)), e);
    }
    return indice;
}

LineaCarrito desdeDetalle(const QJsonObject &d, const QHash<QString, QJsonObject> &indice)
{
    const QString tipo = lectura::texto(d.value(QStringLiteral("tipo_item")), QStringLiteral("producto"));
    const bool servicio = tipo == QStringLiteral("servicio");
    const QJsonValue id = d.value(servicio ? QStringLiteral("id_servicio") : QStringLiteral("id_producto"));
    const QJsonObject e = indice.value(tipo + QLatin1Char(':') + QString::number(lectura::entero(id).value_or(0)));
    const auto primero = [](std::initializer_list<QJsonValue> vs, const QJsonValue &defecto) {
        for (const QJsonValue &v : vs)
            if (!v.isUndefined() && !v.isNull())
                return v;
        return defecto;
    };
    const double precio = lectura::numero(d.value(QStringLiteral("precio_unitario")));
    const double cant = lectura::numero(d.value(QStringLiteral("cantidad")));
    const QJsonValue unidad = primero({e.value(QStringLiteral("unidad_medida_base")), e.value(QStringLiteral("unidad_medida"))}, QStringLiteral("Unidad"));
    const QJsonValue costo =
        primero({d.value(QStringLiteral("costo_unitario")), e.value(QStringLiteral("ultimo_costo_neto")), e.value(QStringLiteral("costo_unitario"))}, 0);
    const QJsonValue subtotal = d.value(QStringLiteral("subtotal"));
    const QJsonValue tasa = d.value(QStringLiteral("iva_rate"));
    return LineaCarrito::fromJson(QJsonObject{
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
        {QStringLiteral("stock_menudeo"), servicio ? QJsonValue(QJsonValue::Null) : primero({e.value(QStringLiteral("stock_menudeo"))}, 0)}});
}
}
