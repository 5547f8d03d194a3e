#include "core/numeracion.h"
#include "core/base_datos.h"
#include "core/errores.h"

namespace numeracion {
qint64 siguiente(BaseDatos &db, qint64 idNegocio, const QString &serie)
{
    if (!db.enTransaccion())
        throw ErrorApi(500, QStringLiteral("Error interno: numeración fuera de una transacción"));
    return db.valor(QStringLiteral("INSERT INTO series (id_negocio, serie, ultimo) VALUES (:n, :s, 1) "
                                   "ON CONFLICT (id_negocio, serie) DO UPDATE SET ultimo = series.ultimo + 1 RETURNING ultimo"),
                    {{":n", idNegocio}, {":s", serie}})
        .toLongLong();
}

Bloque::Bloque(BaseDatos &db, qint64 idNegocio, const QString &serie) : db_(db), negocio_(idNegocio), serie_(serie)
{
    if (!db.enTransaccion())
        throw ErrorApi(500, QStringLiteral("Error interno: numeración fuera de una transacción"));
    // The same statement as siguiente() with nothing added: it takes the row's lock (a second writer
    // waits until this transaction ends) and tells the last number given.
    leido_ = ultimo_ = db.valor(QStringLiteral("INSERT INTO series (id_negocio, serie, ultimo) VALUES (:n, :s, 0) "
                                               "ON CONFLICT (id_negocio, serie) DO UPDATE SET ultimo = series.ultimo RETURNING ultimo"),
                                {{":n", idNegocio}, {":s", serie}})
                          .toLongLong();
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
