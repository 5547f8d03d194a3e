#pragma once
// Services of the catalogue for server tests: a valid editor body and its creation over the API.
#include "servidor_prueba.h"

#include <QJsonObject>
#include <QUuid>

// The body the service editor sends, with `extra` replacing or adding keys.
inline QJsonObject cuerpoServicio(const QString &nombre, double precio, const QJsonObject &extra = {})
{
    QJsonObject c{{QStringLiteral("nombre"), nombre},
                  {QStringLiteral("descripcion"), QString()},
                  {QStringLiteral("id_categoria"), QJsonValue::Null},
                  {QStringLiteral("modalidad_cobro"), QStringLiteral("fijo")},
                  {QStringLiteral("precio_venta"), precio},
                  {QStringLiteral("unidad_cobro"), QString()},
                  {QStringLiteral("iva_rate"), 0.19},
                  {QStringLiteral("tribute_id"), 1},
                  {QStringLiteral("precio_minimo"), QJsonValue::Null},
                  {QStringLiteral("costo_mano_obra"), QJsonValue::Null},
                  {QStringLiteral("costo_indirecto"), QJsonValue::Null},
                  {QStringLiteral("duracion_estimada_min"), QJsonValue::Null},
                  {QStringLiteral("requiere_agenda"), false},
                  {QStringLiteral("requiere_orden"), false},
                  {QStringLiteral("ejecutable_en_sitio"), false},
                  {QStringLiteral("concepto_retencion_default"), QJsonValue::Null}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        c.insert(it.key(), it.value());
    return c;
}

// Creates a service through the API; its id (0 when refused, with the answer in the log).
inline qint64 crearServicio(ClienteHttp &http, const NegocioPrueba &n, const QJsonObject &cuerpo)
{
    const RespuestaHttp r = http.post(QStringLiteral("/api/servicios/"), cuerpo, n.access, QUuid::createUuid().toByteArray());
    if (r.status != 201)
        qWarning() << "service refused" << r.status << r.cuerpo;
    return r.json.value(QStringLiteral("servicio")).toObject().value(QStringLiteral("id_servicio")).toInteger();
}
