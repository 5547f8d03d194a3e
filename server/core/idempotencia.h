#pragma once
// The idempotency store. A key's record lives in the same transaction as the request's effect:
// both are committed together or neither is, so a crash can never leave an effect without its
// record nor a record without its effect. Only answers below 400 are kept: a refusal leaves the
// key free for a corrected body, and a server failure or a crash leaves nothing behind.
// Records expire after a setting (`idempotency_ttl`, a week at least) and are purged.
//
// The program's keys carry the moment they were made, by the server's clock: "fe-" + microseconds
// since the epoch + "-" + random hexadecimal (the client adds the offset of its clock to the
// server's, so a workstation whose clock is off still dates its keys right). Such a key is kept at
// least until its own moment plus the validity, and once it is older than the validity with no
// record left it is refused (409 with `clave_vencida`): its first request may have been done and
// its record purged, so running it again could write the same sale twice. Keys without a moment
// (other callers) are kept for the validity from their first use and are new again after it.
#include "core/http.h"

class BaseDatos;

namespace idempotencia {
struct Clave {
    qint64 negocio = 0;     // the caller's business (0 for a super administrator)
    qint64 usuario = 0;     // the caller (a super administrator as minus its id)
    QString alcance;        // method, route and path ids (Ruta::alcance)
    QString clave;          // the Idempotency-Key header
    QString huella;         // keyed SHA-256 of the body as JSON (huella)
};

// The moment (seconds since the epoch) a key of the program's form carries; nothing for any other key.
std::optional<qint64> momentoDeClave(const QString &clave);

// The fingerprint of a body: an HMAC-SHA256 under the server's key (the one every process on the
// database shares) of its JSON without blanks (keys sorted), or of the bytes when it is none.
// Keyed because a body can hold a password (a new user, a new super administrator): a plain hash
// kept beside the key would let anyone who reads the table test guesses against it.
QString huella(const QByteArray &cuerpo, const QByteArray &claveServidor);
// The same of a body already read as JSON (`d`, null when it is none; Solicitud::documento).
QString huella(const QJsonDocument &d, const QByteArray &cuerpo, const QByteArray &claveServidor);

// Inside the request's transaction, before the handler: the stored answer of the key (the same
// body again: replay), 422 (another body), or nothing once the key is taken for this request.
// A second request with the same key waits for the first to end, then replays its answer. Throws
// ErrorApi 409 for a key older than the validity that has no record.
std::optional<Respuesta> tomar(BaseDatos &db, const Clave &k, qint64 ahora, qint64 vigenciaSeg);
// After a handler answered below 400, still inside its transaction. The answer keeps the text
// stored (Respuesta::json), which is what goes on the wire.
void guardar(BaseDatos &db, const Clave &k, Respuesta &r);
// The same, and the transaction committed with it (one round trip on PostgreSQL).
void guardarYConfirmar(BaseDatos &db, const Clave &k, Respuesta &r);
// Removes records older than the validity; returns how many.
qint64 purgar(BaseDatos &db, qint64 ahora, qint64 vigenciaSeg);
}
