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
// Safe to use from several threads (the reading threads and the writing one share one cache).
#include "core/llamante.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <functional>
#include <optional>

class BaseDatos;

class CacheLlamantes {
public:
    // Entries are kept `vigenciaSeg` seconds at most, and at most `maxEntradas` of them.
    explicit CacheLlamantes(int vigenciaSeg = 60, int maxEntradas = 20000);

    // The caller of the access token whose hash is `hashToken`, at `ahora` (seconds since the
    // epoch, the server's clock); nothing when the token is unknown, revoked or expired or its
    // account or business is inactive.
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
