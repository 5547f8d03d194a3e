/*
 * Helpers for receivables rows given as JSON objects. They read due dates, balances and
 * references, and classify a row as overdue or due today. They sum balances into total,
 * overdue-or-due-today and next-seven-days buckets, and check and shape a payment amount against
 * the balance. A due date comes out as a day plus an optional instant; a date-only value, or a
 * zone-less one at local midnight, keeps no instant and so stays due through the whole day.
 */
#include "models/cartera.h"

#include "models/lectura_json.h"
#include "utils/moneda.h"

#include <QLocale>
#include <QTimeZone>

namespace {
// An ISO date-time in local time: converted when it names a zone or an offset.
std::optional<QDateTime> instanteLocal(const QString &texto)
{
    // Tries the form with milliseconds first, then plain ISO.
    QDateTime d = QDateTime::fromString(texto, Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(texto, Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    // Values naming a zone or offset are converted to local time; values without one are already
    // local.
    return d.timeSpec() == Qt::LocalTime ? d : d.toLocalTime();
}

// A date-time written without a zone designator ("Z" or an offset after the time).
bool sinZona(const QString &texto)
{
    const qsizetype t = texto.indexOf(QLatin1Char('T'));
    // Text with no T is a bare date and carries no zone.
    if (t < 0)
        return true;
    const QStringView hora = QStringView(texto).mid(t + 1);
    // Only the part after the T is searched, so the date's hyphens are not taken for a negative
    // offset.
    return !hora.contains(QLatin1Char('Z')) && !hora.contains(QLatin1Char('+')) && !hora.contains(QLatin1Char('-'));
}

// The moment the summary counts a due date from: its instant, or the start of its day.
QDateTime momento(const cartera::Vencimiento &v)
{
    return v.instante ? *v.instante : QDateTime(v.dia, QTime(0, 0));
}
}

namespace cartera {
std::optional<Vencimiento> vencimientoDe(const QJsonObject &fila)
{
    const QString t = lectura::texto(fila.value(QStringLiteral("fecha_vencimiento"))).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Exactly ten characters is read as a bare YYYY-MM-DD date with no instant.
    if (t.size() == 10) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            return std::nullopt;
        return Vencimiento{d, std::nullopt};
    }
    const std::optional<QDateTime> d = instanteLocal(t);
    if (!d)
        return std::nullopt;
    // A due date kept as a date-time at local midnight names the whole day (payables and sales store
    // "2026-03-10T00:00:00"): it falls due at the end of that day, not at its first second.
    if (d->time() == QTime(0, 0) && sinZona(t))
        return Vencimiento{d->date(), std::nullopt};
    return Vencimiento{d->date(), d};
}

Dinero saldoDe(const QJsonObject &fila)
{
    return Dinero::desdeJson(fila.value(QStringLiteral("saldo_pendiente"))).value_or(Dinero());
}

std::optional<QString> referenciaVenta(const QJsonObject &fila)
{
    return lectura::primerTexto(fila, {QStringLiteral("codigo_venta"), QStringLiteral("numero_factura")});
}

QString nombreCliente(const QJsonObject &fila)
{
    return lectura::texto(fila.value(QStringLiteral("nombre_cliente")), QStringLiteral("Cliente"));
}

bool vencida(const QJsonObject &fila, const QDateTime &ahora)
{
    const std::optional<Vencimiento> v = vencimientoDe(fila);
    if (!v)
        return false;
    // Without an instant a row is overdue only from the next day: a row due on 10 March is not
    // overdue at 23:00 on 10 March.
    return v->instante ? *v->instante < ahora : v->dia < ahora.date();
}

bool venceHoy(const QJsonObject &fila, const QDateTime &ahora)
{
    const std::optional<Vencimiento> v = vencimientoDe(fila);
    return v && v->dia == ahora.date();
}

Resumen resumir(const QList<QJsonObject> &filas, const QDateTime &ahora)
{
    Resumen r;
    const QDateTime limite = ahora.addSecs(7 * 24 * 3600);
    for (const QJsonObject &f : filas) {
        const Dinero saldo = saldoDe(f);
        // Every row adds to the total, including rows with no readable due date.
        r.total += saldo;
        const std::optional<Vencimiento> v = vencimientoDe(f);
        if (!v)
            continue;
        const QDateTime m = momento(*v);
        // Past-due rows and rows due today share one bucket. A day-only date earlier than today
        // has its momento at midnight, already below ahora. An instant later today lands here
        // through the day check.
        if (m < ahora || v->dia == ahora.date())
            r.vencidoHoy += saldo;
        else if (m < limite)
            r.proximos7 += saldo;
    }
    return r;
}

bool superaSaldo(Dinero monto, Dinero saldo)
{
    // Allows an overshoot of up to 90 in centavos() units, so a small excess over the balance is
    // not rejected.
    return (monto - saldo).centavos() > 90;
}

std::optional<QString> rechazoAbono(Dinero monto, Dinero saldo)
{
    if (monto <= Dinero())
        return QStringLiteral("Escribe un monto mayor que cero.");
    if (superaSaldo(monto, saldo))
        return QStringLiteral("El monto supera el saldo pendiente (") + moneda::formatoMoneda(saldo.pesos()) + QStringLiteral(").");
    return std::nullopt;
}

Dinero montoAEnviar(Dinero monto, Dinero saldo)
{
    // An accepted amount above a positive balance is sent as the balance itself; a zero or
    // negative balance leaves the amount as typed.
    return monto > saldo && saldo > Dinero() ? saldo : monto;
}

QString textoMetodo(const QString &metodo, const QString &detalle)
{
    if (metodo != kOtro)
        return metodo;
    // The kOtro method gets its free-text detail appended, with a fixed text when the detail is
    // blank.
    return QStringLiteral("OTRO: ") + (detalle.isEmpty() ? QStringLiteral("Sin detalle") : detalle);
}

std::optional<QDateTime> fechaPago(const QJsonObject &abono)
{
    const QString t = lectura::texto(abono.value(QStringLiteral("fecha_pago"))).trimmed();
    return t.isEmpty() ? std::nullopt : instanteLocal(t);
}

QString textoFechaPago(const std::optional<QDateTime> &fecha)
{
    if (!fecha)
        return QStringLiteral("-");
    static const QLocale esCO(QLocale::Spanish, QLocale::Colombia);
    // hh with ap gives a 12-hour clock followed by the am/pm marker.
    return esCO.toString(*fecha, QStringLiteral("dd/MM/yyyy — hh:mm ap"));
}
}
