#pragma once
// Test support: the stand-in server started in-process on a free loopback port, and a small
// HTTP client that waits for its answers while the event loop keeps serving.
#include "core/servidor.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTest>
#include <QTemporaryDir>
#include <memory>

class ServidorPrueba {
public:
    enum class Motor { SQLite, PostgreSQL };
    // Starts a server with an empty database. PostgreSQL needs ORVANE_TEST_PG_URL (see
    // hayPostgres); each server gets a database of its own.
    explicit ServidorPrueba(Motor motor = Motor::SQLite, Configuracion base = {});
    ~ServidorPrueba();

    bool iniciado() const { return puerto_ != 0; }
    QString error() const { return error_; }
    QString url() const;
    ServidorOrvane &servidor() { return *servidor_; }
    BaseDatos &db();
    // The database the server runs on ("sqlite:PATH" or a PostgreSQL URL), for more server
    // processes on the same data.
    QString urlBaseDatos() const { return urlBaseDatos_; }
    // Today for a business in the default zone, by the server's clock (not the host's date).
    QDate hoyNegocio();

    static bool hayPostgres();
    // A new empty PostgreSQL database (ORVANE_TEST_PG_URL), as a URL; empty when it cannot be made.
    static QString nuevaBasePostgres();
    // A new empty database of the engine, for child servers: a file in `carpeta` or a PostgreSQL one.
    static QString nuevaBase(Motor motor, const QString &carpeta);
    // Configuration most tests want: super account "root"/"raiz-segura-1" and keyword "clave-super".
    static Configuracion configuracionPrueba();

private:
    QTemporaryDir dir_;
    std::unique_ptr<ServidorOrvane> servidor_;
    quint16 puerto_ = 0;
    QString error_;
    QString urlBaseDatos_;
};

// A handler's context outside any request, as an administrator of a business: for the functions
// that modules offer each other (a sale asks the register for the seller's shift, for example).
class ContextoPrueba {
public:
    ContextoPrueba(ServidorPrueba &srv, qint64 idNegocio, qint64 idUsuario);
    Contexto &operator*() { return ctx_; }
    Contexto *operator->() { return &ctx_; }

private:
    static Llamante administrador(qint64 idNegocio, qint64 idUsuario);
    Solicitud sol_;
    Contexto ctx_;
};

// The orvane-server program run as a child process: for what one process cannot show (a crash
// and a restart on the same database, several processes sharing one database).
class ServidorHijo {
public:
    ServidorHijo() = default;
    ~ServidorHijo();
    // Starts it on a free port with this database and data folder, plus extra environment
    // ("NAME=value"); false when it does not come up.
    bool iniciar(const QString &urlBaseDatos, const QString &carpetaDatos, const QStringList &entorno = {});
    // The program started (this build's orvane-server unless set): a benchmark compares another build.
    void setPrograma(const QString &programa) { programa_ = programa; }
    QString url() const;
    // The process's id (0 when it is not running): benchmarks read its memory.
    qint64 pid() const;
    // Waits for the process to end by itself (after an injected crash); true when it did.
    bool esperarFin(int ms = 30000);
    void detener();
    QString salida() const { return salida_; }

private:
    std::unique_ptr<QProcess> proc_;
    quint16 puerto_ = 0;
    QString salida_;
    QString programa_;
};

// A POST with a session and a fresh Idempotency-Key, sent without waiting (for requests that must
// run at the same time); the caller waits for the replies to finish.
QNetworkReply *postSinEsperar(QNetworkAccessManager &red, const QString &url, const QJsonObject &cuerpo, const QString &token);

struct RespuestaHttp {
    int status = 0;                 // 0: no answer (connection failed)
    QByteArray cuerpo;
    QJsonObject json;               // the body when it is a JSON object
    QByteArray contentType;
};

class ClienteHttp {
public:
    explicit ClienteHttp(QString base) : base_(std::move(base)) {}
    // Blocking helpers for tests: the event loop runs (and serves) while they wait.
    RespuestaHttp get(const QString &ruta, const QString &token = {});
    RespuestaHttp del(const QString &ruta, const QString &token = {});
    // With a token and no key given, a fresh Idempotency-Key goes with it (as the program sends).
    RespuestaHttp post(const QString &ruta, const QJsonObject &cuerpo, const QString &token = {},
                       const QByteArray &claveIdempotencia = {});
    RespuestaHttp put(const QString &ruta, const QJsonObject &cuerpo, const QString &token = {});
    RespuestaHttp patch(const QString &ruta, const QJsonObject &cuerpo, const QString &token = {});
    RespuestaHttp crudo(const QByteArray &metodo, const QString &ruta, const QByteArray &cuerpo,
                        const QList<QPair<QByteArray, QByteArray>> &cabeceras);
    QString base() const { return base_; }
    // Time allowed for an answer (30 s unless set): tests that check that the server still
    // answers promptly under a flood set a shorter one.
    void setPlazoMs(int ms) { plazoMs_ = ms; }

private:
    QString base_;
    int plazoMs_ = 30000;
    QNetworkAccessManager red_;
};

// A business registered through the API, signed in as its administrator.
struct NegocioPrueba {
    qint64 idNegocio = 0;
    qint64 idUsuario = 0;
    QString username;
    QString password;
    QString access;
    QString refresh;
    QJsonObject usuario;
};

// Two orvane-server processes on one new database, with a business signed up through the first.
struct DosProcesos {
    QTemporaryDir dir;
    ServidorHijo uno;
    ServidorHijo dos;
    NegocioPrueba negocio;
    // Empty when both came up and the business exists; the reason otherwise.
    QString iniciar(ServidorPrueba::Motor motor, const QString &sufijo);
};

// The 36-key sign-up body with valid values; `sufijo` keeps user names and NITs unique.
QJsonObject cuerpoRegistro(const QString &sufijo, const QString &modo = QStringLiteral("comercio"));
// Signs up a business and signs its administrator in. Fails the test (QFAIL-style: empty result
// with idNegocio 0) when the server refuses.
NegocioPrueba registrarNegocio(ClienteHttp &http, const QString &sufijo, const QString &modo = QStringLiteral("comercio"));
// Adds, directly in the database, a role with the given matrix and an account holding it;
// returns the account signed in. For tests of rights before the roles screens exist.
NegocioPrueba crearUsuarioConRol(ServidorPrueba &srv, ClienteHttp &http, const NegocioPrueba &negocio,
                                 const QString &username, const QString &rol, const QJsonObject &permisos,
                                 bool debeCambiarPassword = false);
// Creates an account through the API as `quien` (who needs the right to) with the password
// "clave-cuenta-1", and signs it in. Empty (idNegocio 0) when the server refuses.
NegocioPrueba crearCuentaPorApi(ClienteHttp &http, const NegocioPrueba &quien, const QString &username, qint64 idRol);
// A role's permission matrix: {"SECCION", {"ver", ...}} pairs.
QJsonObject matrizPermisos(std::initializer_list<std::pair<const char *, QStringList>> m);
// The text of an answer (its `mensaje`).
inline QString mensajeDe(const RespuestaHttp &r) { return r.json.value(QStringLiteral("mensaje")).toString(); }

// Where tests may write files to look at (screenshots, PDFs): ORVANE_TEST_OUTPUT or a temp dir.
QString carpetaSalidaPruebas();

// Runs a test class (constructed from the engine) on SQLite, then again on PostgreSQL when one is
// available; the exit code counts both runs.
template <typename Prueba>
int ejecutarEnCadaMotor(int argc, char **argv)
{
    int fallos = 0;
    {
        Prueba sqlite(ServidorPrueba::Motor::SQLite);
        fallos += QTest::qExec(&sqlite, argc, argv);
    }
    if (ServidorPrueba::hayPostgres()) {
        Prueba pg(ServidorPrueba::Motor::PostgreSQL);
        fallos += QTest::qExec(&pg, argc, argv);
    } else {
        qInfo("PostgreSQL not available (ORVANE_TEST_PG_URL unset): SQLite only");
    }
    return fallos == 0 ? 0 : 1;
}
