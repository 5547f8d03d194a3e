#pragma once
#include "core/cifrado.h"
#include "core/configuracion.h"
#include "core/llamantes.h"
#include "core/reloj.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>

class Trabajos;

// Counts attempts per key (an address, a user name and address, an account) inside a sliding
// window, in bounded memory: each key keeps at most `maximo` times, expired ones are dropped,
// and at most `maxClaves` keys are kept (when full, the one idle longest goes first). Safe to use
// from several threads.
class LimitadorIntentos {
public:
    LimitadorIntentos(int maximo, int ventanaSeg, int maxClaves = 10000);
    bool bloqueado(const QString &clave);
    // Both take effect when the request's run completes (see seguridad::alCompletar).
    void anotar(const QString &clave);
    void limpiar(const QString &clave);
    qsizetype claves();

private:
    struct Entrada {
        QList<qint64> veces; // seconds since the epoch, oldest first
        qint64 ultima = 0;
    };
    void anotarAhora(const QString &clave);
    void purgar(qint64 ahora);

    int maximo_;
    int ventanaSeg_;
    int maxClaves_;
    QMutex mutex_;
    QHash<QString, Entrada> entradas_;
};

// What every handler may need beyond the request and the database.
class Servicios {
public:
    // Throws std::runtime_error when the secrets key cannot be had (see core/cifrado.h).
    explicit Servicios(Configuracion c);
    Configuracion config;
    LimitadorIntentos intentosClave;        // keyword comparisons, per address
    LimitadorIntentos intentosLogin;        // failed sign-ins, per user name and address
    LimitadorIntentos intentosLoginDireccion; // failed sign-ins, per address
    LimitadorIntentos intentosCambioPassword; // wrong current passwords, per account
    LimitadorIntentos registros;            // business sign-ups, per address
    QByteArray claveTokens;                 // derives the tokens a refresh gives (shared by every process)
    CifradoSecretos secretos;               // the stored provider secrets (core/cifrado.h)
    Reloj reloj;
    CacheLlamantes llamantes;               // who holds each access token (core/llamantes.h)
    CacheSedes sedes;                       // each business's branch list (core/llamantes.h)
    Trabajos *trabajos = nullptr;           // long work off the serving path (core/trabajos.h); the server's
};
