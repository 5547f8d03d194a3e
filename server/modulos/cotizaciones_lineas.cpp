#include "modulos/cotizaciones_lineas.h"
#include "core/listas.h"

#include "core/base_datos.h"
#include "core/http.h"

namespace lineas_documento {

void guardar(Contexto &c, const QString &tabla, const QString &columna, qint64 id, const ventas::Liquidacion &liq)
{
    c.db.ejecutar(QStringLiteral("DELETE FROM %1 WHERE %2 = :c").arg(tabla, columna), {{":c", id}});
    const QString insertar = QStringLiteral(
        "INSERT INTO %1 (%2, posicion, tipo_item, id_producto, id_servicio, nombre, unidad_medida, cantidad, es_menudeo, precio_unitario, "
        "subtotal, iva_rate, tributo, base_gravable, valor_impuesto, costo_unitario) VALUES (:c, :pos, :ti, :p, :s, :nom, :um, :cant, :men, "
        ":pu, :sub, :rate, :trib, :base, :imp, :costo)").arg(tabla, columna);
    for (const ventas::Linea &l : liq.lineas)
        c.db.ejecutar(insertar,
                      {{":c", id}, {":pos", l.posicion}, {":ti", l.tipoItem}, {":p", l.idProducto > 0 ? QVariant(l.idProducto) : QVariant()},
                       {":s", l.idServicio > 0 ? QVariant(l.idServicio) : QVariant()}, {":nom", l.nombre}, {":um", l.unidadMedida},
                       {":cant", l.cantidad}, {":men", l.esMenudeo ? 1 : 0}, {":pu", l.precioUnitario.centavos()}, {":sub", l.total.centavos()},
                       {":rate", l.ivaRate}, {":trib", l.tributo}, {":base", l.base.centavos()}, {":imp", l.impuesto.centavos()},
                       {":costo", (l.cantidad > 0 ? l.costo.entre(l.cantidad) : Dinero()).centavos()}});
}

QHash<qint64, QJsonArray> leer(BaseDatos &db, const QString &tabla, const QString &columna, const QList<qint64> &ids)
{
    QHash<qint64, QJsonArray> out;
    if (ids.isEmpty())
        return out;
    ParametrosLista p;
    const QString lista = listas::enLista(ids, p);
    static const FormatoFila formato{{QStringLiteral("es_menudeo")}};
    for (const QJsonValue &f : db.filas(QStringLiteral(
             "SELECT %2 AS id_documento, tipo_item, id_producto, id_servicio, nombre, unidad_medida, cantidad, es_menudeo, precio_unitario, "
             "subtotal, iva_rate, tributo, base_gravable, valor_impuesto, costo_unitario FROM %1 WHERE %2 IN (%3) ORDER BY %2, posicion")
                                            .arg(tabla, columna, lista),
                                        p)) {
        QJsonObject d = f.toObject();
        const qint64 id = d.take(QStringLiteral("id_documento")).toInteger();
        d = BaseDatos::aSalida(d, formato);
        for (auto it = d.begin(); it != d.end();)
            it = it.value().isNull() ? d.erase(it) : it + 1;
        out[id].append(d);
    }
    return out;
}

QJsonArray productos(BaseDatos &db, const QString &tabla, const QString &columna, qint64 id)
{
    QJsonArray productos;
    for (const QJsonValue &f : db.filas(QStringLiteral("SELECT tipo_item, id_producto, id_servicio, cantidad, es_menudeo, precio_unitario, subtotal "
                                                       "FROM %1 WHERE %2 = :c ORDER BY posicion").arg(tabla, columna),
                                        {{":c", id}})) {
        const QJsonObject d = f.toObject();
        QJsonObject l{{QStringLiteral("tipo_item"), d.value(QStringLiteral("tipo_item"))},
                      {QStringLiteral("cantidad"), d.value(QStringLiteral("cantidad"))},
                      {QStringLiteral("precio_unitario"), Dinero::centavos(d.value(QStringLiteral("precio_unitario")).toInteger()).aJson()},
                      {QStringLiteral("total_linea"), Dinero::centavos(d.value(QStringLiteral("subtotal")).toInteger()).aJson()}};
        if (d.value(QStringLiteral("tipo_item")).toString() == QStringLiteral("servicio")) {
            l.insert(QStringLiteral("id_servicio"), d.value(QStringLiteral("id_servicio")));
        } else {
            l.insert(QStringLiteral("id_producto"), d.value(QStringLiteral("id_producto")));
            l.insert(QStringLiteral("es_menudeo"), d.value(QStringLiteral("es_menudeo")).toInteger() != 0);
        }
        productos.append(l);
    }
    return productos;
}

bool requiereOrden(const ventas::Liquidacion &liq)
{
    for (const ventas::Linea &l : liq.lineas)
        if (l.requiereOrden)
            return true;
    return false;
}
}
