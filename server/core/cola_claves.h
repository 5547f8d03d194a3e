#pragma once
// Password hashing off the thread that serves requests: a few threads of their own and a bounded
// queue. The request waits (its connection stays open) and is answered once its hash is done;
// when the queue is full the work is refused at once, so a flood of sign-ins is turned away
// early instead of piling up, and signed-in work never waits behind it.
#include "core/seguridad.h"

#include <QObject>
#include <QThreadPool>
#include <functional>

class ColaClaves : public QObject {
    Q_OBJECT
public:
    // `hilos` threads (0: half the cores, at least 1, at most 4; never more than the cores less
    // one), at the lowest scheduling priority; at most `maxEnEspera` pieces of work wait beyond
    // those being computed.
    ColaClaves(int hilos, int maxEnEspera, QObject *parent = nullptr);
    ~ColaClaves() override;

    // Queues the work; `listo` runs later on this object's thread with the result. False (and
    // `listo` never runs) when the queue is full.
    bool encolar(const seguridad::TrabajoClave &t, std::function<void(const seguridad::ResultadoClave &)> listo);

    int hilos() const { return hilos_; }
    // No room for more work: encolar() would refuse it.
    bool lleno() const { return pendientes_ >= hilos_ + maxEnEspera_; }
    int pendientes() const { return pendientes_; }
    qint64 calculados() const { return calculados_; } // pieces of work done so far

private:
    QThreadPool pool_;
    int hilos_;
    int maxEnEspera_;
    int pendientes_ = 0; // queued or being computed
    qint64 calculados_ = 0;
};
