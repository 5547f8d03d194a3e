#include "modulos/reporte_periodo.h"

#include "core/http.h"

namespace reportes {
Dinero dinero(const QJsonValue &centavos)
{
    return Dinero::centavos(centavos.toVariant().toLongLong());
}

QString diaSql(const QString &columna)
{
    return QStringLiteral("substr(COALESCE(%1, ''), 1, 10)").arg(columna);
}

std::optional<QDate> fechaDe(const Contexto &c, const QString &clave)
{
    const QString t = c.req.q(clave).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid() || t.size() != 10)
        err::solicitudInvalida(QStringLiteral("La fecha no es válida: %1").arg(t));
    return d;
}

Periodo Periodo::leer(const Contexto &c)
{
    Periodo p{fechaDe(c, QStringLiteral("desde")), fechaDe(c, QStringLiteral("hasta"))};
    if (p.desde && p.hasta && *p.desde > *p.hasta)
        err::solicitudInvalida(QStringLiteral("La fecha de inicio no puede ser posterior a la de fin"));
    return p;
}

void Periodo::condiciones(const QString &columna, QStringList &cond, ParametrosLista &p) const
{
    // Date-times are local ISO text: the day's start and the next day's start bound it.
    if (desde) {
        cond << QStringLiteral("%1 >= :desde").arg(columna);
        p.append({QStringLiteral(":desde"), desde->toString(Qt::ISODate)});
    }
    if (hasta) {
        cond << QStringLiteral("%1 < :hasta").arg(columna);
        p.append({QStringLiteral(":hasta"), hasta->addDays(1).toString(Qt::ISODate)});
    }
}

void Periodo::condicionesDelDia(const BaseDatos &db, const QString &columna, QStringList &cond) const
{
    if (db.motor() != BaseDatos::Motor::SQLite)
        return;
    // A text starts with its day: it is at least the day `desde` exactly when its day is, and
    // before the day `hasta` exactly when its day is. They go with condiciones' own, never instead
    // of them: the day of a NULL column is '', before every day.
    if (desde)
        cond << QStringLiteral("%1 >= :desde").arg(diaSql(columna));
    if (hasta)
        cond << QStringLiteral("%1 < :hasta").arg(diaSql(columna));
}

QJsonObject Periodo::json() const
{
    if (!desde && !hasta)
        return {};
    return {{QStringLiteral("desde"), desde ? QJsonValue(desde->toString(Qt::ISODate)) : QJsonValue()},
            {QStringLiteral("hasta"), hasta ? QJsonValue(hasta->toString(Qt::ISODate)) : QJsonValue()}};
}
}
