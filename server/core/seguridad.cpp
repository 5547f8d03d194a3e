/*
 * Handles Argon2id password hashing through libsodium, random tokens and passwords, and a
 * per-thread cache that lets a request's hashing run on other threads. ConClaves makes a
 * CalculoClaves active. hashPassword, verificarPassword and passwordTemporal then answer from it
 * or throw ClavesPendientes. calcular does the missing work elsewhere, guardar stores the result,
 * and the next run finds it. Effects passed to alCompletar wait for completar.
 */
#include "core/seguridad.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <sodium.h>
#include <stdexcept>

namespace seguridad {
void iniciarSodium()
{
    // As a function-local static, sodium_init runs once even with several threads calling; if it
    // throws, the next call tries again.
    static const bool listo = [] {
        if (sodium_init() < 0)
            throw std::runtime_error("libsodium could not start");
        return true;
    }();
    (void)listo;
}
}

namespace {
void iniciar()
{
    seguridad::iniciarSodium();
}
constexpr unsigned long long kOps = 2;
constexpr size_t kMem = 19u * 1024u * 1024u;

// Each thread has its own active cache; null means compute in place.
thread_local seguridad::CalculoClaves *tActivo = nullptr;

QString passwordTemporalNueva(int largo)
{
    iniciar();
    static const char alfabeto[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
    QString s;
    for (int i = 0; i < largo; ++i)
        s.append(QLatin1Char(alfabeto[randombytes_uniform(sizeof(alfabeto) - 1)]));
    return s;
}

QString claveVerificacion(const QString &hash, const QString &password)
{
    // The NUL separator keeps pairs such as ("ab","c") and ("a","bc") apart as cache keys.
    return hash + QChar(0) + password;
}

QString hashAhora(const QString &password)
{
    iniciar();
    const QByteArray p = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, p.constData(), quint64(p.size()), kOps, kMem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return QString::fromLatin1(out);
}

bool verificarAhora(const QString &hash, const QString &password)
{
    iniciar();
    if (hash.isEmpty())
        return false;
    const QByteArray h = hash.toLatin1();
    const QByteArray p = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), p.constData(), quint64(p.size())) == 0;
}
}

namespace seguridad {
ResultadoClave calcular(const TrabajoClave &t)
{
    ResultadoClave r;
    if (t.esVerificacion())
        r.valida = verificarAhora(t.hash, t.password);
    else
        r.hash = hashAhora(t.password);
    return r;
}

QString hashPassword(const QString &password)
{
    if (!tActivo)
        return hashAhora(password);
    if (const auto h = tActivo->hash(password))
        return *h;
    throw ClavesPendientes{{QString(), password}};
}

bool verificarPassword(const QString &hash, const QString &password)
{
    // Checked before the cache because a TrabajoClave with an empty hash would be taken for
    // hashing work.
    if (hash.isEmpty())
        return false;
    if (!tActivo)
        return verificarAhora(hash, password);
    if (const auto v = tActivo->verificacion(hash, password))
        return *v;
    throw ClavesPendientes{{hash, password}};
}

const QString &hashFicticio()
{
    // Computed on first call from 24 random bytes; every later call returns the same hash.
    static const QString h = hashAhora(QString::fromLatin1(aleatorio(24).toBase64()));
    return h;
}

void CalculoClaves::guardar(const TrabajoClave &t, const ResultadoClave &r)
{
    if (t.esVerificacion())
        verificaciones_.insert(claveVerificacion(t.hash, t.password), r.valida);
    else
        hashes_.insert(t.password, r.hash);
}

std::optional<bool> CalculoClaves::verificacion(const QString &hash, const QString &password) const
{
    const auto it = verificaciones_.constFind(claveVerificacion(hash, password));
    return it == verificaciones_.cend() ? std::nullopt : std::optional<bool>(*it);
}

std::optional<QString> CalculoClaves::hash(const QString &password) const
{
    const auto it = hashes_.constFind(password);
    return it == hashes_.cend() ? std::nullopt : std::optional<QString>(*it);
}

QString CalculoClaves::temporal(int largo)
{
    // A rerun hands back the passwords drawn before, in the same order, and draws only past them.
    // With two drawn in the first run, the third call of the next run appends a new one.
    if (siguienteTemporal_ == temporales_.size())
        temporales_.append(passwordTemporalNueva(largo));
    return temporales_.at(siguienteTemporal_++);
}

void CalculoClaves::reiniciarCorrida()
{
    siguienteTemporal_ = 0;
    alCompletar_.clear();
}

void CalculoClaves::completar()
{
    // The list is emptied before the callbacks run, so a second completar runs none of them again.
    for (const auto &f : std::exchange(alCompletar_, {}))
        f();
}

void alCompletar(std::function<void()> f)
{
    if (tActivo)
        tActivo->alCompletar(std::move(f));
    else
        f();
}

// Saves the previous active cache for the destructor to restore, and restarts temporaries from the
// first.
ConClaves::ConClaves(CalculoClaves &c) : anterior_(std::exchange(tActivo, &c))
{
    c.reiniciarCorrida();
}
ConClaves::~ConClaves() { tActivo = anterior_; }

QString nuevoToken()
{
    // 32 bytes give 43 URL-safe characters once the padding is left out.
    return QString::fromLatin1(aleatorio(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString hashToken(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString tokenDerivado(const QByteArray &clave, const QByteArray &datos)
{
    return QString::fromLatin1(QMessageAuthenticationCode::hash(datos, clave, QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool iguales(const QByteArray &a, const QByteArray &b)
{
    iniciar();
    // Different lengths return false at once; equal lengths compare in time that does not depend
    // on the content.
    return a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QString passwordTemporal(int largo)
{
    return tActivo ? tActivo->temporal(largo) : passwordTemporalNueva(largo);
}

QByteArray aleatorio(int bytes)
{
    iniciar();
    QByteArray b(bytes, '\0');
    randombytes_buf(b.data(), size_t(b.size()));
    return b;
}
}
