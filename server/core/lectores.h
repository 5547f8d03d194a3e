#pragma once
// Threads that serve reading requests, each with a database connection of its own.
//
// The server's own thread runs the HTTP front and every write, on the one writing connection, as
// before. A GET that comes with others, of a route that takes a while, is handed to these threads
// instead (a light one runs on the server's thread: see ServidorOrvane::recibir): each holds a
// connection opened for reading only (SQLite in WAL mode lets readers run beside the writer, each
// on the last committed state; on PostgreSQL each is a session of its own), runs the request there
// whole and serialises its answer, and hands the bytes back to the server's thread, which writes
// them. A GET that comes
// to write, or to need a password hash, is undone there and runs on the server's thread as any
// write does (see ServidorOrvane::recibir).
//
// Threads start as concurrent requests need them, up to the number set, and each opens its
// connection when it takes its first request: a server with one client at a time keeps one.
#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class BaseDatos;

class Lectores : public QObject {
    Q_OBJECT
public:
    // Opens the reading connection of thread `indice` (on that thread); may throw.
    using Abrir = std::function<std::unique_ptr<BaseDatos>(int indice)>;
    // What a reading thread does with its connection (null when it could not be opened); the
    // function it returns then runs on this object's thread.
    using Trabajo = std::function<std::function<void()>(BaseDatos *)>;

    Lectores(int maxHilos, Abrir abrir, QObject *parent = nullptr);
    ~Lectores() override;

    int maxHilos() const { return maxHilos_; }
    int hilosIniciados() const;
    void encolar(Trabajo t);

private:
    void bucle(int indice);

    const int maxHilos_;
    const Abrir abrir_;
    mutable std::mutex mutex_;
    std::condition_variable hayTrabajo_;
    std::deque<Trabajo> cola_;
    std::vector<std::thread> hilos_;
    int libres_ = 0;      // threads waiting for work
    bool parar_ = false;
};
