#include "core/idempotencia.h"
#include "core/base_datos.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace idempotencia {
namespace {
ParametrosLista donde(const Clave &k)
{
    return {{QStringLiteral(":n"), k.negocio}, {QStringLiteral(":u"), k.usuario}, {QStringLiteral(":a"), k.alcance},
            {QStringLiteral(":k"), k.clave}};
}
const QString kDonde = QStringLiteral("id_negocio = :n AND id_usuario = :u AND alcance = :a AND clave = :k");

QString texto(const Respuesta &r)
{
    return QString::fromUtf8(r.serializado());
}
}

QString huella(const QByteArray &cuerpo)
{
    QByteArray base = cuerpo;
    const QJsonDocument d = QJsonDocument::fromJson(cuerpo);
    if (!d.isNull())
        base = d.toJson(QJsonDocument::Compact);
    return QString::fromLatin1(QCryptographicHash::hash(base, QCryptographicHash::Sha256).toHex());
}

std::optional<Respuesta> tomar(BaseDatos &db, const Clave &k, qint64 ahora, qint64 vigenciaSeg)
{
    ParametrosLista ins = donde(k);
    ins.append({QStringLiteral(":h"), k.huella});
    ins.append({QStringLiteral(":c"), ahora});
    const QString insertar = QStringLiteral(
        "INSERT INTO idempotencia (id_negocio, id_usuario, alcance, clave, huella, creado_en) VALUES (:n, :u, :a, :k, :h, :c) "
        "ON CONFLICT (id_negocio, id_usuario, alcance, clave) DO NOTHING RETURNING creado_en");
    // On PostgreSQL a concurrent request holding the same key makes this wait until it ends:
    // then its record is there (replay) or it was undone (the key is ours).
    if (db.fila(insertar, ins))
        return std::nullopt;
    const auto previo = db.fila(QStringLiteral("SELECT huella, status, respuesta, creado_en FROM idempotencia WHERE ") + kDonde, donde(k));
    if (!previo || previo->value(QStringLiteral("creado_en")).toInteger() <= ahora - vigenciaSeg) {
        // Expired: the key is new again.
        db.ejecutar(QStringLiteral("DELETE FROM idempotencia WHERE ") + kDonde, donde(k));
        if (db.fila(insertar, ins))
            return std::nullopt;
        throw ErrorApi(409, QStringLiteral("Esta solicitud todavía se está procesando"));
    }
    if (previo->value(QStringLiteral("huella")).toString() != k.huella)
        return Respuesta{422, QJsonObject{{QStringLiteral("success"), false},
                                          {QStringLiteral("mensaje"), QStringLiteral("La clave de idempotencia ya se usó con otra solicitud")},
                                          {QStringLiteral("message"), QStringLiteral("La clave de idempotencia ya se usó con otra solicitud")},
                                          {QStringLiteral("error"), QStringLiteral("La clave de idempotencia ya se usó con otra solicitud")}},
                         std::nullopt};
    const QJsonDocument d = QJsonDocument::fromJson(previo->value(QStringLiteral("respuesta")).toString().toUtf8());
    Respuesta r{int(previo->value(QStringLiteral("status")).toInteger()), d.object(), std::nullopt};
    if (d.isArray())
        r.lista = d.array();
    return r;
}

void guardar(BaseDatos &db, const Clave &k, const Respuesta &r)
{
    ParametrosLista p = donde(k);
    p.append({QStringLiteral(":s"), r.status});
    p.append({QStringLiteral(":b"), texto(r)});
    db.ejecutar(QStringLiteral("UPDATE idempotencia SET status = :s, respuesta = :b WHERE ") + kDonde, p);
}

qint64 purgar(BaseDatos &db, qint64 ahora, qint64 vigenciaSeg)
{
    return db.ejecutar(QStringLiteral("DELETE FROM idempotencia WHERE creado_en <= :l"), {{":l", ahora - vigenciaSeg}}).numRowsAffected();
}
}
