#pragma once
// Products seeded and read over HTTP, shared by the server's and the client's tests.
#include "servidor_prueba.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// A product body with every key the editor sends; `extra` replaces or adds keys.
inline QJsonObject cuerpoProducto(const QString &nombre, double precio, const QJsonObject &extra = {})
{
    QJsonObject o{{QStringLiteral("referencia"), QString()},
                  {QStringLiteral("codigo_barras"), QString()},
                  {QStringLiteral("nombre"), nombre},
                  {QStringLiteral("unidad_medida"), QStringLiteral("Unidad")},
                  {QStringLiteral("precio_venta"), precio},
                  {QStringLiteral("permite_menudeo"), false},
                  {QStringLiteral("unidades_por_empaque"), 1},
                  {QStringLiteral("iva_rate"), 0.19},
                  {QStringLiteral("tribute_id"), 1},
                  {QStringLiteral("iva_compra_rate"), QJsonValue::Null}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Creates a product over HTTP; its id (0 when refused).
inline qint64 sembrarProducto(ClienteHttp &http, const NegocioPrueba &n, const QJsonObject &cuerpo)
{
    static int clave = 0;
    QJsonObject c = cuerpo;
    c.insert(QStringLiteral("id_negocio"), n.idNegocio);
    const RespuestaHttp r = http.post(QStringLiteral("/api/productos/"), c, n.access, "semilla-" + QByteArray::number(++clave));
    if (r.status != 201)
        qWarning() << "seed refused" << r.status << r.cuerpo;
    return r.json.value(QStringLiteral("id_producto")).toInteger();
}

// The product as the server holds it now.
inline QJsonObject productoEnServidor(ClienteHttp &http, const NegocioPrueba &n, qint64 id)
{
    const RespuestaHttp r = http.get(QStringLiteral("/api/productos/%1?estado=TODOS").arg(n.idNegocio), n.access);
    for (const QJsonValue &v : QJsonDocument::fromJson(r.cuerpo).array())
        if (v.toObject().value(QStringLiteral("id_producto")).toInteger() == id)
            return v.toObject();
    return {};
}

inline int productosEnServidor(ClienteHttp &http, const NegocioPrueba &n)
{
    const RespuestaHttp r = http.get(QStringLiteral("/api/productos/%1?estado=TODOS").arg(n.idNegocio), n.access);
    return int(QJsonDocument::fromJson(r.cuerpo).array().size());
}

