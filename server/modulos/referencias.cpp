#include "modulos/referencias.h"

#include <QJsonObject>
#include <QList>
#include <QPair>

namespace referencias {
namespace {
// (table, column) pairs whose foreign key points at `tabla`.
QList<QPair<QString, QString>> columnasQueApuntan(BaseDatos &db, const QString &tabla)
{
    const QString sql = db.motor() == BaseDatos::Motor::SQLite
                            ? QStringLiteral("SELECT m.name AS tabla, f.\"from\" AS columna FROM sqlite_master m, "
                                             "pragma_foreign_key_list(m.name) f WHERE m.type = 'table' AND f.\"table\" = :t")
                            : QStringLiteral("SELECT cl.relname AS tabla, a.attname AS columna FROM pg_constraint co "
                                             "JOIN pg_class cl ON cl.oid = co.conrelid "
                                             "JOIN pg_attribute a ON a.attrelid = co.conrelid AND a.attnum = co.conkey[1] "
                                             "WHERE co.contype = 'f' AND co.confrelid = to_regclass(:t)");
    QList<QPair<QString, QString>> out;
    for (const QJsonValue &v : db.filas(sql, {{":t", tabla}}))
        out.append({v.toObject().value(QStringLiteral("tabla")).toString(), v.toObject().value(QStringLiteral("columna")).toString()});
    return out;
}

QString comillas(QString nombre)
{
    return QLatin1Char('"') + nombre.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}
}

bool tieneReferencias(BaseDatos &db, const QString &tabla, qint64 id)
{
    for (const auto &[t, columna] : columnasQueApuntan(db, tabla))
        if (db.valor(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :c LIMIT 1").arg(comillas(t), comillas(columna)), {{":c", id}}).isValid())
            return true;
    return false;
}
}
