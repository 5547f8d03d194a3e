#include "utils/ordenes_servicio_estados.h"

#include "utils/fechas.h"

namespace ordenes_servicio {
namespace {
std::optional<QString> fechaHora(const QJsonValue &v)
{
    if (v.isUndefined() || v.isNull() || v.toVariant().toString().isEmpty())
        return std::nullopt;
    const std::optional<QDateTime> f = fechas::leer(v);
    if (!f)
        return std::nullopt;
    return fechas::textoFechaHora(*f);
}
}

QString estadoDe(const QJsonObject &orden)
{
    const QJsonValue v = orden.value(QStringLiteral("estado"));
    return v.isString() ? v.toString() : kBorrador;
}

std::optional<QString> textoEjecucionOrden(const QJsonObject &orden)
{
    const std::optional<QString> inicio = fechaHora(orden.value(QStringLiteral("fecha_inicio")));
    const std::optional<QString> fin = fechaHora(orden.value(QStringLiteral("fecha_fin")));
    QStringList partes;
    if (inicio)
        partes << QStringLiteral("Inicio: ") + *inicio;
    if (fin)
        partes << QStringLiteral("Fin: ") + *fin;
    if (partes.isEmpty())
        return std::nullopt;
    return partes.join(QStringLiteral(" · "));
}
}
