#include "utils/ordenes_servicio_estados.h"

#include "utils/fechas.h"

#include <QHash>

namespace ordenes_servicio {
namespace {
const QHash<QString, QStringList> &tabla()
{
    static const QHash<QString, QStringList> t = {{kBorrador, {kProgramada, kAnulada}},
                                                  {kProgramada, {kEnProceso, kAnulada}},
                                                  {kEnProceso, {kEjecutada, kAnulada}},
                                                  {kEjecutada, {kFacturada, kAnulada}},
                                                  {kFacturada, {}},
                                                  {kAnulada, {}}};
    return t;
}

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

const QStringList &estados()
{
    static const QStringList e = {kBorrador, kProgramada, kEnProceso, kEjecutada, kFacturada, kAnulada};
    return e;
}

QString estadoDe(const QJsonObject &orden)
{
    const QJsonValue v = orden.value(QStringLiteral("estado"));
    return v.isString() ? v.toString() : kBorrador;
}

bool transicionValida(const QString &actual, const QString &destino) { return tabla().value(actual).contains(destino); }
bool puedeFacturar(const QString &estado) { return transicionValida(estado, kFacturada); }
bool puedeAnular(const QString &estado) { return transicionValida(estado, kAnulada); }
bool puedeEditarContenido(const QString &estado) { return estado != kFacturada && estado != kAnulada; }

std::optional<QString> siguienteEstado(const QString &estado)
{
    for (const QString &e : {kProgramada, kEnProceso, kEjecutada})
        if (transicionValida(estado, e))
            return e;
    return std::nullopt;
}

QString etiquetaEstadoOrden(const QString &estado)
{
    static const QHash<QString, QString> e = {{kBorrador, QStringLiteral("Borrador")},   {kProgramada, QStringLiteral("Programada")},
                                              {kEnProceso, QStringLiteral("En proceso")}, {kEjecutada, QStringLiteral("Ejecutada")},
                                              {kFacturada, QStringLiteral("Facturada")},  {kAnulada, QStringLiteral("Anulada")}};
    if (estado.isEmpty())
        return QStringLiteral("—");
    return e.value(estado, estado);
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
