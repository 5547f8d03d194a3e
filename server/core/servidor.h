#pragma once
#include "core/configuracion.h"
#include "core/frente_http.h"
#include "core/http.h"
#include "core/modulos.h"
#include "core/registro_solicitudes.h"

#include <QObject>
#include <atomic>
#include <memory>
#include <unordered_map>

class BaseDatos;
class ColaClaves;
class Lectores;
class Servicios;
class Trabajos;

// The stand-in server: HTTP/1.1 through its own front (core/frente_http.h), one router, one
// writing database connection, reading requests on threads with connections of their own
// (core/lectores.h), password hashing on threads of its own (core/cola_claves.h), long work (the
// spreadsheet import) on a thread with a connection of its own (core/trabajos.h).
// Every request runs in one transaction; every answer is a JSON object.
class ServidorOrvane : public QObject {
    Q_OBJECT
public:
    // The routes and start-up work come from `modulos` (core/modulos.h).
    ServidorOrvane(const Configuracion &config, Modulos modulos, QObject *parent = nullptr);
    ~ServidorOrvane() override;

    // Opens the database, runs migrations, seeds the super administrator from the settings,
    // and starts listening. Returns the port (0 on failure, with the reason in *error).
    quint16 iniciar(QString *error = nullptr);
    quint16 puerto() const { return puerto_; }
    BaseDatos &baseDatos() { return *db_; }
    Servicios &servicios() { return *srv_; }
    const Enrutador &enrutador() const { return rutas_; }

    FrenteHttp &frente() { return *frente_; }
    ColaClaves &colaClaves() { return *claves_; }
    // Null when reads run on the writing connection (no reading threads set, or an in-memory database).
    Lectores *lectores() { return lectores_; }
    Trabajos &trabajos() { return *trabajos_; }

    // Runs one request without the network on the writing connection (benchmarks, tests of the
    // dispatcher); password hashing, if any, happens in place.
    Respuesta atender(Solicitud &s);
    // The same on a connection of the caller's (a read-only one raises EscrituraEnLectura if the
    // request comes to write).
    Respuesta atender(Solicitud &s, BaseDatos &db);
    // Runs one request from the network: a GET on a reading thread, anything else on this thread;
    // password hashing goes to the hashing threads and the answer comes once it is done.
    void recibir(Solicitud &&s, Responder responder);

private:
    struct EnCurso;
    // The request of a route found already (null: none; `otroMetodo`: the path has routes of
    // other methods).
    Respuesta atender(Solicitud &s, BaseDatos &db, const Ruta *ruta, bool otroMetodo);
    // The request in flight on `db`; a read's time goes into its route's cost.
    Respuesta atender(EnCurso &e, BaseDatos &db);
    // A read of this route costs less than handing it to a reading thread (see recibir).
    bool ligera(const Ruta *ruta) const;
    void continuar(const std::shared_ptr<EnCurso> &e);
    void leer(const std::shared_ptr<EnCurso> &e);
    // Makes the request's answer write its line in the request log first.
    void anotarAlResponder(EnCurso &e);
    // The route of a method and path (nothing when none matches).
    const Ruta *rutaDe(const QString &metodo, const QString &ruta) const;
    // A request of a route that hashes a password while the hashing queue has no room for it.
    bool esperaHash(const Solicitud &s) const;
    std::optional<Llamante> resolverLlamante(BaseDatos &db, const Solicitud &s, bool *tokenInvalido);
    // The request in one transaction, with its idempotency record when it carries a key.
    // `retenido`: the business is held by an import written in parts; only a replay answers.
    Respuesta ejecutarRuta(BaseDatos &db, const Ruta &ruta, Solicitud &s, const std::optional<Llamante> &yo, const QString &clave,
                           bool retenido = false);
    void sembrarSuper();
    void purgarClaves();

    Configuracion config_;
    Modulos modulos_;
    std::unique_ptr<BaseDatos> db_;
    std::unique_ptr<Servicios> srv_;
    Enrutador rutas_;
    FrenteHttp *frente_ = nullptr;
    ColaClaves *claves_ = nullptr;
    Lectores *lectores_ = nullptr;
    std::unique_ptr<Trabajos> trabajos_;
    // What a read of each GET route has lately taken, in nanoseconds: a running average noted by
    // whichever thread ran it (0: not measured yet). The map is filled once, before any thread runs.
    std::unordered_map<const Ruta *, std::atomic<qint64>> costoLectura_;
    int lecturasEnCurso_ = 0; // GET requests sent to be decided on the next turn, not answered yet
    quint16 puerto_ = 0;
    qint64 ultimaPurga_ = 0;
    // Test switch (ORVANE_TEST_ABORT, read only when set): "before-commit" or "after-commit" ends
    // the process at that point of the first write that carries an idempotency key.
    QString abortoPrueba_;
    std::unique_ptr<RegistroSolicitudes> registro_;
};
