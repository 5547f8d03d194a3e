#include "core/cola_claves.h"

#include <QThread>
#include <algorithm>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// The hashing threads run only on CPU time nobody else wants: under a flood they are busy all the
// time, and the thread that serves requests (and the reading threads) must never wait behind
// them. SCHED_IDLE on Linux; where it is refused, the weakest nice level.
void cederPrioridad()
{
    thread_local const bool hecho = [] {
        sched_param p{};
        if (::pthread_setschedparam(::pthread_self(), SCHED_IDLE, &p) != 0)
            (void)::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 19);
        return true;
    }();
    (void)hecho;
}

// At most one thread fewer than the cores (one at least): one core always stays for requests.
int hilosDeHash(int pedidos)
{
    const int tope = std::max(1, QThread::idealThreadCount() - 1);
    return std::min(tope, pedidos > 0 ? pedidos : std::clamp(QThread::idealThreadCount() / 2, 1, 4));
}
}

ColaClaves::ColaClaves(int hilos, int maxEnEspera, QObject *parent)
    : QObject(parent),
      hilos_(hilosDeHash(hilos)),
      maxEnEspera_(std::max(0, maxEnEspera))
{
    pool_.setMaxThreadCount(hilos_);
    // Each hash takes 19 MiB while it runs; idle threads give theirs back soon.
    pool_.setExpiryTimeout(30'000);
}

ColaClaves::~ColaClaves()
{
    pool_.clear();
    pool_.waitForDone();
}

bool ColaClaves::encolar(const seguridad::TrabajoClave &t, std::function<void(const seguridad::ResultadoClave &)> listo)
{
    if (lleno())
        return false;
    ++pendientes_;
    pool_.start([this, t, listo = std::move(listo)]() mutable {
        cederPrioridad();
        seguridad::ResultadoClave r;
        try {
            r = seguridad::calcular(t);
        } catch (const std::exception &) {
            r.fallo = true; // out of memory for the hash
        }
        // Back on the serving thread; dropped if this object is gone by then.
        QMetaObject::invokeMethod(this, [this, r, listo = std::move(listo)] {
            --pendientes_;
            ++calculados_;
            listo(r);
        }, Qt::QueuedConnection);
    });
    return true;
}
