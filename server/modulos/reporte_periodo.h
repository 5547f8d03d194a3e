#pragma once
// A report's period and its money read back from the database: the query's `desde` and `hasta`
// as the conditions of a statement, and a stored (or summed) amount as Dinero.
#include "common/dinero.h"
#include "core/base_datos.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

class Contexto;

namespace reportes {
// Cents as stored (or summed: PostgreSQL sums arrive as NUMERIC text).
Dinero dinero(const QJsonValue &centavos);

// The day of a local ISO date-time text column (SQL): its first ten characters, '' when it is NULL.
// Documents are summed by it, and on SQLite the sales are kept in its order (index ventas_dia).
QString diaSql(const QString &columna);

// A date of the query (YYYY-MM-DD; 400 when it is not one); nothing when absent or empty.
std::optional<QDate> fechaDe(const Contexto &c, const QString &clave);

// The query's `desde` and `hasta` (YYYY-MM-DD, each optional; 400 when not a date or reversed).
struct Periodo {
    std::optional<QDate> desde;
    std::optional<QDate> hasta;
    static Periodo leer(const Contexto &c);
    // Conditions on a local ISO date-time text column, appended with their parameters.
    void condiciones(const QString &columna, QStringList &cond, QList<std::pair<QString, QVariant>> &p) const;
    // On SQLite, the same bounds on the column's day (diaSql), added to condiciones' own: they
    // select the same rows, as the bounds are whole days, and SQLite's index of the sales' days
    // (ventas_dia) can find them. Their values are the ones condiciones binds. Nothing on
    // PostgreSQL, which has no such index.
    void condicionesDelDia(const BaseDatos &db, const QString &columna, QStringList &cond) const;
    // {desde, hasta} of the document, or an empty object when neither is set.
    QJsonObject json() const;
};
}
