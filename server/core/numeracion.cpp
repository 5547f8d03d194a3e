#include "core/numeracion.h"
#include "core/base_datos.h"
#include "core/errores.h"

namespace numeracion {
namespace {
// Moves the series on by `paso` numbers (0: only locks its row) and tells the last number given;
// the row is made at its first use.
qint64 avanzar(BaseDatos &db, qint64 idNegocio, const QString &serie, qint64 paso)
{
    if (!db.enTransaccion())
        throw ErrorApi(500, QStringLiteral("Error interno: numeración fuera de una transacción"));
    return db.valor(QStringLiteral("INSERT INTO series (id_negocio, serie, ultimo) VALUES (:n, :s, :p) "
                                   "ON CONFLICT (id_negocio, serie) DO UPDATE SET ultimo = series.ultimo + :p RETURNING ultimo"),
                    {{":n", idNegocio}, {":s", serie}, {":p", paso}})
        .toLongLong();
}
}

qint64 siguiente(BaseDatos &db, qint64 idNegocio, const QString &serie)
{
    return avanzar(db, idNegocio, serie, 1);
}

Bloque::Bloque(BaseDatos &db, qint64 idNegocio, const QString &serie)
    : db_(db), negocio_(idNegocio), serie_(serie), leido_(avanzar(db, idNegocio, serie, 0)), ultimo_(leido_)
{
}

void Bloque::cerrar()
{
    if (ultimo_ == leido_)
        return;
    db_.ejecutar(QStringLiteral("UPDATE series SET ultimo = :u WHERE id_negocio = :n AND serie = :s"),
                 {{":u", ultimo_}, {":n", negocio_}, {":s", serie_}});
    leido_ = ultimo_;
}
}
