/*
 * Supplies the current instant, either the one fixed in an atomic or the system's, and turns
 * instants into a business zone's naive local text. ahoraIso chains these steps: read the clock,
 * resolve the zone name with fallbacks, convert, then format without an offset. When nothing is
 * fixed, avanzar fixes the clock at now plus the given seconds.
 */
#include "core/reloj.h"

QDateTime Reloj::ahoraUtc() const
{
    // Read once, so the check and the conversion see the same value.
    const qint64 fijo = fijoMs_;
    return fijo == kSinFijar ? QDateTime::currentDateTimeUtc() : QDateTime::fromMSecsSinceEpoch(fijo, Qt::UTC);
}

void Reloj::avanzar(qint64 segundos)
{
    fijoMs_ = ahoraUtc().addSecs(segundos).toMSecsSinceEpoch();
}

namespace zona {
std::optional<QTimeZone> deNombre(const QString &nombre)
{
    const QByteArray id = nombre.trimmed().toUtf8();
    if (id.isEmpty() || !QTimeZone::isTimeZoneIdAvailable(id))
        return std::nullopt;
    const QTimeZone z(id);
    if (!z.isValid())
        return std::nullopt;
    return z;
}

QTimeZone oDefecto(const QString &nombre)
{
    if (const auto z = deNombre(nombre))
        return *z;
    // If even the default name is unavailable, the fixed offset below is used.
    if (const auto z = deNombre(kPorDefecto))
        return *z;
    // Without the time-zone database: Colombia keeps UTC-5 all year.
    return QTimeZone(-5 * 3600);
}

QDateTime local(const QDateTime &instante, const QTimeZone &z)
{
    return instante.toTimeZone(z);
}

QString iso(const QDateTime &local)
{
    // No offset or milliseconds are written; the zone is implied by the business setting.
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString ahoraIso(const Reloj &reloj, const QString &nombre)
{
    return iso(local(reloj.ahoraUtc(), oDefecto(nombre)));
}
}
