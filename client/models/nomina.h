#pragma once
// Payroll records as the server sends them (PeriodoNomina, ParametrosNomina, ComprobanteNomina,
// NovedadesEmpleado, ParafiscalesPeriodo) stay JSON; these helpers read their defaults and build
// one employee's entry of a liquidation request (LiquidacionEmpleado).
//
//   nomina_modelo::nombreMes(3)                               -> "Marzo"
//   nomina_modelo::payloadEmpleado(7, novedades, {{"aporta_arl", false}})
//       -> {id_empleado: 7, dias: 30, devengados_extra: {...0}, deducciones_extra: {...0}, parafiscales_extra: {aporta_arl: false}}
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace nomina_modelo {
// "Enero" ... "Diciembre" for 1 to 12; the empty text for anything else.
QString nombreMes(int mes);
// A period is closed only when `estado` is "liquidada"; any other value is a draft.
bool liquidada(const QJsonObject &periodo);
// The seven contribution flags, in their fixed order, and the label of each ("Aporta ARL").
const QStringList &clavesParafiscales();
QString etiquetaParafiscal(const QString &clave);
// Earnings and deductions reported as novelties, in their order.
const QStringList &clavesDevengadosExtra();     // comisiones, bonificaciones, otros_devengados
const QStringList &clavesDeduccionesExtra();    // prestamos, otras_deducciones, retencion_fuente
// One entry of the liquidation request: `dias` truncated (30 without novelties), `horas` only when
// the novelties hold a type, the two objects of extras (0 for what is missing), and
// `parafiscales_extra` only when `parafiscales` sets a flag (unset flags are left out).
QJsonObject payloadEmpleado(qint64 idEmpleado, const std::optional<QJsonObject> &novedades, const QJsonObject &parafiscales);
}
