#include "core/idempotencia.h"
#include "core/base_datos.h"
#include "core/json_salida.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QJsonDocument>
#include <QRegularExpression>

namespace idempotencia {
namespace {
ParametrosLista donde(const Clave &k)
{
    return {{QStringLiteral(":n"), k.negocio}, {QStringLiteral(":u"), k.usuario}, {QStringLiteral(":a"), k.alcance},
            {QStringLiteral(":k"), k.clave}};
}
const QString kDonde = QStringLiteral("id_negocio = :n AND id_usuario = :u AND alcance = :a AND clave = :k");

const QString kVencida = QStringLiteral("Esta operación se envió hace demasiado tiempo y ya no se puede saber si quedó registrada. "
                                        "Verifica si la operación quedó registrada antes de repetirla");
}

std::optional<qint64> momentoDeClave(const QString &clave)
{
    // Sixteen digits of microseconds: from 2001 to 2286.
    static const QRegularExpression forma(QStringLiteral("^fe-([0-9]{16})-[0-9a-f]{2,16}$"));
    const QRegularExpressionMatch m = forma.match(clave);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toLongLong() / 1'000'000;
}

QString huella(const QByteArray &cuerpo, const QByteArray &claveServidor)
{
    return huella(QJsonDocument::fromJson(cuerpo), cuerpo, claveServidor);
}

QString huella(const QJsonDocument &d, const QByteArray &cuerpo, const QByteArray &claveServidor)
{
    // The body without blanks as Qt writes it (json_salida writes the same bytes, faster).
    const QByteArray base = d.isObject() ? json_salida::compacto(d.object()) : d.isArray() ? json_salida::compacto(d.array()) : cuerpo;
    return QString::fromLatin1(QMessageAuthenticationCode::hash(base, claveServidor, QCryptographicHash::Sha256).toHex());
}

std::optional<Respuesta> tomar(BaseDatos &db, const Clave &k, qint64 ahora, qint64 vigenciaSeg)
{
    // A key past the validity is answered only from a record still kept; a key dated a little
    // ahead (the client's estimate of this clock) is kept from its own moment, so that it is never
    // purged before it would be refused. `creado_en` is when the record starts to count.
    const std::optional<qint64> momento = momentoDeClave(k.clave);
    const bool vencida = momento && *momento <= ahora - vigenciaSeg;
    const qint64 desde = momento && *momento > ahora && *momento <= ahora + vigenciaSeg ? *momento : ahora;
    ParametrosLista ins = donde(k);
    ins.append({QStringLiteral(":h"), k.huella});
    ins.append({QStringLiteral(":c"), desde});
    const QString insertar = QStringLiteral(
        "INSERT INTO idempotencia (id_negocio, id_usuario, alcance, clave, huella, creado_en) VALUES (:n, :u, :a, :k, :h, :c) "
        "ON CONFLICT (id_negocio, id_usuario, alcance, clave) DO NOTHING RETURNING creado_en");
    // On PostgreSQL a concurrent request holding the same key makes this wait until it ends:
    // then its record is there (replay) or it was undone (the key is ours).
    if (!vencida && db.fila(insertar, ins))
        return std::nullopt;
    const auto previo = db.fila(QStringLiteral("SELECT huella, status, respuesta, creado_en FROM idempotencia WHERE ") + kDonde, donde(k));
    if (!previo || previo->value(QStringLiteral("creado_en")).toInteger() <= ahora - vigenciaSeg) {
        if (vencida)
            throw ErrorApi(409, kVencida, {{QStringLiteral("clave_vencida"), true}});
        // Expired, and the key does not date itself past the validity: it is new again.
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

namespace {
// The text stored is the one that goes on the wire: written once, kept in the answer.
ParametrosLista guardado(const Clave &k, Respuesta &r)
{
    r.json = r.serializado();
    ParametrosLista p = donde(k);
    p.append({QStringLiteral(":s"), r.status});
    p.append({QStringLiteral(":b"), QString::fromUtf8(r.json)});
    return p;
}
const QString kGuardar = QStringLiteral("UPDATE idempotencia SET status = :s, respuesta = :b WHERE ") + kDonde;
}

void guardar(BaseDatos &db, const Clave &k, Respuesta &r)
{
    db.ejecutar(kGuardar, guardado(k, r));
}

void guardarYConfirmar(BaseDatos &db, const Clave &k, Respuesta &r)
{
    db.confirmarCon(kGuardar, guardado(k, r));
}

qint64 purgar(BaseDatos &db, qint64 ahora, qint64 vigenciaSeg)
{
    return db.ejecutar(QStringLiteral("DELETE FROM idempotencia WHERE creado_en <= :l"), {{":l", ahora - vigenciaSeg}}).numRowsAffected();
}
}
