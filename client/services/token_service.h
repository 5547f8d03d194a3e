#pragma once
// The session tokens. A business user's tokens live in the operating system's secure storage
// (entries "access_token" and "refresh_token") with an in-memory copy; a super administrator's
// tokens live in memory only, so a restart ends a super session. Tokens are opaque: never
// parsed, logged or shown.
//
// The asynchronous operations throw ErrorAlmacenSeguro when the secure storage fails (there is
// never a plain-text fallback); the in-memory copy is updated before a write starts, so the
// running program goes on with the new value. Callers that run detached must catch it.
#include <QString>
#include <QCoroTask>

#include <optional>
#include <stdexcept>

class ErrorAlmacenSeguro : public std::runtime_error {
public:
    explicit ErrorAlmacenSeguro(const QString &texto) : std::runtime_error(texto.toStdString()), texto_(texto) {}
    QString texto() const { return texto_; }

private:
    QString texto_;
};

class TokenService {
public:
    // The super access token when one is held; else the cached access token (read from secure
    // storage once per run: after a delete the cache holds nothing and counts as loaded).
    static QCoro::Task<std::optional<QString>> getToken();
    static QCoro::Task<std::optional<QString>> getRefreshToken();
    static QCoro::Task<void> saveToken(QString token);
    static QCoro::Task<void> saveRefreshToken(QString token);
    static void saveSuperToken(QString token);
    static void saveSuperRefreshToken(QString token);
    static bool hasSuperToken();
    static void clearSuperToken();
    // Forgets both cached tokens (loaded as nothing), deletes both entries from secure storage,
    // then forgets the super tokens.
    static QCoro::Task<void> deleteToken();

    // The name under which the entries are kept in secure storage ("orvane" by default). Tests
    // give each run its own so that parallel runs do not share entries.
    static void setNombreAlmacen(const QString &nombre);
    static QString nombreAlmacen();
    // Drops the in-memory copies (not the stored entries), as a new run starts with.
    static void descartarCache();
    // How many times secure storage has been read in this run.
    static int lecturasAlmacen();

    static inline const QString kClaveAcceso = QStringLiteral("access_token");
    static inline const QString kClaveRefresco = QStringLiteral("refresh_token");

    // Direct access to secure storage, without the cache.
    static QCoro::Task<std::optional<QString>> leerAlmacen(QString clave);
    static QCoro::Task<void> escribirAlmacen(QString clave, QString valor);
    static QCoro::Task<void> borrarAlmacen(QString clave);
};
