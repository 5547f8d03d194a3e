#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace seguridad {
// Starts libsodium once (idempotent); throws std::runtime_error when it cannot.
void iniciarSodium();
// Argon2id (libsodium crypto_pwhash_str, 19 MiB and 2 passes at least).
//
// Hashing costs tens of milliseconds, so a request never hashes on the thread that serves every
// other request: while a CalculoClaves is active on the thread (ConClaves), these two answer from
// the results already computed for the current request, or throw ClavesPendientes naming the
// missing work. The server then computes it on its hashing threads (ColaClaves) and runs the
// request again from the start, now finding the result. With none active (start-up, tools,
// direct calls) they compute in place.
QString hashPassword(const QString &password);
bool verificarPassword(const QString &hash, const QString &password);

// A hash of a random password with the same cost as real ones: verifying an unknown account's
// password against it costs what a wrong password costs, so the time of a refusal does not tell
// which user names exist. Computed once (ServidorOrvane prepares it at start).
const QString &hashFicticio();

// One piece of hashing work: verify `password` against `hash`, or (hash empty) hash `password`.
struct TrabajoClave {
    QString hash;
    QString password;
    bool esVerificacion() const { return !hash.isEmpty(); }
};
struct ResultadoClave {
    QString hash;        // the new hash (hashing)
    bool valida = false; // the password matched (verification)
    bool fallo = false;  // the work could not be done (out of memory)
};
// Computes in place, whatever is active: what the hashing threads run.
ResultadoClave calcular(const TrabajoClave &t);

// Thrown while a CalculoClaves is active and a result is missing. Not an exception type of the
// standard library: the request's usual error handling lets it through.
struct ClavesPendientes {
    TrabajoClave trabajo;
};

// The hashing results of one request.
class CalculoClaves {
public:
    void guardar(const TrabajoClave &t, const ResultadoClave &r);
    std::optional<bool> verificacion(const QString &hash, const QString &password) const;
    std::optional<QString> hash(const QString &password) const;

    // Random temporary passwords drawn while the request runs: a run again draws the same ones
    // in the same order, so the hashes computed for them still apply.
    QString temporal(int largo);
    void reiniciarCorrida();
    // Effects outside the database (counters of attempts) of the current run, applied once it
    // completes: a run cut short for hashing runs again and must not count twice.
    void alCompletar(std::function<void()> f) { alCompletar_.append(std::move(f)); }
    void completar();

private:
    QList<std::function<void()>> alCompletar_;
    QHash<QString, bool> verificaciones_;
    QHash<QString, QString> hashes_;
    QStringList temporales_;
    qsizetype siguienteTemporal_ = 0;
};

// Runs `f` when the current request's run completes (at once when no CalculoClaves is active).
void alCompletar(std::function<void()> f);

// Makes a CalculoClaves the active one on this thread for its lifetime (one run of a request).
class ConClaves {
public:
    explicit ConClaves(CalculoClaves &c);
    ~ConClaves();
    ConClaves(const ConClaves &) = delete;
    ConClaves &operator=(const ConClaves &) = delete;

private:
    CalculoClaves *anterior_;
};

// 256-bit random token, URL-safe text.
QString nuevoToken();
// What the database stores of a token: SHA-256, hexadecimal.
QString hashToken(const QString &token);
// HMAC-SHA-256 of `datos` under `clave`, as a URL-safe token text (derived tokens).
QString tokenDerivado(const QByteArray &clave, const QByteArray &datos);
// Constant-time comparison of two byte strings.
bool iguales(const QByteArray &a, const QByteArray &b);
// A random temporary password (letters and digits), for password resets. While a CalculoClaves
// is active, the same for every run of the request.
QString passwordTemporal(int largo = 10);
// Random bytes (keys).
QByteArray aleatorio(int bytes);
}
