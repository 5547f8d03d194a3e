#include "models/reporte_data.h"

ReporteData ReporteData::fromJson(const QJsonObject &o)
{
    ReporteData r;
    if (o.value(QStringLiteral("titulo")).isString())
        r.titulo = o.value(QStringLiteral("titulo")).toString();
    r.subtitulo = o.value(QStringLiteral("subtitulo")).toString();
    r.periodo = o.value(QStringLiteral("periodo")).toObject();
    r.columnas = o.value(QStringLiteral("columnas")).toArray();
    for (const QJsonValue &v : o.value(QStringLiteral("filas")).toArray())
        if (v.isObject())
            r.filas << v.toObject();
    r.totales = o.value(QStringLiteral("totales")).toObject();
    r.meta = o.value(QStringLiteral("meta")).toObject();
    return r;
}

QJsonObject ReporteData::toJson() const
{
    QJsonArray f;
    for (const QJsonObject &o : filas)
        f.append(o);
    return {{QStringLiteral("titulo"), titulo}, {QStringLiteral("subtitulo"), subtitulo}, {QStringLiteral("periodo"), periodo},
            {QStringLiteral("columnas"), columnas}, {QStringLiteral("filas"), f}, {QStringLiteral("totales"), totales},
            {QStringLiteral("meta"), meta}};
}
