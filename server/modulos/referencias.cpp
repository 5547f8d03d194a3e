#include "modulos/referencias.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <stdexcept>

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

std::optional<qint64> id(const QJsonObject &o, const QString &clave, const QString &etiqueta)
{
    const std::optional<qint64> v = campos::enteroOpcional(o, clave, etiqueta);
    if (v && *v <= 0)
        throw ErrorApi(422, QStringLiteral("El campo %1 no es válido: debe indicar un registro existente").arg(etiqueta),
                       {{QStringLiteral("campo"), clave}});
    return v;
}

qint64 idObligatorio(const QJsonObject &o, const QString &clave, const QString &etiqueta)
{
    const std::optional<qint64> v = id(o, clave, etiqueta);
    if (!v)
        err::solicitudInvalida(QStringLiteral("El campo %1 es obligatorio").arg(etiqueta));
    return *v;
}

std::optional<qint64> propia(const Contexto &c, const QJsonObject &o, const QString &clave, const QString &etiqueta,
                             const QString &regla)
{
    const std::optional<qint64> v = id(o, clave, etiqueta);
    if (!v)
        return v;
    const ReglaPropiedad *r = c.regla(regla.isEmpty() ? clave : regla);
    // A reference without a rule would be one nobody checks: a fault of the code, not of the request.
    if (!r)
        throw std::logic_error(("no ownership rule for " + (regla.isEmpty() ? clave : regla)).toStdString());
    if (!c.esPropio(*r, *v))
        throw ErrorApi(404, r->noEncontrado, {{QStringLiteral("campo"), clave}});
    return v;
}

bool tieneReferencias(BaseDatos &db, const QString &tabla, qint64 id)
{
    for (const auto &[t, columna] : columnasQueApuntan(db, tabla))
        if (db.valor(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :c LIMIT 1").arg(comillas(t), comillas(columna)), {{":c", id}}).isValid())
            return true;
    return false;
}
}
