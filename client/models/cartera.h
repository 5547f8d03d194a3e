#pragma once
// Receivables: what the receivables screen works out from the rows the server lists (due dates,
// the portfolio summary by due date), the rules of an instalment typed against a balance, and the
// instalment rows' dates. Pure functions of their arguments; "now" comes from the caller, by the
// server's clock (due dates are the server's days, whatever this workstation's clock says).
//
//   const cartera::Resumen r = cartera::resumir(filas, reloj::ahoraServidor());  // total, vencido / hoy, 7 días
//   if (cartera::vencida(fila, reloj::ahoraServidor())) ...                      // the "Vencida" badge
//   if (const auto aviso = cartera::rechazoAbono(monto, saldo)) toast(*aviso);
//   const Dinero enviar = cartera::montoAEnviar(monto, saldo);
//
// A due date without a time ("2026-03-31", as the server stores it) is due for that whole day:
// it is overdue from the next day on. A due date-time is overdue from that instant.
#include "common/dinero.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace cartera {
// The due date of a row (`fecha_vencimiento`): its day and, when it carries a time, its instant in
// local time. Nothing when missing or unreadable.
struct Vencimiento {
    QDate dia;
    std::optional<QDateTime> instante;
};
std::optional<Vencimiento> vencimientoDe(const QJsonObject &fila);

// What is still owed: `saldo_pendiente`, 0 when missing.
Dinero saldoDe(const QJsonObject &fila);
// The sale's reference: `codigo_venta`, else `numero_factura`; nothing when neither is a text.
std::optional<QString> referenciaVenta(const QJsonObject &fila);
// `nombre_cliente`, else "Cliente".
QString nombreCliente(const QJsonObject &fila);

// The due moment has passed: a date-time before `ahora`, or a date before its day.
bool vencida(const QJsonObject &fila, const QDateTime &ahora);
// Due on `ahora`'s day (overdue or not).
bool venceHoy(const QJsonObject &fila, const QDateTime &ahora);

struct Resumen {
    Dinero total;        // every balance
    Dinero vencidoHoy;   // overdue, or due today
    Dinero proximos7;    // due later, before now + 7 days (a date: on or before that day)
};
Resumen resumir(const QList<QJsonObject> &filas, const QDateTime &ahora);

// An instalment exceeds the balance when it is more than 0,90 above it (the amount field shows
// the balance in whole pesos, so its own rounding must pass).
bool superaSaldo(Dinero monto, Dinero saldo);
// Why an instalment cannot be sent: "Escribe un monto mayor que cero." or "El monto supera el
// saldo pendiente ($ 100.000)."; nothing when it can.
std::optional<QString> rechazoAbono(Dinero monto, Dinero saldo);
// The amount to send: the typed one, or the balance itself when the typed one is its rounding
// (the server takes nothing above the balance).
Dinero montoAEnviar(Dinero monto, Dinero saldo);
// The method of an instalment: "Efectivo", "Transferencia", or for another means "OTRO: " and
// the detail as typed ("Sin detalle" when empty).
QString textoMetodo(const QString &metodo, const QString &detalle);
inline const QString kOtro = QStringLiteral("Otro");

// An instalment's `fecha_pago` in local time (an ISO date-time with a zone is converted; one
// without is local already). Nothing when missing or unreadable.
std::optional<QDateTime> fechaPago(const QJsonObject &abono);
// "dd/MM/yyyy — hh:mm a. m.": the 12-hour clock with the day period of es-CO; "-" for nothing.
QString textoFechaPago(const std::optional<QDateTime> &fecha);
}
