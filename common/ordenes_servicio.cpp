#include "common/ordenes_servicio.h"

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
}

const QStringList &estados()
{
    static const QStringList e = {kBorrador, kProgramada, kEnProceso, kEjecutada, kFacturada, kAnulada};
    return e;
}

bool esEstado(const QString &codigo) { return tabla().contains(codigo); }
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
}
