#pragma once
// Who holds an access token, kept between requests.
//
// Resolving a token reads the token, the account, its business and its role (one query) and
// decodes the role's rights; a signed-in client sends the same token with every request, so the
// answer is kept per token hash for a short while. It is used only as long as nothing that
// decides it has changed: the database keeps one number (`version_accesos`) that triggers raise
// in the transaction of every change of an account, role, business or super-administrator
// account and of every access token revoked or deleted while still valid. Each request reads that
// number (one row by its key, through BaseDatos::entero: on SQLite without Qt's per-run result
// record) and takes a kept caller only when it was resolved under the same
// number, so a password change, role change, deactivation or sign-out answers from the very next
// request, also when another server process on the same database made it. The token's expiry is
// checked against the server's clock on every use.
//
// The same row holds the branches' version (`version_sedes`, raised by triggers on every change of
// a branch), read with it: the kept branch lists (CacheSedes below) are checked against it.
//
// Safe to use from several threads (the reading threads and the writing one share one cache).
#include "core/llamante.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <algorithm>
#include <functional>
#include <optional>

class BaseDatos;

class CacheLlamantes {
public:
    // Entries are kept `vigenciaSeg` seconds at most, and at most `maxEntradas` of them.
    explicit CacheLlamantes(int vigenciaSeg = 60, int maxEntradas = 20000);

    // The caller of the access token whose hash is `hashToken`, at `ahora` (seconds since the
    // epoch, the server's clock); nothing when the token is unknown, revoked or expired or its
    // account or business is inactive. Its `versionSedes` is the one read now.
    std::optional<Llamante> resolver(BaseDatos &db, const QString &hashToken, qint64 ahora);

    // The session record of a caller that `resolver` gave, as JSON text: built by `construir` once
    // and kept with the caller while nothing changes.
    QByteArray sesion(const Llamante &yo, const std::function<QByteArray()> &construir);

    qsizetype entradas() const;

private:
    struct Entrada {
        Llamante llamante;
        qint64 expiraEn = 0;     // the token's expiry (seconds, server clock)
        qint64 guardadaMs = 0;   // when it was resolved (monotonic)
        QByteArray sesion;
    };
    bool vigente(const Entrada &e, qint64 version) const;

    const qint64 vigenciaMs_;
    const int maxEntradas_;
    QElapsedTimer reloj_;
    mutable QMutex mutex_;
    QHash<QString, Entrada> entradas_;
};

// The answer of each business's branch list, as JSON text, kept under the branches' version it was
// read with (Llamante::versionSedes, raised by triggers on every change of a branch). A request
// takes it only when the version it read with its caller is the same, so a branch created, edited
// or deactivated answers from the very next request, also when another server process on the same
// database made the change. The version is read before the rows (with the caller, before the
// handler runs), so a list is never older than the version it is kept under. Safe to use from
// several threads.
class CacheSedes {
public:
    // At most `maxNegocios` lists are kept (when full, all go and are read again as asked for).
    explicit CacheSedes(int maxNegocios = 20000) : maxNegocios_(std::max(1, maxNegocios)) {}

    // The list of `negocio` kept under `version`; nothing when none is.
    std::optional<QByteArray> tomar(qint64 negocio, qint64 version) const;
    void guardar(qint64 negocio, qint64 version, const QByteArray &json);

private:
    const int maxNegocios_;
    mutable QMutex mutex_;
    QHash<qint64, std::pair<qint64, QByteArray>> listas_;
};
