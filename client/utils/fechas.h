#pragma once
// Dates and times on screen, es-CO: "14/12/2026", "14/12/2026 16:55", "16:55".
//
//   fechas::textoFechaHora(fila.value("fecha"))        -> "14/12/2026 16:55"   ("-" when missing)
//   fechas::leer(QJsonValue("2026-12-14T16:55:54"))    -> the local date-time
//   fechas::textoHace(linea.value("enviado_en"))       -> "hace 7m" by the server's clock
//
// The server writes local date-times without a zone ("2026-12-14T16:55:54", also with milliseconds)
// and dates as "2026-12-14"; they are shown as written. A text with a zone designator ("Z",
// "-05:00") is read as that instant and shown in local time: "2026-12-14T21:55:54Z" is 16:55 in
// Bogotá, never five hours off.
#include <QDateTime>
#include <QJsonValue>
#include <optional>

namespace fechas {
// The date-time of an ISO 8601 text (a date alone is its midnight); nothing when it is not one.
std::optional<QDateTime> leer(const QJsonValue &valor);
// The local day of the same: a date alone is read as it stands (no time zone to consult: reports
// write one per row), a date-time with a zone falls on its local day.
std::optional<QDate> leerDia(const QJsonValue &valor);
QString textoFecha(const QDate &fecha);            // "14/12/2026"
QString textoFechaHora(const QDateTime &momento);  // "14/12/2026 16:55"
QString textoHora(const QDateTime &momento);       // "16:55"
// A server value as a date-time on screen: `siFalta` when missing, the text itself when unreadable.
QString textoFechaHora(const QJsonValue &valor, const QString &siFalta = QStringLiteral("-"));
// The same, date only.
QString textoFecha(const QJsonValue &valor, const QString &siFalta = QStringLiteral("-"));

// How long before `ahora` a moment was: "recién" within its first minute, "hace 7m", "hace 1h 5m".
// A moment after `ahora` (two clocks a little apart) is "recién", never a negative age.
QString textoHace(const QDateTime &desde, const QDateTime &ahora);
// The same for a server's date-time, against the server's clock (reloj::ahoraServidor), so a
// client whose clock is off still tells the right age; "—" when it cannot be read.
QString textoHace(const QJsonValue &desde);
}
