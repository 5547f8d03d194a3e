#include "core/servidor.h"
#include "core/base_datos.h"
#include "core/claves.h"
#include "core/cola_claves.h"
#include "core/idempotencia.h"
#include "core/lectores.h"
#include "core/modulos.h"
#include "core/seguridad.h"
#include "core/servicios.h"
#include "core/trabajos.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QThread>
#include <QTimer>
#include <cstdlib>

namespace {
// Runs of one request waiting for password hashing: a request needs one or two.
constexpr int kMaxRondasClaves = 4;
// How long a sign-in refused for want of a hashing slot waits for its answer.
constexpr int kPausaOcupadoMs = 500;
const QString kOcupado = QStringLiteral("El servidor está ocupado. Inténtalo de nuevo en unos segundos");

// The server's key for derived tokens, made once and kept in the database so that every server
// process on it derives the same tokens.
QByteArray claveDeTokens(BaseDatos &db)
{
    db.ejecutar(QStringLiteral("INSERT INTO ajustes_servidor (clave, valor) VALUES ('clave_tokens', :v) ON CONFLICT (clave) DO NOTHING"),
                {{":v", QString::fromLatin1(seguridad::aleatorio(32).toBase64())}});
    return QByteArray::fromBase64(
        db.valor(QStringLiteral("SELECT valor FROM ajustes_servidor WHERE clave = 'clave_tokens'")).toString().toLatin1());
}
}

ServidorOrvane::ServidorOrvane(const Configuracion &config, Modulos modulos, QObject *parent)
    : QObject(parent), config_(config), modulos_(std::move(modulos))
{
    // The resources live in a static library: register them explicitly.
    Q_INIT_RESOURCE(servidor);
    for (const Modulo &m : modulos_)
        if (m.rutas)
            m.rutas(rutas_);
    for (const Ruta &r : rutas_.rutas())
        if (r.metodo == QStringLiteral("GET"))
            costoLectura_[&r];
    // A path part without a rule would be an id nobody checks: refuse to run with one.
    const QStringList faltan = rutas_.sinRegla();
    if (!faltan.isEmpty())
        qFatal("%s", qPrintable(QStringLiteral("routes without a path rule:\n") + faltan.join(QLatin1Char('\n'))));
    const QString aborto = qEnvironmentVariable("ORVANE_TEST_ABORT");
    if (!aborto.isEmpty())
        abortoPrueba_ = aborto;
}

ServidorOrvane::~ServidorOrvane()
{
    // Connections, reading threads, long work and hashing first: nothing of theirs may reach the
    // database or the services once they are gone.
    delete frente_;
    trabajos_.reset(); // a running job stops and undoes what it wrote
    delete lectores_;
    delete claves_;
}

quint16 ServidorOrvane::iniciar(QString *error)
{
    try {
        static std::atomic<int> numero = 0;
        const int n = ++numero;
        OpcionesBaseDatos opciones;
        opciones.cacheSqliteMb = config_.cacheSqliteMb;
        opciones.mmapSqliteMb = config_.mmapSqliteMb;
        db_ = std::make_unique<BaseDatos>(config_.urlBaseDatos(), QStringLiteral("orvane-%1").arg(n), opciones);
        db_->migrar();
        claves::completar(*db_);
        for (const Modulo &m : modulos_)
            if (m.alIniciar)
                m.alIniciar(*db_, config_);
        srv_ = std::make_unique<Servicios>(config_);
        srv_->claveTokens = claveDeTokens(*db_);
        sembrarSuper();
        seguridad::hashFicticio();
    } catch (const std::exception &e) {
        if (error) *error = QString::fromUtf8(e.what());
        return 0;
    }
    registro_ = std::make_unique<RegistroSolicitudes>(config_.registroSolicitudes);
    if (!registro_->error().isEmpty()) {
        if (error) *error = registro_->error();
        return 0;
    }
    claves_ = new ColaClaves(config_.hilosHash, config_.colaHash, this);
    const int hilosLectura = config_.hilosLectura == 0 ? std::clamp(QThread::idealThreadCount(), 2, 8) : config_.hilosLectura;
    if (hilosLectura > 0 && db_->compartible()) {
        OpcionesBaseDatos lectura;
        lectura.cacheSqliteMb = config_.cacheSqliteMb;
        lectura.mmapSqliteMb = config_.mmapSqliteMb;
        lectura.soloLectura = true;
        const QString url = config_.urlBaseDatos(), prefijo = db_->conexion().connectionName();
        lectores_ = new Lectores(hilosLectura, [url, prefijo, lectura](int i) {
            return std::make_unique<BaseDatos>(url, QStringLiteral("%1-lector-%2").arg(prefijo).arg(i), lectura);
        }, this);
    }
    {
        // Long work gets a writing connection of its own, opened on its thread.
        OpcionesBaseDatos opciones;
        opciones.cacheSqliteMb = config_.cacheSqliteMb;
        opciones.mmapSqliteMb = config_.mmapSqliteMb;
        const QString url = config_.urlBaseDatos(), nombre = db_->conexion().connectionName() + QStringLiteral("-trabajos");
        const bool compartible = db_->compartible();
        trabajos_ = std::make_unique<Trabajos>(
            [url, nombre, opciones, compartible]() -> std::unique_ptr<BaseDatos> {
                return compartible ? std::make_unique<BaseDatos>(url, nombre, opciones) : nullptr;
            },
            [this] { return srv_->reloj.segundos(); });
        srv_->trabajos = trabajos_.get();
    }
    LimitesHttp limites;
    limites.maxConexiones = config_.maxConexiones;
    limites.maxCabecera = config_.maxCabeceraBytes;
    limites.maxCuerpo = config_.maxCuerpoBytes;
    limites.plazoCabeceraMs = config_.plazoCabeceraMs;
    limites.plazoCuerpoMs = config_.plazoCuerpoMs;
    limites.plazoInactivaMs = config_.plazoInactivaMs;
    // The Date of every answer is the server's clock, the one its records and keys are dated by.
    limites.reloj = [this] { return srv_->reloj.segundos(); };
    limites.maxCuerpoDeRuta = [this](const QString &metodo, const QString &ruta) -> qint64 {
        const Ruta *r = rutaDe(metodo, ruta);
        return r ? r->maxCuerpo : 0;
    };
    frente_ = new FrenteHttp(limites, [this](Solicitud &&s, Responder r) { recibir(std::move(s), std::move(r)); }, this);
    if (!frente_->listen(config_.host, config_.puerto)) {
        if (error)
            *error = QStringLiteral("cannot listen on %1:%2: %3").arg(config_.host.toString()).arg(config_.puerto)
                         .arg(frente_->errorString());
        return 0;
    }
    puerto_ = frente_->serverPort();
    return puerto_;
}

void ServidorOrvane::sembrarSuper()
{
    // The first super-administrator account and the access keyword come from the settings.
    if (!config_.superUsuario.isEmpty() && !config_.superPassword.isEmpty()) {
        const bool existe = db_->valor(QStringLiteral("SELECT 1 FROM superusuarios WHERE username_clave = :u"),
                                       {{":u", claves::deTexto(config_.superUsuario)}}).isValid();
        if (!existe)
            db_->ejecutar(QStringLiteral("INSERT INTO superusuarios (username, username_clave, password_hash, nombre_completo, creado_en) "
                                         "VALUES (:u, :uc, :h, :n, :c)"),
                          {{":u", config_.superUsuario}, {":uc", claves::deTexto(config_.superUsuario)},
                           {":h", seguridad::hashPassword(config_.superPassword)}, {":n", QStringLiteral("Superusuario")},
                           {":c", zona::ahoraIso(srv_->reloj)}});
    }
    if (!config_.superClave.isEmpty()) {
        const bool existe = db_->valor(QStringLiteral("SELECT 1 FROM ajustes_servidor WHERE clave = 'clave_acceso_super'")).isValid();
        if (!existe)
            db_->ejecutar(QStringLiteral("INSERT INTO ajustes_servidor (clave, valor) VALUES ('clave_acceso_super', :v)"),
                          {{":v", seguridad::hashPassword(config_.superClave)}});
    }
}

std::optional<Llamante> ServidorOrvane::resolverLlamante(BaseDatos &db, const Solicitud &s, bool *tokenInvalido)
{
    *tokenInvalido = false;
    const QByteArray auth = s.cabecera(QByteArrayLiteral("authorization"));
    if (!auth.startsWith("Bearer "))
        return std::nullopt;
    const QByteArrayView token = QByteArrayView(auth).sliced(7).trimmed();
    if (token.isEmpty() || token.size() > 200) {
        *tokenInvalido = true;
        return std::nullopt;
    }
    // The hash of the token this connection sent last is known already (the memo only ever holds
    // a token that came on this same connection).
    MemoToken *memo = s.memoToken.get();
    QString hash;
    if (memo && !memo->hash.isEmpty() && memo->token == token) {
        hash = memo->hash;
    } else {
        hash = seguridad::hashToken(QString::fromLatin1(token));
        if (memo)
            *memo = {token.toByteArray(), hash};
    }
    std::optional<Llamante> l = srv_->llamantes.resolver(db, hash, srv_->reloj.segundos());
    *tokenInvalido = !l;
    return l;
}

void ServidorOrvane::purgarClaves()
{
    // Expired idempotency records go at most once a minute, in a transaction of their own.
    const qint64 ahora = srv_->reloj.segundos();
    if (ahora - ultimaPurga_ < 60 && ultimaPurga_ <= ahora)
        return;
    ultimaPurga_ = ahora;
    db_->comenzar();
    try {
        idempotencia::purgar(*db_, ahora, config_.vigenciaIdempotenciaSeg);
        db_->confirmar();
    } catch (...) {
        db_->revertir();
    }
}

Respuesta ServidorOrvane::ejecutarRuta(BaseDatos &db, const Ruta &ruta, Solicitud &s, const std::optional<Llamante> &yo,
                                       const QString &clave, bool retenido)
{
    const bool lectura = s.metodo == QStringLiteral("GET");
    const bool conClave = !clave.isEmpty() && !lectura && yo;
    idempotencia::Clave k;
    if (conClave) {
        k.negocio = yo->idNegocio;
        k.usuario = yo->idUsuario > 0 ? yo->idUsuario : -yo->idSuper;
        k.alcance = ruta.alcance(s.params);
        k.clave = clave;
        k.huella = idempotencia::huella(s.documento(), s.cuerpoCrudo, srv_->claveTokens);
        purgarClaves();
    }
    // A write lets a job that writes in parts know it waits (core/trabajos.h).
    struct Escritura {
        explicit Escritura(Trabajos *t) : t(t) { if (t) t->escritura(true); }
        ~Escritura() { if (t) t->escritura(false); }
        Trabajos *t;
    } escritura(lectura ? nullptr : trabajos_.get());
    db.comenzar(!lectura); // a read's began with its caller (atender)
    try {
        if (conClave) {
            // A replay answers before the path ids are checked again: the record it repeats may
            // be gone by now (a delete whose answer was lost).
            if (const auto previa = idempotencia::tomar(db, k, srv_->reloj.segundos(), config_.vigenciaIdempotenciaSeg)) {
                if (previa->status < 400)
                    db.confirmar();
                else
                    db.revertir();
                return *previa;
            }
        }
        // Held by an import written in parts: a replay above still answers (it writes nothing),
        // anything else waits.
        if (retenido) {
            db.revertir();
            return {409, cuerpoError(QStringLiteral("Se están guardando los datos importados de este negocio. Inténtalo de nuevo en "
                                                    "unos segundos"))};
        }
        Contexto ctx(s, db, *srv_, yo);
        ctx.resolverNegocio();
        ctx.comprobarPropiedad(rutas_);
        if (!ruta.sinUsuario.isEmpty() && ctx.yo().idUsuario <= 0)
            err::prohibido(ruta.sinUsuario);
        Respuesta r = ruta.manejador(ctx);
        if (r.status >= 400) {
            db.revertir();
            return r;
        }
        if (conClave && abortoPrueba_ == QStringLiteral("before-commit")) {
            idempotencia::guardar(db, k, r);
            std::_Exit(70);
        }
        if (conClave)
            idempotencia::guardarYConfirmar(db, k, r);
        else
            db.confirmar();
        if (conClave && abortoPrueba_ == QStringLiteral("after-commit"))
            std::_Exit(70);
        return r;
    } catch (...) {
        db.revertir();
        throw;
    }
}

Respuesta ServidorOrvane::atender(Solicitud &s)
{
    return atender(s, *db_);
}

Respuesta ServidorOrvane::atender(Solicitud &s, BaseDatos &db)
{
    bool otroMetodo = false;
    const Ruta *ruta = rutas_.buscar(s.metodo, s.ruta, &s.params, &otroMetodo);
    return atender(s, db, ruta, otroMetodo);
}

Respuesta ServidorOrvane::atender(Solicitud &s, BaseDatos &db, const Ruta *ruta, bool otroMetodo)
{
    try {
        if (!ruta)
            return otroMetodo ? Respuesta{405, cuerpoError(QStringLiteral("Método no permitido"))}
                              : Respuesta{404, cuerpoError(QStringLiteral("Recurso no encontrado"))};
        s.patron = ruta->patron;
        // A read runs whole in one read transaction, its caller included: one snapshot, and one
        // taking of the database's read lock instead of one per statement.
        struct Lectura {
            explicit Lectura(BaseDatos &db) : db(db) { db.comenzar(false); }
            ~Lectura() { db.revertir(); } // ended already unless the request stopped before its route ran
            BaseDatos &db;
        };
        std::optional<Lectura> lectura;
        if (s.metodo == QStringLiteral("GET"))
            lectura.emplace(db);
        bool tokenInvalido = false;
        std::optional<Llamante> yo = resolverLlamante(db, s, &tokenInvalido);
        s.idNegocioLlamante = yo ? yo->idNegocio : 0;
        if (ruta->acceso.necesitaToken()) {
            if (!yo)
                return {401, cuerpoError(tokenInvalido ? QStringLiteral("Sesión vencida o no válida")
                                                       : QStringLiteral("Falta el token de acceso"))};
            if (yo->debeCambiarPassword && ruta->acceso.tipo() != Acceso::Tipo::Sesion)
                return {403, cuerpoError(QStringLiteral("Debes cambiar tu contraseña antes de continuar"),
                                         {{QStringLiteral("debe_cambiar_password"), true}})};
            if (!ruta->acceso.permite(*yo))
                return {403, cuerpoError(ruta->acceso.tipo() == Acceso::Tipo::Super
                                             ? QStringLiteral("Solo el superadministrador puede hacer esto")
                                         : ruta->acceso.tipo() == Acceso::Tipo::Admin
                                             ? QStringLiteral("Solo un administrador puede hacer esto")
                                             : QStringLiteral("Tu rol no tiene permiso para esta acción"))};
        }
        // A business whose imported rows are being written in parts takes no other write meanwhile
        // (core/trabajos.h); signing in and out, and every other business, go on as ever.
        const bool retenido = yo && yo->idNegocio > 0 && s.metodo != QStringLiteral("GET") && ruta->acceso.tipo() != Acceso::Tipo::Sesion
                              && ruta->acceso.tipo() != Acceso::Tipo::Publico && trabajos_ && trabajos_->retenido(yo->idNegocio);
        const QString clave = QString::fromUtf8(s.cabecera(QByteArrayLiteral("idempotency-key"))).trimmed();
        if (clave.size() > 200 || !textoAceptable(clave))
            return {400, cuerpoError(QStringLiteral("La clave de idempotencia no es válida"))};
        if (ruta->exigeClave && clave.isEmpty() && s.metodo != QStringLiteral("GET"))
            return {400, cuerpoError(QStringLiteral("Esta operación necesita una clave de idempotencia (encabezado Idempotency-Key) "
                                                    "para no registrarse dos veces"))};
        return ejecutarRuta(db, *ruta, s, yo, clave, retenido);
    } catch (const ErrorApi &e) {
        return {e.status(), cuerpoError(e.mensaje(), e.extra())};
    } catch (const DesbordeDinero &) {
        return {422, cuerpoError(QStringLiteral("Un valor de la operación está fuera de rango"))};
    } catch (const std::exception &e) {
        qWarning().noquote() << "request failed:" << s.metodo << s.ruta << e.what();
        return {500, cuerpoError(QStringLiteral("Error interno del servidor"))};
    }
}

struct ServidorOrvane::EnCurso {
    Solicitud solicitud;
    Responder responder;
    seguridad::CalculoClaves claves;
    int rondas = 0;
    // A read's route, looked up once when it arrived (`buscada`; null: none matches).
    bool buscada = false;
    const Ruta *ruta = nullptr;
    bool otroMetodo = false;
};

Respuesta ServidorOrvane::atender(EnCurso &e, BaseDatos &db)
{
    if (!e.buscada)
        return atender(e.solicitud, db);
    QElapsedTimer reloj;
    reloj.start();
    Respuesta r = atender(e.solicitud, db, e.ruta, e.otroMetodo);
    const qint64 ligera = qint64(config_.lecturaLigeraUs) * 1000;
    if (const auto it = costoLectura_.find(e.ruta); ligera > 0 && it != costoLectura_.end()) {
        // An eighth of each new measure, each counting up to twice the light-read time: a read
        // that turns slow (a catalogue that grew) moves over within a few requests, while one
        // request that the system held up (a busy machine) leaves a light route light. Two threads
        // noting at once may lose one measure, which does not matter here.
        const qint64 medido = std::clamp<qint64>(reloj.nsecsElapsed(), 1, 2 * ligera), antes = it->second.load(std::memory_order_relaxed);
        it->second.store(antes == 0 ? medido : antes + (medido - antes) / 8, std::memory_order_relaxed);
    }
    return r;
}

bool ServidorOrvane::ligera(const Ruta *ruta) const
{
    const auto it = costoLectura_.find(ruta);
    return it == costoLectura_.end() || it->second.load(std::memory_order_relaxed) < qint64(config_.lecturaLigeraUs) * 1000;
}

void ServidorOrvane::anotarAlResponder(EnCurso &e)
{
    QElapsedTimer reloj;
    reloj.start();
    // The answer is the request's own (it lives in `e`, which outlives every call of it).
    e.responder = [this, &e, reloj, responder = std::move(e.responder)](const SalidaHttp &r) {
        registro_->anotar(e.solicitud.metodo, e.solicitud.patron, r.status, reloj.nsecsElapsed(), e.solicitud.idNegocioLlamante);
        responder(r);
    };
}

const Ruta *ServidorOrvane::rutaDe(const QString &metodo, const QString &ruta) const
{
    QHash<QString, QString> params;
    bool otroMetodo = false;
    return rutas_.buscar(metodo, ruta, &params, &otroMetodo);
}

bool ServidorOrvane::esperaHash(const Solicitud &s) const
{
    if (s.metodo == QStringLiteral("GET") || !claves_->lleno())
        return false;
    const Ruta *r = rutaDe(s.metodo, s.ruta);
    return r && r->calculaClave;
}

void ServidorOrvane::recibir(Solicitud &&s, Responder responder)
{
    auto e = std::make_shared<EnCurso>(EnCurso{std::move(s), std::move(responder), {}, 0});
    if (registro_ && registro_->activo())
        anotarAlResponder(*e);
    // A sign-in while the hashing threads have no room: refused before it runs, so that a flood
    // of them costs the serving thread (and the signed-in requests it serves) next to nothing.
    // The refusal goes out after a pause: a client that sends its next sign-in as soon as it is
    // refused comes back twice a second instead of thousands of times, and waiting costs a timer.
    if (esperaHash(e->solicitud)) {
        static const SalidaHttp ocupado(Respuesta{429, cuerpoError(kOcupado)});
        QTimer::singleShot(kPausaOcupadoMs, this, [e] { e->responder(ocupado); });
        return;
    }
    if (!lectores_ || e->solicitud.metodo != QStringLiteral("GET"))
        return continuar(e);
    // A light read (its route has lately answered within `lecturaLigeraUs`, or was never measured
    // yet), and a read alone (nothing else in flight, no other connection with a request waiting),
    // run here at once: handing them to another thread and back would cost more than it saves.
    // A reading thread's wake-up and the answer's way back take longer than a light read itself,
    // and on a busy machine much longer.
    e->ruta = rutas_.buscar(e->solicitud.metodo, e->solicitud.ruta, &e->solicitud.params, &e->otroMetodo);
    e->buscada = true;
    if (!e->ruta || ligera(e->ruta) || (lecturasEnCurso_ == 0 && !frente_->otraEspera()))
        return continuar(e);
    ++lecturasEnCurso_;
    e->responder = [this, responder = std::move(e->responder)](const SalidaHttp &r) {
        --lecturasEnCurso_;
        responder(r);
    };
    // Reads that come together: decided on the next turn of the event loop, once every request that
    // arrived with this one has been read; one still alone by then runs here, the others go
    // to the reading threads.
    QMetaObject::invokeMethod(this, [this, e] {
        if (lecturasEnCurso_ == 1)
            continuar(e);
        else
            leer(e);
    }, Qt::QueuedConnection);
}

void ServidorOrvane::leer(const std::shared_ptr<EnCurso> &e)
{
    lectores_->encolar([this, e](BaseDatos *db) -> std::function<void()> {
        // On a reading thread: the request whole, its answer serialised here.
        std::optional<SalidaHttp> salida;
        if (db) {
            seguridad::ConClaves activo(e->claves);
            try {
                salida = SalidaHttp(atender(*e, *db));
            } catch (const EscrituraEnLectura &) {
            } catch (const seguridad::ClavesPendientes &) {
            }
        }
        // A read that came to write or to hash (its transaction is undone) runs again here, on
        // the writing connection.
        if (!salida)
            return [this, e] { continuar(e); };
        return [e, s = std::move(*salida)] {
            e->claves.completar();
            e->responder(s);
        };
    });
}

void ServidorOrvane::continuar(const std::shared_ptr<EnCurso> &e)
{
    // The request runs whole; if it needs a password hash not computed yet, everything it did is
    // undone (its transaction rolls back), the hash is computed on the hashing threads, and the
    // request runs again from the start with the result at hand.
    std::optional<seguridad::TrabajoClave> falta;
    Respuesta r;
    {
        seguridad::ConClaves activo(e->claves);
        try {
            r = atender(*e, *db_);
        } catch (const seguridad::ClavesPendientes &p) {
            falta = p.trabajo;
        }
    }
    if (!falta) {
        e->claves.completar();
        return e->responder(r);
    }
    const auto ocupado = [&] { e->responder(Respuesta{429, cuerpoError(kOcupado)}); };
    if (++e->rondas > kMaxRondasClaves)
        return ocupado();
    const seguridad::TrabajoClave trabajo = *falta;
    const bool encolado = claves_->encolar(trabajo, [this, e, trabajo](const seguridad::ResultadoClave &res) {
        if (res.fallo)
            return e->responder(Respuesta{503, cuerpoError(kOcupado)});
        e->claves.guardar(trabajo, res);
        continuar(e);
    });
    if (!encolado)
        ocupado();
}
