#pragma once
// Long work off the serving path: a thread of its own, with a database connection of its own, that
// runs one job at a time (the spreadsheet import today), and the registry of those jobs.
//
// A request that starts a job answers at once (202 with the job's id); the job runs here while the
// server's thread and the reading threads keep serving every business. Its progress (rows done of
// the total) and, once it ends, its answer (status and body, as the request would have answered)
// are kept here, bound to the business and the user who started it: nobody else finds it. A
// finished job is kept for `vigenciaSeg` seconds, so the client may leave its screen and come back
// for the result.
//
// Writing in parts. On SQLite only one connection writes at a time: a job that writes thousands of
// rows does it in short transactions (see importacion.cpp) so that no other write waits long, and
// while it does, the business it writes for is held (`retenido`): that business's own writes are
// refused for that moment (409), so nothing else can come to depend on rows the job might still
// have to take back. Every other business writes as ever.
//
//   auto t = srv.trabajos->iniciar(QStringLiteral("importacion"), negocio, usuario, tarea);
//   return {202, t->json()};
#include "core/http.h"

#include <QJsonObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class BaseDatos;

// One job: who it belongs to, how far it got and, once it ended, its answer. Shared between the
// job's thread (which moves it on) and the threads that read its state.
class Trabajo {
public:
    enum class Estado { enCola, enCurso, terminado };
    Trabajo(QString id, QString tipo, qint64 negocio, qint64 usuario, QJsonObject datos, qint64 creadoEn)
        : id(std::move(id)), tipo(std::move(tipo)), negocio(negocio), usuario(usuario), datos(std::move(datos)), creadoEn(creadoEn) {}

    const QString id;      // 128 random bits in hex: not guessable, and checked against its owner anyway
    const QString tipo;
    const qint64 negocio;
    const qint64 usuario;  // the business user, or minus the super-administrator account
    const QJsonObject datos; // what the job is about, sent with its state (the file's name, say)
    const qint64 creadoEn; // seconds since the epoch

    // Progress: rows (or units) done of the total. The total may grow as the job learns it.
    void avanzar(qint64 n = 1) { hechas_.fetch_add(n, std::memory_order_relaxed); }
    void fijarTotal(qint64 total) { total_.store(total, std::memory_order_relaxed); }
    qint64 hechas() const { return hechas_.load(std::memory_order_relaxed); }
    qint64 total() const { return total_.load(std::memory_order_relaxed); }
    // Set when the server stops: the job ends as soon as it can, undoing what it did.
    bool detener() const { return detener_.load(std::memory_order_relaxed); }

    Estado estado() const;
    // The answer of a finished job (nothing before).
    std::optional<Respuesta> resultado() const;
    // What the status endpoint answers: `datos`, id, state ("en_cola", "en_curso", "terminado"),
    // `procesadas` and `total`, and for a finished job `status` and `resultado` (the answer's body).
    QJsonObject json() const;

private:
    friend class Trabajos;
    std::atomic<qint64> hechas_{0}, total_{0};
    std::atomic<bool> detener_{false};
    mutable std::mutex mutex_;
    Estado estado_ = Estado::enCola;
    std::optional<Respuesta> resultado_;
    qint64 terminadoEn_ = 0;
};

class Trabajos {
public:
    // Opens the job thread's connection (on that thread); may throw, or give null when there is
    // none to open (an in-memory database): jobs then answer 503.
    using Abrir = std::function<std::unique_ptr<BaseDatos>()>;
    // The work: runs on the job thread with its connection and gives the job's answer. It manages
    // its own transactions. A throw becomes a 500 answer.
    using Tarea = std::function<Respuesta(BaseDatos &db, Trabajo &t)>;
    using Reloj = std::function<qint64()>;

    Trabajos(Abrir abrir, Reloj reloj, int vigenciaSeg = 30 * 60);
    ~Trabajos();
    Trabajos(const Trabajos &) = delete;
    Trabajos &operator=(const Trabajos &) = delete;

    // Queues the work and hands back its job.
    std::shared_ptr<Trabajo> iniciar(const QString &tipo, qint64 negocio, qint64 usuario, const QJsonObject &datos, Tarea tarea);
    // The job of that id if it belongs to that business and user (nothing otherwise).
    std::shared_ptr<Trabajo> buscar(const QString &id, qint64 negocio, qint64 usuario) const;
    // The most recent job of that kind of that business and user, running or kept.
    std::shared_ptr<Trabajo> ultimo(const QString &tipo, qint64 negocio, qint64 usuario) const;

    // A business held while a job writes its rows in parts (see the top of this file).
    void retener(qint64 negocio, bool retenido);
    bool retenido(qint64 negocio) const;

    // A write of the serving path starts (true) or ends (false). Between two parts, a job that
    // writes in parts first lets such writes through (`ceder`, on the job's thread, waits while
    // one waits or runs, at most a second): SQLite's busy wait retries by sleeping, and a job
    // taking the lock again at once would keep a waiting write out until it gives up.
    void escritura(bool empieza) { escrituras_.fetch_add(empieza ? 1 : -1); }
    void ceder() const;

private:
    void bucle();
    void ejecutar(BaseDatos *db, const std::shared_ptr<Trabajo> &t, const Tarea &tarea);
    void purgar(qint64 ahora); // with mutex_ held

    const Abrir abrir_;
    const Reloj reloj_;
    const int vigenciaSeg_;
    mutable std::mutex mutex_;
    std::condition_variable hayTrabajo_;
    std::deque<std::pair<std::shared_ptr<Trabajo>, Tarea>> cola_;
    QList<std::shared_ptr<Trabajo>> trabajos_;   // oldest first
    QHash<qint64, int> retenidos_;               // business -> holds
    std::atomic<int> escrituras_{0};
    std::shared_ptr<Trabajo> enCurso_;
    bool parar_ = false;
    std::thread hilo_;
};
