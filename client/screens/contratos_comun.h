#pragma once
// What the contract list, its detail and the contract editor say alike about a contract: the
// badges of its states and of its generations, which states still change, the periodicities in
// words, the renewal notice and the next-generation cell.
#include "widgets/shared/app_table_model.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

// The badge of a contract state ("Borrador", "Activo" success, "Suspendido" warning, "Terminado";
// any other value as it is, muted); a missing state is "borrador".
Insignia estadoContrato(const QString &estado);
// The badge of a generation state ("Pendiente" warning, "Aprobada" success, "Descartada" muted).
Insignia estadoGeneracion(const QString &estado);
// Every state but "terminado".
bool contratoEditable(const QString &estado);
// "Mensual" ... "Anual"; "-" for anything else.
QString etiquetaPeriodicidad(const QString &periodicidad);
// "1 contrato vence en los próximos 30 días" / "N contratos vencen ..."; and the second line of the
// renewal notice (the first three, then "  y N más").
QString textoRenovacion(int cantidad);
QString detalleRenovacion(const QList<QJsonObject> &contratos);
// A suspended contract whose next generation lies before `ahora`.
bool atrasoSospechoso(const QJsonObject &contrato, const QDateTime &ahora);
// The next-generation cell of the list: the date, with the warning mark and its explanation when overdue.
AppCelda celdaProximaGeneracion(const QJsonObject &contrato, const QDateTime &ahora);
