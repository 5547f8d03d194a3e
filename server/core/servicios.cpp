/*
 * Provides a thread-safe sliding-window attempt counter and the bundle of shared services built
 * from the configuration. Recording and clearing attempts are deferred through
 * seguridad::alCompletar, so a request rerun for hashing counts once, while checking a block
 * happens at once and drops expired times.
 */
#include "core/servicios.h"
#include "core/seguridad.h"

// Each limit is raised to at least 1.
LimitadorIntentos::LimitadorIntentos(int maximo, int ventanaSeg, int maxClaves)
    : maximo_(std::max(1, maximo)), ventanaSeg_(std::max(1, ventanaSeg)), maxClaves_(std::max(1, maxClaves))
{
}

bool LimitadorIntentos::bloqueado(const QString &clave)
{
    QMutexLocker bloqueo(&mutex_);
    auto it = entradas_.find(clave);
    if (it == entradas_.end())
        return false;
    const qint64 limite = QDateTime::currentSecsSinceEpoch() - ventanaSeg_;
    // A time exactly ventanaSeg old counts as expired. With maximo 5, window 60 and times
    // 50,70,80,90,95, at 100 all five remain and the key is blocked; at 111 the 50 goes and four
    // remain.
    it->veces.removeIf([&](qint64 t) { return t <= limite; });
    if (it->veces.isEmpty()) {
        entradas_.erase(it);
        return false;
    }
    return it->veces.size() >= maximo_;
}

void LimitadorIntentos::anotar(const QString &clave)
{
    // The deferred call keeps `this`, so the limiter must outlive the request's run.
    seguridad::alCompletar([this, clave] { anotarAhora(clave); });
}

void LimitadorIntentos::limpiar(const QString &clave)
{
    seguridad::alCompletar([this, clave] {
        QMutexLocker bloqueo(&mutex_);
        entradas_.remove(clave);
    });
}

qsizetype LimitadorIntentos::claves()
{
    QMutexLocker bloqueo(&mutex_);
    return entradas_.size();
}

void LimitadorIntentos::anotarAhora(const QString &clave)
{
    QMutexLocker bloqueo(&mutex_);
    const qint64 ahora = QDateTime::currentSecsSinceEpoch();
    // Purging happens only when a new key would exceed maxClaves; an existing key never triggers
    // it.
    if (!entradas_.contains(clave) && entradas_.size() >= maxClaves_)
        purgar(ahora);
    Entrada &e = entradas_[clave];
    e.veces.append(ahora);
    // Only the newest `maximo` times can decide a block.
    while (e.veces.size() > maximo_)
        e.veces.removeFirst();
    e.ultima = ahora;
}

void LimitadorIntentos::purgar(qint64 ahora)
{
    const qint64 limite = ahora - ventanaSeg_;
    entradas_.removeIf([&](const QHash<QString, Entrada>::iterator &it) { return it->ultima <= limite; });
    // If no key has idled past the window, the one with the oldest last attempt is evicted, which
    // makes room for one.
    if (entradas_.size() < maxClaves_)
        return;
    auto masVieja = entradas_.begin();
    for (auto it = entradas_.begin(); it != entradas_.end(); ++it)
        if (it->ultima < masVieja->ultima)
            masVieja = it;
    entradas_.erase(masVieja);
}

// The limiters read `config`, declared before them, because `c` has already been moved from.
Servicios::Servicios(Configuracion c)
    : config(std::move(c)),
      intentosClave(config.maxIntentosClave, config.ventanaIntentosSeg, config.maxEntradasLimitador),
      intentosLogin(config.maxFallosLogin, config.ventanaFallosLoginSeg, config.maxEntradasLimitador),
      intentosLoginDireccion(config.maxFallosLoginDireccion, config.ventanaFallosDireccionSeg, config.maxEntradasLimitador),
      intentosCambioPassword(config.maxFallosCambioPassword, config.ventanaFallosDireccionSeg, config.maxEntradasLimitador),
      registros(config.maxRegistrosDireccion, config.ventanaRegistrosSeg, config.maxEntradasLimitador),
      secretos(CifradoSecretos::claveDeAjustes(config))
{
}

