/*
 * Keeps the session tokens in a process-wide cache backed by the system keychain through
 * QtKeychain, alongside super tokens that live only in memory. The reads check the super token
 * first, then the cache, and go to the keychain only while nothing is loaded. The saves update the
 * cache before writing, so they win over a read still in flight. Every keychain job runs through
 * ejecutar, which starts it on the next event-loop turn and waits up to 30 seconds. Keychain
 * failures surface as ErrorAlmacenSeguro.
 */
#include "services/token_service.h"

#include <QTimer>
#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <memory>

// Note: QCoro moves from a non-const lvalue given to co_return, so the held tokens are returned
// as copies.
namespace {
// The Cargado flags separate "not read yet" from "read and absent": after a delete, or a keychain
// with no entry, acceso is empty and accesoCargado is true.
struct EstadoTokens {
    std::optional<QString> acceso;
    bool accesoCargado = false;
    std::optional<QString> refresco;
    bool refrescoCargado = false;
    std::optional<QString> superAcceso;
    std::optional<QString> superRefresco;
    // The service name used for every keychain entry; setNombreAlmacen changes it only for jobs
    // created afterwards.
    QString nombreAlmacen = QStringLiteral("orvane");
    // Counts the keychain reads started, as exposed by lecturasAlmacen. Reads served from the
    // cache do not add to it.
    int lecturas = 0;
};

EstadoTokens &estado()
{
    // A function-local static, so there is one state per process, built on first use.
    static EstadoTokens e;
    return e;
}

// Secure storage answers within seconds; a storage that never answers counts as a failure.
constexpr std::chrono::milliseconds kEsperaAlmacen{30000};

struct BorrarLuego {
    // Defers destroying the job to the event loop instead of deleting it on the spot.
    void operator()(QKeychain::Job *j) const { j->deleteLater(); }
};
using JobPtr = std::unique_ptr<QKeychain::Job, BorrarLuego>;

// Starts the job from the event loop, after the wait below is connected, so that a job that
// finishes at once (for example when no storage backend exists) is still seen.
// The user reads what failed in Spanish; the keyring's own text goes to the log.
[[noreturn]] void fallaAlmacen(const QString &texto, const QKeychain::Job *job)
{
    // Logs the keychain's own text, then throws with the Spanish text only.
    qWarning().noquote() << texto << "-" << job->errorString();
    throw ErrorAlmacenSeguro(texto);
}

QCoro::Task<void> ejecutar(QKeychain::Job *job)
{
    // With autodelete off, the job outlives `finished` and its error can still be read; JobPtr
    // frees it afterwards.
    job->setAutoDelete(false);
    QTimer::singleShot(0, job, [job] { job->start(); });
    // fin is empty when 30 seconds pass without `finished`.
    const auto fin = co_await qCoro(job, &QKeychain::Job::finished, kEsperaAlmacen);
    if (!fin)
        throw ErrorAlmacenSeguro(QStringLiteral("El almacén seguro del sistema no respondió"));
}
}

QCoro::Task<std::optional<QString>> TokenService::leerAlmacen(QString clave)
{
    JobPtr job(new QKeychain::ReadPasswordJob(estado().nombreAlmacen));
    auto *lectura = static_cast<QKeychain::ReadPasswordJob *>(job.get());
    lectura->setKey(clave);
    ++estado().lecturas;
    co_await ejecutar(lectura);
    // A missing entry is an ordinary empty result, not an error.
    if (lectura->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (lectura->error() != QKeychain::NoError)
        fallaAlmacen(QStringLiteral("No se pudo leer el almacén seguro del sistema"), lectura);
    co_return lectura->textData();
}

QCoro::Task<void> TokenService::escribirAlmacen(QString clave, QString valor)
{
    JobPtr job(new QKeychain::WritePasswordJob(estado().nombreAlmacen));
    auto *escritura = static_cast<QKeychain::WritePasswordJob *>(job.get());
    escritura->setKey(clave);
    escritura->setTextData(valor);
    co_await ejecutar(escritura);
    if (escritura->error() != QKeychain::NoError)
        fallaAlmacen(QStringLiteral("No se pudo guardar en el almacén seguro del sistema"), escritura);
}

QCoro::Task<void> TokenService::borrarAlmacen(QString clave)
{
    JobPtr job(new QKeychain::DeletePasswordJob(estado().nombreAlmacen));
    auto *borrado = static_cast<QKeychain::DeletePasswordJob *>(job.get());
    borrado->setKey(clave);
    co_await ejecutar(borrado);
    if (borrado->error() != QKeychain::NoError && borrado->error() != QKeychain::EntryNotFound)
        fallaAlmacen(QStringLiteral("No se pudo borrar del almacén seguro del sistema"), borrado);
}

QCoro::Task<std::optional<QString>> TokenService::getToken()
{
    EstadoTokens &e = estado();
    // While a super session is active, its token is returned ahead of the stored one.
    if (e.superAcceso)
        co_return std::optional<QString>(e.superAcceso);
    if (e.accesoCargado)
        co_return std::optional<QString>(e.acceso);
    std::optional<QString> leido = co_await leerAlmacen(kClaveAcceso);
    // A save or delete that ran while the storage was being read wins over what was read.
    if (!e.accesoCargado) {
        e.acceso = leido;
        e.accesoCargado = true;
    }
    // Returns the cache rather than leido, so a caller whose read raced a save gets the saved
    // token.
    co_return std::optional<QString>(e.acceso);
}

QCoro::Task<std::optional<QString>> TokenService::getRefreshToken()
{
    EstadoTokens &e = estado();
    if (e.superRefresco)
        co_return std::optional<QString>(e.superRefresco);
    if (e.refrescoCargado)
        co_return std::optional<QString>(e.refresco);
    std::optional<QString> leido = co_await leerAlmacen(kClaveRefresco);
    if (!e.refrescoCargado) {
        e.refresco = leido;
        e.refrescoCargado = true;
    }
    co_return std::optional<QString>(e.refresco);
}

QCoro::Task<void> TokenService::saveToken(QString token)
{
    // The cache is set before the write, so getToken sees the new token even if the keychain write
    // then throws.
    estado().acceso = token;
    estado().accesoCargado = true;
    co_await escribirAlmacen(kClaveAcceso, token);
}

QCoro::Task<void> TokenService::saveRefreshToken(QString token)
{
    estado().refresco = token;
    estado().refrescoCargado = true;
    co_await escribirAlmacen(kClaveRefresco, token);
}

void TokenService::saveSuperToken(QString token)
{
    // The super tokens are never written to the keychain.
    estado().superAcceso = std::move(token);
}

void TokenService::saveSuperRefreshToken(QString token)
{
    estado().superRefresco = std::move(token);
}

bool TokenService::hasSuperToken()
{
    return estado().superAcceso.has_value();
}

void TokenService::clearSuperToken()
{
    estado().superAcceso.reset();
    estado().superRefresco.reset();
}

QCoro::Task<void> TokenService::deleteToken()
{
    EstadoTokens &e = estado();
    e.acceso.reset();
    // Marked as loaded and empty, so later reads do not fetch the entries back from the keychain.
    e.accesoCargado = true;
    e.refresco.reset();
    e.refrescoCargado = true;
    // The super tokens go even when the storage fails.
    std::exception_ptr fallo;
    // Both deletes are attempted; only the first failure is rethrown, after clearSuperToken.
    for (const QString &clave : {kClaveAcceso, kClaveRefresco}) {
        try {
            co_await borrarAlmacen(clave);
        } catch (...) {
            if (!fallo)
                fallo = std::current_exception();
        }
    }
    clearSuperToken();
    if (fallo)
        std::rethrow_exception(fallo);
}

void TokenService::setNombreAlmacen(const QString &nombre)
{
    estado().nombreAlmacen = nombre;
}

QString TokenService::nombreAlmacen()
{
    return estado().nombreAlmacen;
}

void TokenService::descartarCache()
{
    EstadoTokens &e = estado();
    // Unlike deleteToken, this resets the loaded flags, so the next read goes back to the
    // keychain, and it leaves stored entries untouched.
    e.acceso.reset();
    e.accesoCargado = false;
    e.refresco.reset();
    e.refrescoCargado = false;
    e.superAcceso.reset();
    e.superRefresco.reset();
}

int TokenService::lecturasAlmacen()
{
    return estado().lecturas;
}
