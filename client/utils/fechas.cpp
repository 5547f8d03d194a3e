/*
 * Reads the server's date values and turns them into short es-CO text. leer is the single parser:
 * a bare ten-character date becomes its midnight, a date-time with a zone becomes its local wall
 * time, and anything else is tried as a plain ISO date-time. leerDia and the text helpers build on
 * it, and when a value cannot be read they show the raw value instead. textoHace gives the age of
 * a moment in whole minutes.
 */
#include "utils/fechas.h"

#include "utils/reloj.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace fechas {
std::optional<QDateTime> leer(const QJsonValue &valor)
{
    if (!valor.isString())
        return std::nullopt;
    const QString t = valor.toString().trimmed();
    // Ten characters means a bare date such as "2026-12-14"; if it is invalid, no other format is
    // tried.
    if (t.size() == 10) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        return d.isValid() ? std::optional<QDateTime>(d.startOfDay()) : std::nullopt;
    }
    static const QRegularExpression zona(QStringLiteral("(Z|[+-]\\d{2}:?\\d{2})$"));
    // The zone path is taken only when the text contains 'T' and ends in "Z" or an offset such as
    // "-05:00" or "+0500".
    const bool conZona = t.contains(QLatin1Char('T')) && zona.match(t).hasMatch();
    if (conZona) {
        const QDateTime z = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!z.isValid())
            return std::nullopt;
        // The instant in local time, as a plain date-time like the server's own.
        const QDateTime local = z.toLocalTime();
        // Keeps only the local date and time, so a zoned value ends up the same kind of plain
        // date-time as a zoneless one.
        return QDateTime(local.date(), local.time());
    }
    QDateTime d = QDateTime::fromString(t, Qt::ISODateWithMs);
    // Falls back to the ISO form without milliseconds when the millisecond form does not parse.
    if (!d.isValid())
        d = QDateTime::fromString(t, Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<QDate> leerDia(const QJsonValue &valor)
{
    if (valor.isString()) {
        const QString t = valor.toString().trimmed();
        if (t.size() == 10) {
            const QDate d = QDate::fromString(t, Qt::ISODate);
            return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
        }
    }
    const std::optional<QDateTime> momento = leer(valor);
    return momento ? std::optional<QDate>(momento->date()) : std::nullopt;
}

QString textoFecha(const QDate &fecha)
{
    int anio = 0, mes = 0, dia = 0;
    fecha.getDate(&anio, &mes, &dia);
    // The two-digit pairs below only work for years 1 to 9999, so invalid dates and other years go
    // through toString.
    if (!fecha.isValid() || anio < 1 || anio > 9999)
        return fecha.toString(QStringLiteral("dd/MM/yyyy"));
    // Put together by hand: a report writes one per row, and the format string is read anew on
    // every toString.
    QString t(10, Qt::Uninitialized);
    QChar *c = t.data();
    const auto dos = [c](int i, int v) {
        c[i] = QChar(u'0' + v / 10);
        c[i + 1] = QChar(u'0' + v % 10);
    };
    dos(0, dia);
    c[2] = u'/';
    dos(3, mes);
    c[5] = u'/';
    // The year is written as two pairs: 2026 gives "20" then "26".
    dos(6, anio / 100);
    dos(8, anio % 100);
    return t;
}
QString textoFechaHora(const QDateTime &momento) { return momento.toString(QStringLiteral("dd/MM/yyyy HH:mm")); }
QString textoHora(const QDateTime &momento) { return momento.toString(QStringLiteral("HH:mm")); }

QString textoFechaHora(const QJsonValue &valor, const QString &siFalta)
{
    if (valor.isNull() || valor.isUndefined())
        return siFalta;
    if (const auto d = leer(valor))
        return textoFechaHora(*d);
    // Unreadable text is shown as written, and a non-string value is shown through QVariant's
    // text.
    return valor.isString() ? valor.toString() : valor.toVariant().toString();
}

QString textoFecha(const QJsonValue &valor, const QString &siFalta)
{
    if (valor.isNull() || valor.isUndefined())
        return siFalta;
    if (const auto d = leerDia(valor))
        return textoFecha(*d);
    return valor.isString() ? valor.toString() : valor.toVariant().toString();
}

QString textoHace(const QDateTime &desde, const QDateTime &ahora)
{
    // Integer division truncates, so 119 s counts as 1 minute and 59 s as 0 ("recién").
    const qint64 minutos = desde.secsTo(ahora) / 60;
    if (minutos <= 0)
        return QString::fromUtf8("recién");
    if (minutos < 60)
        return QStringLiteral("hace %1m").arg(minutos);
    // 65 minutes gives "hace 1h 5m".
    return QStringLiteral("hace %1h %2m").arg(minutos / 60).arg(minutos % 60);
}

QString textoHace(const QJsonValue &desde)
{
    const std::optional<QDateTime> d = leer(desde);
    return d ? textoHace(*d, reloj::ahoraServidor()) : QString::fromUtf8("—");
}
}
