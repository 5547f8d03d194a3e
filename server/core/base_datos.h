#pragma once
// One database connection. Its parts: the connection, statements and transactions
// (core/base_datos.cpp), rows as JSON (core/base_datos_filas.cpp), and the reads that go to
// SQLite's own interface (core/base_datos_sqlite.cpp).
#include "core/errores.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

// Named values bound to a statement (":nombre" -> value). Values are always bound, never
// pasted into the SQL text.
using Parametros = std::initializer_list<std::pair<const char *, QVariant>>;
using ParametrosLista = QList<std::pair<QString, QVariant>>;

// How a row becomes JSON for the wire. Money columns are known by their type: every column the
// migrations declare as {{DINERO}} holds integer cents, and any result column of that name (or
// alias) goes out in pesos, a JSON number. Flag columns hold 0/1 and go out as booleans; JSON
// columns hold a JSON text and go out as the decoded value.
// Reads without a format (FormatoFila::crudo) keep the stored values: cents stay cents.
struct FormatoFila {
    FormatoFila(QSet<QString> booleanos = {}, QSet<QString> json = {}) : booleanos(std::move(booleanos)), json(std::move(json)) {}
    QSet<QString> booleanos;
    QSet<QString> json;
    bool dineroEnPesos = true;
    static const FormatoFila &crudo();
    bool operator==(const FormatoFila &) const = default;
};

class ConversorFilas;
class FilaSql;
struct sqlite3;
struct sqlite3_stmt;

// How a connection is opened.
struct OpcionesBaseDatos {
    // SQLite's page cache of the connection and how much of the file it reads through memory
    // mapping (the operating system's cache, shared by every connection), in MiB.
    int cacheSqliteMb = 64;
    int mmapSqliteMb = 1024;
    // A reading connection (the server's reading threads): any statement that would write raises
    // EscrituraEnLectura instead of writing.
    bool soloLectura = false;
    // On SQLite, the rows of `filasJson` are read through SQLite's own interface (off: through Qt's
    // driver, as every other read; the answer is the same).
    bool filasDirectas = true;
};

// Raised by a reading connection when a statement would write: the request is undone and runs
// again on the writing connection. Not an ErrorApi nor a standard exception, so no handler's error
// handling stops it.
struct EscrituraEnLectura {};

class BaseDatos {
public:
    enum class Motor { SQLite, PostgreSQL };

    // url: "sqlite:PATH" or "postgresql://user:password@host:port/db". Throws std::runtime_error.
    explicit BaseDatos(const QString &url, const QString &nombreConexion = QStringLiteral("orvane"),
                       const OpcionesBaseDatos &opciones = {});
    ~BaseDatos();
    BaseDatos(const BaseDatos &) = delete;
    BaseDatos &operator=(const BaseDatos &) = delete;

    Motor motor() const { return motor_; }
    QSqlDatabase &conexion() { return db_; }
    bool soloLectura() const { return soloLectura_; }
    // A file of its own that other connections can open too (not SQLite's ":memory:").
    bool compartible() const { return compartible_; }

    // Runs the numbered migrations (":/migraciones/NNN_*.sql") not applied yet. A migration
    // written apart for each engine comes as NNN_name.sqlite.sql and NNN_name.pg.sql; a trigger
    // body (BEGIN ... END;) or a function body between $$ marks is one statement.
    void migrar();

    // Statements. They throw ErrorApi(500) on a database error (logged without the values).
    // `ejecutar` hands back the statement: its rows, or its rows affected read at once.
    QSqlQuery ejecutar(const QString &sql, Parametros p = {});
    QSqlQuery ejecutar(const QString &sql, const ParametrosLista &p);
    // `fila`, `filas` (with a format) and `valor`: on SQLite, a read with values runs on SQLite's
    // own interface, prepared once per connection, without the record of the result Qt's driver
    // builds on every run; what it gives is the same either way (the values as the driver reads
    // them). Anything else, and every statement on PostgreSQL, goes through Qt's driver.
    std::optional<QJsonObject> fila(const QString &sql, Parametros p = {}, const FormatoFila &f = FormatoFila::crudo());
    std::optional<QJsonObject> fila(const QString &sql, const ParametrosLista &p, const FormatoFila &f = FormatoFila::crudo());
    QJsonArray filas(const QString &sql, Parametros p = {}, const FormatoFila &f = FormatoFila::crudo());
    QJsonArray filas(const QString &sql, const ParametrosLista &p, const FormatoFila &f = FormatoFila::crudo());
    // Rows built by `fila` straight from the statement's current row (values by column position),
    // for lists that turn every row into a record of their own.
    QJsonArray filas(const QString &sql, const ParametrosLista &p, const std::function<QJsonObject(const QSqlQuery &)> &fila);
    // The same rows written straight as a JSON array's text, each by `fila` (see FilaSql): for the
    // largest lists, whose rows would otherwise become objects only to be written out. On SQLite a
    // read runs on SQLite's own interface, prepared once per connection, without the record of the
    // result and the QVariant per value of Qt's driver; its text is the same either way. `fila`
    // writes its row and runs no statement.
    QByteArray filasJson(const QString &sql, const ParametrosLista &p, const std::function<void(QByteArray &, const FilaSql &)> &fila);
    // The first row of a read, handed to `leer` (which reads it and runs no statement); false, with
    // nothing handed, when the read gives none. It runs as the rows of filasJson do (on SQLite
    // through SQLite's own interface) and the row reads the same either way: for the single-row
    // reads of the busiest requests, whose answer is written straight from the row.
    bool leerFila(const QString &sql, const ParametrosLista &p, const std::function<void(const FilaSql &)> &leer);
    QVariant valor(const QString &sql, Parametros p = {});
    QVariant valor(const QString &sql, const ParametrosLista &p);
    // A whole number: the first column of the first row of a read whose values are whole numbers
    // (nothing when it gives no row). On SQLite it runs on SQLite's own interface, prepared once
    // per connection, without the record of the result that Qt's driver builds on every run: for
    // a one-value read made on every request that record costs more than the read itself.
    std::optional<qint64> entero(const QString &sql, std::initializer_list<std::pair<const char *, qint64>> p = {});
    // INSERT ... RETURNING <id column>: returns the new id.
    qint64 insertar(const QString &sql, Parametros p = {});
    qint64 insertar(const QString &sql, const ParametrosLista &p);

    // Runs `paso` inside a savepoint of the current transaction. When it raises ErrorApi (a
    // constraint of another table, for example) only its own changes are undone and the answer
    // is false; the surrounding transaction goes on.
    bool intentarEnPuntoGuardado(const QString &nombre, const std::function<void()> &paso);

    // A write transaction takes SQLite's write lock at once (BEGIN IMMEDIATE), so two writers
    // never interleave; a reading one (escritura false) takes it only if it comes to write. On
    // PostgreSQL the BEGIN travels with the transaction's first statement, and a transaction that
    // sent none ends without a round trip.
    void comenzar(bool escritura = true);
    void confirmar();
    // Runs the write `sql` (with its values) as the last of the transaction and commits: on
    // PostgreSQL both go in one round trip (with any write still waiting to travel), its values
    // written into the text as literals by the driver, as its own prepared statements send them;
    // a failure of the COMMIT itself (a check deferred to it) is raised too.
    void confirmarCon(const QString &sql, const ParametrosLista &p);
    void revertir();
    bool enTransaccion() const { return enTransaccion_; }

    // A write whose result nobody reads (no rows, no count): on PostgreSQL inside a transaction it
    // travels with the next statement of the transaction (or its COMMIT), its values written into
    // the text as literals by the driver, as confirmarCon does, and runs on the server in the same
    // order as if it had been sent at once; a failure of it is raised by that next statement.
    // Anywhere else it runs at once. (BEGIN travels the same way: with the first statement.)
    void ejecutarDespues(const QString &sql, const ParametrosLista &p);
    // On PostgreSQL, for the rest of the transaction in course, a statement run again (a prepared
    // one, or one of a PL/pgSQL function or trigger) may keep one plan for every run instead of
    // being planned anew for its values (plan_cache_mode auto instead of the connection's
    // force_custom_plan): for writes whose plans are lookups by key whatever their values (a
    // sale's). It travels with the next statement (SET LOCAL); nothing on SQLite or outside a
    // transaction.
    void planesGenericos();
    // Reads that do not depend on each other, each with its values and format: the rows of each,
    // in order, as `filas` gives them. On PostgreSQL they go in one round trip (values as
    // literals, as above).
    struct Lectura {
        QString sql;
        ParametrosLista p;
        FormatoFila f = FormatoFila::crudo();
    };
    QList<QJsonArray> filasJuntas(const QList<Lectura> &lecturas);

    // Round trips this connection has made to its engine so far, BEGIN and COMMIT included (on
    // SQLite every statement is one; on PostgreSQL so is the prepare of a statement not run before
    // on this connection, and statements sent together are one). What a request costs is the
    // difference over it.
    qint64 idas() const { return idas_; }

    // A unique-constraint violation of the last failed statement (duplicate key).
    static bool esDuplicado(const QString &textoError);

    static QJsonObject aJson(const QSqlQuery &q, const FormatoFila &f);
    // A row read without a format (cents, 0/1, JSON text) as the wire wants it.
    static QJsonObject aSalida(QJsonObject crudo, const FormatoFila &f);
    // The same for one value, decided once per column name (for code that converts many rows of
    // the same columns).
    enum class Salida { igual, dinero, booleano, json };
    static Salida salidaDe(const QString &columna, const FormatoFila &f);
    static QJsonValue aSalida(const QJsonValue &crudo, Salida s);
    // A stored value as read (integers, reals, flags and texts as such; NULL as null).
    static QJsonValue valorJson(const QVariant &v);
    // Writes the JSON text of aSalida(valorJson(v), s) without building the value.
    static void escribirSalida(QByteArray &out, const QVariant &v, Salida s);

    // The names of the money columns ({{DINERO}} in the migrations). The server refuses to start
    // when a name is money in one table and something else in another.
    static const QSet<QString> &columnasDinero();
    // Names declared both ways (empty when the schema is sound).
    static QStringList columnasDineroEnConflicto();

private:
    // Runs a statement; `textoPreparado` receives the text of a prepared one (a statement without
    // values is not prepared, and leaves it empty).
    QSqlQuery preparar(const QString &sql, const ParametrosLista &p, QString *textoPreparado = nullptr);
    // Keeps a prepared statement whose rows were read (or that gives none) for the next run of the
    // same text; `terminar` lets go of its rows first.
    void guardarSentencia(const QString &texto, QSqlQuery q, bool terminar = true);
    QString adaptar(const QString &sql) const;
    // `texto` (adapted) with the values of `p` written in as literals by the driver.
    QString conLiterales(const QString &texto, const ParametrosLista &p) const;
    // PostgreSQL: sends the statements waiting to travel (BEGIN, ejecutarDespues) followed by
    // `texto` (statements already with their values) in one round trip and checks each result up
    // to the first of `texto`, where `q` is left. False when one failed (`q` holds its error).
    bool enviarJunto(QSqlQuery &q, const QString &texto);
    // Moves to the next result of a text of several statements; false when it failed.
    static bool siguienteResultado(QSqlQuery &q);
    // What waits to travel with the next statement, each statement ended by "; ", and how many.
    QString pendiente_;
    int pendientes_ = 0;
    // The transaction's BEGIN has reached the server (before it, ending it sends nothing).
    bool comenzada_ = false;
    // The texts adaptar() made of statements with marks, by their text.
    mutable QHash<QString, QString> adaptadas_;
    // Throws the error of a failed statement: 409 for a duplicate key, EscrituraEnLectura for a
    // write on a reading connection, 500 otherwise (logged without the values).
    [[noreturn]] void fallo(const QSqlQuery &q, const QString &texto, const char *que) const;

    // Prepared statements by text, so each is prepared once per connection (on PostgreSQL a
    // prepare and its release are round trips of their own). A statement in use is never here.
    static constexpr int kMaxSentencias = 256;
    QHash<QString, QSqlQuery> sentencias_;
    // PostgreSQL: statements that failed in the transaction in course, released when it ends (see
    // preparar).
    QList<QSqlQuery> fallidas_;
    // How the rows of each statement become JSON, worked out on its first run (by SQL text).
    const ConversorFilas &conversor(const QString &texto, const QSqlQuery &q, const FormatoFila &f);
    const ConversorFilas &conversor(const QString &texto, const FormatoFila &f, const std::function<QStringList()> &columnas);
    QHash<QString, std::shared_ptr<const ConversorFilas>> conversores_;

    // Statements run on SQLite's own interface (`entero`, and BEGIN, COMMIT and ROLLBACK), prepared
    // once by text; null on another engine or when SQLite refuses the text.
    sqlite3_stmt *directa(const QString &sql);
    // A read on SQLite's own interface with the values of `p` bound as Qt's driver binds them, ready
    // to step; null when it cannot run there (another engine, a statement that writes, a value of a
    // type it does not bind, a name the statement does not have), and the usual path runs. Whoever
    // steps it resets it when done (LecturaDirecta in the source).
    sqlite3_stmt *lecturaDirecta(const QString &sql, const ParametrosLista &p);
    // The same for the reads of `fila`, `filas` and `valor`, only for a statement with values (the
    // ones Qt's driver keeps prepared too).
    sqlite3_stmt *lecturaConValores(const QString &sql, const ParametrosLista &p);
    // Steps a read on SQLite's own interface (null: none), handing each row to `leer` while it asks
    // for the next; how many rows it handed, or nothing when there is no read or it failed (the
    // usual path runs it again). The statement is let go of however it ends.
    std::optional<qsizetype> recorrerDirecta(sqlite3_stmt *st, const std::function<bool(sqlite3_stmt *)> &leer);
    // filasJson on SQLite's own interface; nothing when it cannot run there or fails (the usual
    // path runs it again and reports the error as every statement does).
    std::optional<QByteArray> filasJsonDirectas(const QString &sql, const ParametrosLista &p,
                                                const std::function<void(QByteArray &, const FilaSql &)> &fila);
    sqlite3 *sqlite_ = nullptr;
    bool filasDirectas_ = true;
    QHash<QString, sqlite3_stmt *> directas_;

    // BEGIN, COMMIT and ROLLBACK on SQLite, each prepared once (every request runs two of them):
    // through `directa`, or Qt's driver when there is no handle.
    enum Control { kBegin, kBeginImmediate, kCommit, kRollback, kControles };
    bool control(Control c);
    std::optional<QSqlQuery> controles_[kControles];

    Motor motor_ = Motor::SQLite;
    bool soloLectura_ = false;
    bool compartible_ = true;
    QString nombre_;
    QSqlDatabase db_;
    bool enTransaccion_ = false;
    qint64 idas_ = 0;
    qint64 planesGenericos_ = 0;   // transactions that kept plans (planesGenericos)
};

// One row of a statement as the writers of rows read it: straight from SQLite's own interface (the
// rows of `filasJson` on SQLite) or from Qt's driver. Each reading gives exactly what the driver's
// QVariant of that value gives (integers, reals, texts, NULL; blobs as their UTF-8 text).
class FilaSql {
public:
    explicit FilaSql(const QSqlQuery &q) : q_(&q) {}
    explicit FilaSql(sqlite3_stmt *st) : st_(st) {}
    bool nulo(int i) const;
    // The value as Qt's driver gives it.
    QVariant valor(int i) const;
    // BaseDatos::valorJson(valor(i)).
    QJsonValue json(int i) const;
    // json(i).toInteger(), json(i).toDouble() and !json(i).toString().isEmpty() (a text of at least
    // one character), without the QJsonValue for the usual values.
    qint64 entero(int i) const;
    double real(int i) const;
    bool hayTexto(int i) const;
    // BaseDatos::escribirSalida(out, valor(i), s), without the QVariant for the usual values.
    void escribir(QByteArray &out, int i, BaseDatos::Salida s) const;

private:
    const QSqlQuery *q_ = nullptr;
    sqlite3_stmt *st_ = nullptr;
};

// Runs `paso`; a unique-index violation in it (a concurrent request, maybe of another server
// process, stored the same name first) becomes a 409 with `mensaje`.
template <typename F>
auto siDuplicado(const QString &mensaje, F &&paso) -> decltype(paso())
{
    try {
        return paso();
    } catch (const ErrorApi &e) {
        if (e.status() == 409 && e.extra().value(QStringLiteral("duplicado")).toBool())
            throw ErrorApi(409, mensaje);
        throw;
    }
}
