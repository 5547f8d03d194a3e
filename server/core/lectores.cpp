/*
 * Runs reading jobs on a pool of threads that grows on demand: encolar queues a job under the
 * shared mutex and starts a thread only when queued jobs outnumber idle ones, and each thread's
 * bucle takes jobs in order, runs them on its own connection and posts each follow-up to this
 * object's thread.
 */
#include "core/lectores.h"
#include "core/base_datos.h"

#include <QDebug>

Lectores::Lectores(int maxHilos, Abrir abrir, QObject *parent)
    : QObject(parent), maxHilos_(std::max(1, maxHilos)), abrir_(std::move(abrir))
{
}

Lectores::~Lectores()
{
    {
        std::lock_guard bloqueo(mutex_);
        // Jobs still queued are dropped unrun; woken threads see parar_ and leave their loops, so
        // the joins return.
        parar_ = true;
        cola_.clear();
    }
    hayTrabajo_.notify_all();
    for (std::thread &h : hilos_)
        h.join();
}

int Lectores::hilosIniciados() const
{
    std::lock_guard bloqueo(mutex_);
    return int(hilos_.size());
}

void Lectores::encolar(Trabajo t)
{
    std::lock_guard bloqueo(mutex_);
    cola_.push_back(std::move(t));
    // Another thread only when every one started is busy.
    if (qsizetype(cola_.size()) > libres_ && int(hilos_.size()) < maxHilos_)
        hilos_.emplace_back(&Lectores::bucle, this, int(hilos_.size()));
    else
        hayTrabajo_.notify_one();
}

void Lectores::bucle(int indice)
{
    std::unique_ptr<BaseDatos> db;
    // Opening is tried only once: after a failure every later job on this thread gets a null
    // connection.
    bool intentado = false;
    while (true) {
        Trabajo t;
        {
            std::unique_lock bloqueo(mutex_);
            // Counted as idle only while waiting, which is what encolar compares the queue
            // against.
            ++libres_;
            hayTrabajo_.wait(bloqueo, [this] { return parar_ || !cola_.empty(); });
            --libres_;
            if (parar_)
                break;
            t = std::move(cola_.front());
            cola_.pop_front();
        }
        if (!intentado) {
            intentado = true;
            try {
                db = abrir_(indice);
            } catch (const std::exception &e) {
                qWarning().noquote() << "reading connection could not be opened, reads go to the writing one:" << e.what();
            }
        }
        std::function<void()> despues = t(db.get());
        // Back on the server's thread; dropped if this object is gone by then.
        if (despues)
            QMetaObject::invokeMethod(this, std::move(despues), Qt::QueuedConnection);
    }
    db.reset(); // closed on the thread that opened it
}
