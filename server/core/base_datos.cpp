#include "core/base_datos.h"
#include "core/privado.h"
#include "core/errores.h"
#include "core/json_salida.h"
#include "common/dinero.h"

#include <algorithm>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QUrl>
#include <cmath>
#include <sqlite3.h>
#include <stdexcept>

const FormatoFila &FormatoFila::crudo()
{
    static const FormatoFila f = [] {
        FormatoFila c;
        c.dineroEnPesos = false;
        return c;
    }();
    return f;
}

namespace {
// Column declarations of the embedded migrations: name -> the types it is declared with.
QHash<QString, QSet<QString>> declaracionesColumnas()
{
    static const QRegularExpression columna(
        QStringLiteral("^\\s*(?:ALTER\\s+TABLE\\s+\\w+\\s+ADD\\s+COLUMN\\s+)?([a-z_][a-z0-9_]*)\\s+(\\{\\{[A-Z]+\\}\\}|[A-Z]+(?:\\s+PRECISION)?)"),
        QRegularExpression::MultilineOption);
    QHash<QString, QSet<QString>> tipos;
    QDir dir(QStringLiteral(":/migraciones"));
    for (const QString &nombre : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(nombre));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString texto = QString::fromUtf8(f.readAll());
        for (auto it = columna.globalMatch(texto); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString nombreCol = m.captured(1);
            if (nombreCol == QStringLiteral("id_negocio") || m.captured(2) == QStringLiteral("TABLE") || m.captured(2) == QStringLiteral("INDEX"))
                continue;
            tipos[nombreCol].insert(m.captured(2));
        }
    }
    return tipos;
}
}

const QSet<QString> &BaseDatos::columnasDinero()
{
    static const QSet<QString> nombres = [] {
        QSet<QString> s;
        const auto tipos = declaracionesColumnas();
        for (auto it = tipos.begin(); it != tipos.end(); ++it)
            if (it.value().contains(QStringLiteral("{{DINERO}}")))
                s.insert(it.key());
        return s;
    }();
    return nombres;
}

QStringList BaseDatos::columnasDineroEnConflicto()
{
    QStringList l;
    const auto tipos = declaracionesColumnas();
    for (auto it = tipos.begin(); it != tipos.end(); ++it)
        if (it.value().contains(QStringLiteral("{{DINERO}}")) && it.value().size() > 1)
            l << it.key();
    l.sort();
    return l;
}

namespace {
ParametrosLista aLista(Parametros p)
{
    ParametrosLista l;
    for (const auto &par : p)
        l.append({QString::fromLatin1(par.first), par.second});
    return l;
}
}

BaseDatos::BaseDatos(const QString &url, const QString &nombreConexion, const OpcionesBaseDatos &opciones)
    : filasDirectas_(opciones.filasDirectas), soloLectura_(opciones.soloLectura), nombre_(nombreConexion)
{
    if (url.startsWith(QStringLiteral("sqlite:"))) {
        motor_ = Motor::SQLite;
        const QString ruta = url.mid(7);
        compartible_ = ruta != QStringLiteral(":memory:") && !ruta.isEmpty();
        if (compartible_ && !soloLectura_) {
            // Owner-only from the start; SQLite gives its journal, WAL and shared-memory files the
            // database file's permissions.
            privado::crearCarpeta(QFileInfo(ruta).absolutePath());
            if (QFileInfo::exists(ruta) && privado::legiblePorOtros(ruta))
                qWarning().noquote() << "the database file" << ruta
                                     << "can be read by other users of this machine (it holds password hashes, salaries "
                                        "and bank accounts): make it readable by the server's account only (chmod 600)";
            privado::crearArchivo(ruta);
        }
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre_);
        db_.setDatabaseName(ruta);
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000") + (soloLectura_ ? QStringLiteral(";QSQLITE_OPEN_READONLY") : QString()));
    } else if (url.startsWith(QStringLiteral("postgresql://")) || url.startsWith(QStringLiteral("postgres://"))) {
        motor_ = Motor::PostgreSQL;
        const QUrl u(url);
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nombre_);
        db_.setHostName(u.host().isEmpty() ? QStringLiteral("127.0.0.1") : u.host());
        db_.setPort(u.port(5432));
        db_.setUserName(u.userName());
        db_.setPassword(u.password());
        db_.setDatabaseName(u.path().mid(1));
    } else {
        throw std::runtime_error("database URL must start with sqlite: or postgresql://");
    }
    if (!db_.open())
        throw std::runtime_error(("cannot open database: " + db_.lastError().text()).toStdString());
    QSqlQuery q(db_);
    if (motor_ == Motor::SQLite) {
        // A reading connection finds the file in WAL mode already (the writer set it).
        QStringList pragmas{QStringLiteral("PRAGMA foreign_keys=ON"), QStringLiteral("PRAGMA busy_timeout=5000"),
                            QStringLiteral("PRAGMA cache_size=-%1").arg(qint64(std::max(1, opciones.cacheSqliteMb)) * 1024),
                            QStringLiteral("PRAGMA mmap_size=%1").arg(qint64(std::max(0, opciones.mmapSqliteMb)) * 1024 * 1024)};
        if (!soloLectura_)
            pragmas << QStringLiteral("PRAGMA journal_mode=WAL") << QStringLiteral("PRAGMA synchronous=FULL");
        for (const QString &pragma : std::as_const(pragmas))
            q.exec(pragma);
        const QVariant h = db_.driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            sqlite_ = *static_cast<sqlite3 *const *>(h.constData());
    } else {
        q.exec(QStringLiteral("SET client_min_messages TO WARNING"));
        // Statements are prepared once and run many times (see sentencias_): each run is planned
        // for its own values and the table sizes of that moment, never with a plan fixed while a
        // table was still small.
        q.exec(QStringLiteral("SET plan_cache_mode TO force_custom_plan"));
        if (soloLectura_)
            q.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
    }
}

BaseDatos::~BaseDatos()
{
    for (sqlite3_stmt *st : std::as_const(directas_))
        sqlite3_finalize(st);
    directas_.clear();
    sentencias_.clear();
    fallidas_.clear();
    for (auto &c : controles_)
        c.reset();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(nombre_);
}

QString BaseDatos::adaptar(const QString &sql) const
{
    // Most statements have no marks: nothing to look for. A statement with marks is adapted once
    // per connection (it runs again and again: a sale's stock and register steps have them).
    if (!sql.contains(QLatin1String("{{")))
        return sql;
    if (const auto it = adaptadas_.constFind(sql); it != adaptadas_.cend())
        return *it;
    if (adaptadas_.size() >= kMaxSentencias)
        adaptadas_.clear();
    QString s = sql;
    const bool pg = motor_ == Motor::PostgreSQL;
    s.replace(QStringLiteral("{{PK}}"), pg ? QStringLiteral("BIGSERIAL PRIMARY KEY")
                                           : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"));
    s.replace(QStringLiteral("{{BLOB}}"), pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"));
    // Integer cents (see FormatoFila).
    s.replace(QStringLiteral("{{DINERO}}"), QStringLiteral("BIGINT"));
    // Case-insensitive LIKE: SQLite's LIKE already ignores ASCII case.
    s.replace(QStringLiteral("{{ILIKE}}"), pg ? QStringLiteral("ILIKE") : QStringLiteral("LIKE"));
    // Row lock until the transaction ends; SQLite's writers already hold the whole database.
    s.replace(QStringLiteral("{{FOR_UPDATE}}"), pg ? QStringLiteral(" FOR UPDATE") : QString());
    // The lock an update of non-key columns takes: it leaves alone the key locks that rows referring
    // to this one hold until their transactions end.
    s.replace(QStringLiteral("{{FOR_NO_KEY_UPDATE}}"), pg ? QStringLiteral(" FOR NO KEY UPDATE") : QString());
    adaptadas_.insert(sql, s);
    return s;
}

void BaseDatos::migrar()
{
    const QStringList ambiguas = columnasDineroEnConflicto();
    if (!ambiguas.isEmpty())
        throw std::runtime_error(("columns declared as money and as something else: " + ambiguas.join(QStringLiteral(", "))).toStdString());
    ejecutar(QStringLiteral("CREATE TABLE IF NOT EXISTS esquema_version (version INTEGER PRIMARY KEY, aplicada_en TEXT NOT NULL)"));
    QDir dir(QStringLiteral(":/migraciones"));
    QStringList archivos = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    if (archivos.isEmpty())
        throw std::runtime_error("no schema migrations are embedded in this build");
    // By their number, not as text: "1000_x" comes after "990_x".
    std::stable_sort(archivos.begin(), archivos.end(), [](const QString &a, const QString &b) {
        return a.section(QLatin1Char('_'), 0, 0).toInt() < b.section(QLatin1Char('_'), 0, 0).toInt();
    });
    const QString otroMotor = motor_ == Motor::PostgreSQL ? QStringLiteral(".sqlite.sql") : QStringLiteral(".pg.sql");
    for (const QString &nombre : archivos) {
        const int version = nombre.section(QLatin1Char('_'), 0, 0).toInt();
        if (version <= 0 || nombre.endsWith(otroMotor))
            continue;
        if (valor(QStringLiteral("SELECT COUNT(*) FROM esquema_version WHERE version = :v"), {{":v", version}}).toInt() > 0)
            continue;
        QFile f(dir.filePath(nombre));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error(("cannot read migration " + nombre).toStdString());
        const QString texto = QString::fromUtf8(f.readAll());
        comenzar();
        try {
            // Statements end with ";" at the end of a line; "--" starts a comment line. A trigger
            // body runs from a line ending in BEGIN to a line "END;", a function body between "$$".
            QString actual;
            bool enCuerpo = false;
            for (const QString &linea : texto.split(QLatin1Char('\n'))) {
                const QString t = linea.trimmed();
                if (t.startsWith(QStringLiteral("--")) || t.isEmpty())
                    continue;
                actual += linea + QLatin1Char('\n');
                if (t.endsWith(QStringLiteral("BEGIN")) && actual.trimmed().startsWith(QStringLiteral("CREATE TRIGGER")))
                    enCuerpo = true;
                else if (enCuerpo && t == QStringLiteral("END;"))
                    enCuerpo = false;
                const bool dentroDeFuncion = actual.count(QStringLiteral("$$")) % 2 == 1;
                if (t.endsWith(QLatin1Char(';')) && !enCuerpo && !dentroDeFuncion) {
                    actual.chop(1);
                    while (actual.endsWith(QLatin1Char('\n')) || actual.endsWith(QLatin1Char(';')))
                        actual.chop(1);
                    ejecutar(actual);
                    actual.clear();
                }
            }
            if (!actual.trimmed().isEmpty())
                ejecutar(actual);
            ejecutar(QStringLiteral("INSERT INTO esquema_version (version, aplicada_en) VALUES (:v, :t)"),
                     {{":v", version}, {":t", QDateTime::currentDateTime().toString(Qt::ISODate)}});
            confirmar();
        } catch (...) {
            revertir();
            throw std::runtime_error(("migration failed: " + nombre).toStdString());
        }
    }
}

namespace {
// A unique-constraint violation (duplicate key), by the engine's text or code.
bool esDuplicada(const QSqlError &e)
{
    return BaseDatos::esDuplicado(e.text()) || BaseDatos::esDuplicado(e.nativeErrorCode());
}

// A reference to a row that does not exist: SQLite's foreign-key failure, PostgreSQL's
// foreign_key_violation.
bool esReferenciaAusente(const QSqlError &e)
{
    return e.nativeErrorCode() == QStringLiteral("787") || e.nativeErrorCode() == QStringLiteral("23503")
           || e.text().contains(QStringLiteral("FOREIGN KEY constraint failed"));
}
}

void BaseDatos::fallo(const QSqlQuery &q, const QString &texto, const char *que) const
{
    const QSqlError e = q.lastError();
    if (esDuplicada(e))
        throw ErrorApi(409, QStringLiteral("Ya existe un registro con esos datos"), {{QStringLiteral("duplicado"), true}});
    // SQLITE_READONLY (8) and PostgreSQL's read_only_sql_transaction (25006).
    if (soloLectura_ && (e.nativeErrorCode() == QStringLiteral("8") || e.nativeErrorCode() == QStringLiteral("25006")))
        throw EscrituraEnLectura{};
    qWarning().noquote() << que << e.text() << "|" << texto.simplified().left(300);
    // A reference to a row that does not exist: the request named a record it should not have,
    // which the module did not check (modulos/referencias.h); a refusal of the request, not a
    // fault of the server.
    if (esReferenciaAusente(e))
        throw ErrorApi(422, QStringLiteral("Un dato de la operación hace referencia a un registro que no existe"));
    throw ErrorApi(500, QStringLiteral("Error interno de la base de datos"));
}

namespace {
// A value as it is stored: a null QString means "no text" and goes as empty text; SQL NULL is an
// invalid QVariant.
QVariant comoSeGuarda(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
        return QString(QLatin1String(""));
    return v;
}
}

QSqlQuery BaseDatos::preparar(const QString &sql, const ParametrosLista &p, QString *textoPreparado)
{
    const QString texto = adaptar(sql);
    ++idas_;
    if (pendientes_ > 0) {
        // With what waits to travel (BEGIN, writes sent later): one text, this statement's values
        // written in by the driver; not prepared.
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        if (!enviarJunto(q, p.isEmpty() ? texto : conLiterales(texto, p)))
            fallo(q, texto, "SQL failed:");
        return q;
    }
    if (p.isEmpty()) {
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        // No values to bind (schema statements among them, which PostgreSQL cannot prepare).
        if (!q.exec(texto))
            fallo(q, texto, "SQL failed:");
        return q;
    }
    if (textoPreparado)
        *textoPreparado = texto;
    // A statement prepared before is taken out of the cache: nobody else holds it while it runs.
    QSqlQuery q;
    if (const auto it = sentencias_.find(texto); it != sentencias_.end()) {
        q = std::move(*it);
        sentencias_.erase(it);
    } else {
        q = QSqlQuery(db_);
        q.setForwardOnly(true);
        if (motor_ == Motor::PostgreSQL)
            ++idas_;
        if (!q.prepare(texto))
            fallo(q, texto, "SQL prepare failed:");
    }
    for (const auto &[nombre, v] : p)
        q.bindValue(nombre, comoSeGuarda(v));
    if (!q.exec()) {
        // On PostgreSQL a failed statement aborts the transaction, and the release of a prepared
        // statement sent then fails too (the driver's "Unable to free statement"), leaving it in the
        // session for good: it is kept in fallidas_ and let go of once the transaction has ended.
        if (motor_ == Motor::PostgreSQL && enTransaccion_) {
            QT_WARNING_PUSH
            QT_WARNING_DISABLE_DEPRECATED
            fallidas_.append(QSqlQuery(q));
            QT_WARNING_POP
        }
        fallo(q, texto, "SQL failed:");
    }
    return q;
}

bool BaseDatos::esDuplicado(const QString &e)
{
    return e.contains(QStringLiteral("UNIQUE constraint failed")) || e == QStringLiteral("23505")
           || e.contains(QStringLiteral("duplicate key"));
}

void BaseDatos::guardarSentencia(const QString &texto, QSqlQuery q, bool terminar)
{
    if (texto.isEmpty())
        return;
    // A statement whose rows were read lets go of them (and, on SQLite, of its read snapshot).
    if (terminar)
        q.finish();
    if (sentencias_.size() >= kMaxSentencias)
        sentencias_.clear();
    sentencias_.insert(texto, std::move(q));
}

QSqlQuery BaseDatos::ejecutar(const QString &sql, Parametros p) { return ejecutar(sql, aLista(p)); }

QSqlQuery BaseDatos::ejecutar(const QString &sql, const ParametrosLista &p)
{
    QString texto;
    QSqlQuery q = preparar(sql, p, &texto);
    // Rows go to the caller, who reads them at its pace: that statement is not reused. One that
    // gives no rows is done: the caller gets it (for its rows affected) and the cache keeps the
    // same statement for the next run of that text. Sharing one statement is the point here, so
    // the copy Qt discourages is wanted.
    if (texto.isEmpty() || q.isSelect())
        return q;
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    guardarSentencia(texto, QSqlQuery(q), false);
    QT_WARNING_POP
    return q;
}

std::optional<QJsonObject> BaseDatos::fila(const QString &sql, Parametros p, const FormatoFila &f)
{
    return fila(sql, aLista(p), f);
}

QJsonArray BaseDatos::filas(const QString &sql, Parametros p, const FormatoFila &f)
{
    return filas(sql, aLista(p), f);
}

QVariant BaseDatos::valor(const QString &sql, Parametros p) { return valor(sql, aLista(p)); }

QVariant BaseDatos::valor(const QString &sql, const ParametrosLista &p)
{
    QVariant v;
    if (recorrerDirecta(lecturaConValores(sql, p), [&](sqlite3_stmt *st) {
            v = FilaSql(st).valor(0);
            return false;
        }))
        return v;
    QString texto;
    QSqlQuery q = preparar(sql, p, &texto);
    if (q.next())
        v = q.value(0);
    guardarSentencia(texto, std::move(q));
    return v;
}

qint64 BaseDatos::insertar(const QString &sql, Parametros p) { return insertar(sql, aLista(p)); }

qint64 BaseDatos::insertar(const QString &sql, const ParametrosLista &p)
{
    QString texto;
    QSqlQuery q = preparar(sql, p, &texto);
    if (!q.next())
        throw ErrorApi(500, QStringLiteral("Error interno de la base de datos"));
    const qint64 id = q.value(0).toLongLong();
    guardarSentencia(texto, std::move(q));
    return id;
}

bool BaseDatos::intentarEnPuntoGuardado(const QString &nombre, const std::function<void()> &paso)
{
    ejecutar(QStringLiteral("SAVEPOINT ") + nombre);
    try {
        paso();
        ejecutar(QStringLiteral("RELEASE SAVEPOINT ") + nombre);
        return true;
    } catch (const ErrorApi &) {
        ejecutar(QStringLiteral("ROLLBACK TO SAVEPOINT ") + nombre);
        ejecutar(QStringLiteral("RELEASE SAVEPOINT ") + nombre);
        fallidas_.clear(); // the transaction goes on, no longer aborted
        return false;
    }
}

void BaseDatos::comenzar(bool escritura)
{
    if (enTransaccion_)
        return;
    enTransaccion_ = true;
    comenzada_ = false;
    if (motor_ == Motor::PostgreSQL) {
        // BEGIN goes with the transaction's first statement.
        pendiente_ = QStringLiteral("BEGIN; ");
        pendientes_ = 1;
        return;
    }
    ++idas_;
    if (!control(escritura ? kBeginImmediate : kBegin)) {
        enTransaccion_ = false;
        throw ErrorApi(500, QStringLiteral("Error interno de la base de datos"));
    }
    comenzada_ = true;
}

void BaseDatos::ejecutarDespues(const QString &sql, const ParametrosLista &p)
{
    if (motor_ != Motor::PostgreSQL || !enTransaccion_) {
        ejecutar(sql, p);
        return;
    }
    pendiente_ += conLiterales(adaptar(sql), p) + QStringLiteral("; ");
    ++pendientes_;
}

void BaseDatos::planesGenericos()
{
    if (motor_ != Motor::PostgreSQL || !enTransaccion_)
        return;
    // A plan kept is made with the tables' sizes of its moment, and PostgreSQL makes it again only
    // when their statistics change (autovacuum's ANALYZE, a minute apart at the most): a plan made
    // while a table was still small (reading the few sales there were one by one instead of by
    // their index) would stay while it grows. The kept plans are dropped each time the number of
    // such transactions of this connection doubles from 32 on, and made again with the sizes of then.
    ++planesGenericos_;
    if (planesGenericos_ >= 32 && (planesGenericos_ & (planesGenericos_ - 1)) == 0)
        ejecutarDespues(QStringLiteral("DISCARD PLANS"), {});
    ejecutarDespues(QStringLiteral("SET LOCAL plan_cache_mode TO auto"), {});
}

bool BaseDatos::siguienteResultado(QSqlQuery &q)
{
    return q.nextResult() && !q.lastError().isValid();
}

bool BaseDatos::enviarJunto(QSqlQuery &q, const QString &texto)
{
    const int antes = pendientes_;
    const QString todo = pendiente_ + texto;
    pendiente_.clear();
    pendientes_ = 0;
    comenzada_ = enTransaccion_;
    if (!q.exec(todo))
        return false;
    for (int k = 0; k < antes; ++k)
        if (!siguienteResultado(q))
            return false;
    return true;
}

void BaseDatos::confirmar()
{
    if (!enTransaccion_)
        return;
    enTransaccion_ = false;
    if (motor_ == Motor::PostgreSQL) {
        if (!comenzada_ && pendientes_ <= 1) {
            // Nothing reached the server: nothing to commit.
            pendiente_.clear();
            pendientes_ = 0;
            fallidas_.clear();
            return;
        }
        ++idas_;
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        const bool ok = enviarJunto(q, QStringLiteral("COMMIT"));
        comenzada_ = false;
        if (!ok) {
            db_.rollback();
            fallidas_.clear();
            // A failure the statement itself would have answered, reported by the write sent
            // with the COMMIT: the statement's own refusal.
            if (esDuplicada(q.lastError()) || esReferenciaAusente(q.lastError()))
                fallo(q, QStringLiteral("COMMIT"), "SQL failed:");
            qWarning().noquote() << "SQL failed:" << q.lastError().text() << "| COMMIT";
            throw ErrorApi(500, QStringLiteral("No se pudo guardar el cambio"));
        }
        fallidas_.clear();
        return;
    }
    comenzada_ = false;
    ++idas_;
    if (!control(kCommit)) {
        control(kRollback);
        fallidas_.clear();
        throw ErrorApi(500, QStringLiteral("No se pudo guardar el cambio"));
    }
    fallidas_.clear();
}

QString BaseDatos::conLiterales(const QString &texto, const ParametrosLista &p) const
{
    // The named values in place, each name read whole (":n" is not the start of ":n2").
    QString literal;
    literal.reserve(texto.size() + 64);
    for (qsizetype i = 0; i < texto.size();) {
        const QChar ch = texto.at(i);
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            // Quoted text and names are copied as they are.
            const qsizetype fin = texto.indexOf(ch, i + 1);
            const qsizetype hasta = fin < 0 ? texto.size() : fin + 1;
            literal += QStringView(texto).mid(i, hasta - i);
            i = hasta;
            continue;
        }
        if (ch != QLatin1Char(':') || i + 1 >= texto.size() || !(texto.at(i + 1).isLetterOrNumber() || texto.at(i + 1) == QLatin1Char('_'))
            || (i > 0 && texto.at(i - 1) == QLatin1Char(':'))) {
            literal += ch;
            ++i;
            continue;
        }
        qsizetype fin = i + 1;
        while (fin < texto.size() && (texto.at(fin).isLetterOrNumber() || texto.at(fin) == QLatin1Char('_')))
            ++fin;
        const QStringView nombre = QStringView(texto).mid(i, fin - i);
        const auto it = std::find_if(p.cbegin(), p.cend(), [&](const auto &par) { return par.first == nombre; });
        if (it == p.cend())
            throw std::logic_error(QStringLiteral("SQL: sin valor para %1").arg(nombre).toStdString());
        const QVariant &v = it->second;
        QSqlField campo(QString(), v.isValid() ? v.metaType() : QMetaType(QMetaType::QString));
        campo.setValue(comoSeGuarda(v));
        literal += db_.driver()->formatValue(campo);
        i = fin;
    }
    return literal;
}

void BaseDatos::confirmarCon(const QString &sql, const ParametrosLista &p)
{
    if (!enTransaccion_ || motor_ != Motor::PostgreSQL) {
        try {
            ejecutar(sql, p);
        } catch (...) {
            revertir();
            throw;
        }
        confirmar();
        return;
    }
    enTransaccion_ = false;
    comenzada_ = false;
    ++idas_;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    // Every result is looked at: the COMMIT's too (a deferred check fails there).
    if (!enviarJunto(q, conLiterales(adaptar(sql), p) + QStringLiteral("; COMMIT")) || !siguienteResultado(q)) {
        qWarning().noquote() << "SQL failed:" << q.lastError().text() << "|" << sql.simplified().left(300);
        db_.rollback();
        fallidas_.clear();
        throw ErrorApi(500, QStringLiteral("No se pudo guardar el cambio"));
    }
    fallidas_.clear();
}

void BaseDatos::revertir()
{
    if (!enTransaccion_)
        return;
    enTransaccion_ = false;
    pendiente_.clear();
    pendientes_ = 0;
    const bool enviada = comenzada_;
    comenzada_ = false;
    fallidas_.clear();
    if (!enviada)
        return; // its BEGIN never left: nothing to undo
    ++idas_;
    motor_ == Motor::SQLite ? control(kRollback) : db_.rollback();
}

bool BaseDatos::control(Control c)
{
    static const QString kTexto[kControles] = {QStringLiteral("BEGIN"), QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("COMMIT"),
                                               QStringLiteral("ROLLBACK")};
    if (sqlite3_stmt *st = directa(kTexto[c])) {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE;
    }
    std::optional<QSqlQuery> &q = controles_[c];
    if (!q) {
        q.emplace(db_);
        if (!q->prepare(kTexto[c])) {
            q.reset();
            return false;
        }
    }
    return q->exec();
}
