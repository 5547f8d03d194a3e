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
    // Most statements have no marks: nothing to look for.
    if (!sql.contains(QLatin1String("{{")))
        return sql;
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

void BaseDatos::fallo(const QSqlQuery &q, const QString &texto, const char *que) const
{
    const QSqlError e = q.lastError();
    if (esDuplicado(e.text()) || esDuplicado(e.nativeErrorCode()))
        throw ErrorApi(409, QStringLiteral("Ya existe un registro con esos datos"), {{QStringLiteral("duplicado"), true}});
    // SQLITE_READONLY (8) and PostgreSQL's read_only_sql_transaction (25006).
    if (soloLectura_ && (e.nativeErrorCode() == QStringLiteral("8") || e.nativeErrorCode() == QStringLiteral("25006")))
        throw EscrituraEnLectura{};
    qWarning().noquote() << que << e.text() << "|" << texto.simplified().left(300);
    // A reference to a row that does not exist (SQLite's foreign-key failure, PostgreSQL's
    // foreign_key_violation): the request named a record it should not have, which the module did
    // not check (modulos/referencias.h); a refusal of the request, not a fault of the server.
    if (e.nativeErrorCode() == QStringLiteral("787") || e.nativeErrorCode() == QStringLiteral("23503")
        || e.text().contains(QStringLiteral("FOREIGN KEY constraint failed")))
        throw ErrorApi(422, QStringLiteral("Un dato de la operación hace referencia a un registro que no existe"));
    throw ErrorApi(500, QStringLiteral("Error interno de la base de datos"));
}

QSqlQuery BaseDatos::preparar(const QString &sql, const ParametrosLista &p, QString *textoPreparado)
{
    const QString texto = adaptar(sql);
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
        if (!q.prepare(texto))
            fallo(q, texto, "SQL prepare failed:");
    }
    for (const auto &[nombre, v] : p) {
        // A null QString means "no text": store it as empty text. SQL NULL is an invalid QVariant.
        if (v.typeId() == QMetaType::QString && v.toString().isNull())
            q.bindValue(nombre, QString(QLatin1String("")));
        else
            q.bindValue(nombre, v);
    }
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

BaseDatos::Salida BaseDatos::salidaDe(const QString &nombre, const FormatoFila &f)
{
    if (f.dineroEnPesos && columnasDinero().contains(nombre))
        return Salida::dinero;
    if (f.booleanos.contains(nombre))
        return Salida::booleano;
    if (f.json.contains(nombre))
        return Salida::json;
    return Salida::igual;
}

QJsonValue BaseDatos::aSalida(const QJsonValue &v, Salida s)
{
    if (v.isNull())
        return v;
    switch (s) {
    case Salida::dinero:
        // PostgreSQL sums come as NUMERIC text: cents all the same.
        return Dinero::centavos(v.toVariant().toLongLong()).aJson();
    case Salida::booleano:
        return v.isBool() ? v.toBool() : (v.toVariant().toLongLong() != 0 || v.toString() == QStringLiteral("true"));
    case Salida::json:
        if (v.isString()) {
            const QJsonDocument d = QJsonDocument::fromJson(v.toString().toUtf8());
            return d.isArray() ? QJsonValue(d.array()) : d.isObject() ? QJsonValue(d.object()) : QJsonValue();
        }
        return v;
    case Salida::igual:
        break;
    }
    return v;
}

QJsonValue BaseDatos::valorJson(const QVariant &v)
{
    if (v.isNull())
        return QJsonValue::Null;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::Bool:
        return v.toBool();
    default:
        return v.toString();
    }
}

void BaseDatos::escribirSalida(QByteArray &out, const QVariant &v, Salida s)
{
    if (v.isNull()) {
        out.append("null", 4);
        return;
    }
    switch (s) {
    case Salida::dinero:
        json_salida::real(out, Dinero::centavos(v.toLongLong()).pesos());
        return;
    case Salida::booleano: {
        const bool b = v.typeId() == QMetaType::Bool ? v.toBool() : (v.toLongLong() != 0 || v.toString() == QStringLiteral("true"));
        b ? out.append("true", 4) : out.append("false", 5);
        return;
    }
    case Salida::json:
        json_salida::valor(out, aSalida(valorJson(v), s));
        return;
    case Salida::igual:
        break;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        json_salida::entero(out, v.toLongLong());
        return;
    case QMetaType::Double:
        json_salida::real(out, v.toDouble());
        return;
    case QMetaType::Bool:
        v.toBool() ? out.append("true", 4) : out.append("false", 5);
        return;
    case QMetaType::QString:
        json_salida::texto(out, *static_cast<const QString *>(v.constData()));
        return;
    default:
        json_salida::texto(out, v.toString());
    }
}

namespace {
// A statement of BaseDatos::lecturaDirecta while it runs: however the run ends, it lets go of its
// rows (and its read snapshot) and of its values, which point into the caller's.
struct LecturaDirecta {
    sqlite3_stmt *st; // null: nothing to let go of
    explicit LecturaDirecta(sqlite3_stmt *s) : st(s) {}
    LecturaDirecta(const LecturaDirecta &) = delete;
    LecturaDirecta &operator=(const LecturaDirecta &) = delete;
    ~LecturaDirecta()
    {
        if (!st)
            return;
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};
}

// The rows of one result as JSON objects. What each column becomes is decided once, from the
// result's columns: every row starts as a copy of an object with all the keys (kept in order) and
// only its values are set, instead of inserting each key of each row. A row is read the same way
// from Qt's driver or from SQLite's own interface (FilaSql), so both give the same object.
class ConversorFilas {
public:
    ConversorFilas(const QSqlQuery &q, const FormatoFila &f) : ConversorFilas(nombres(q), f) {}
    ConversorFilas(const QStringList &columnas, const FormatoFila &f) : formato_(f)
    {
        QList<std::pair<QString, int>> nombres;
        nombres.reserve(columnas.size());
        for (int i = 0; i < columnas.size(); ++i)
            nombres.append({columnas.at(i), i});
        // The object's keys are in order: so are the columns. A repeated name keeps its last
        // column, as inserting each one did.
        std::stable_sort(nombres.begin(), nombres.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (qsizetype i = 0; i < nombres.size(); ++i) {
            if (i + 1 < nombres.size() && nombres.at(i + 1).first == nombres.at(i).first)
                continue;
            const QString &nombre = nombres.at(i).first;
            columnas_.append({nombres.at(i).second, &f == &FormatoFila::crudo() ? BaseDatos::Salida::igual : BaseDatos::salidaDe(nombre, f)});
            plantilla_.insert(nombre, QJsonValue::Null);
        }
    }

    // The names of a result's columns as Qt's driver gives them.
    static QStringList nombres(const QSqlQuery &q)
    {
        const QSqlRecord r = q.record();
        QStringList l;
        l.reserve(r.count());
        for (int i = 0; i < r.count(); ++i)
            l.append(r.fieldName(i));
        return l;
    }
    // The same from SQLite's own interface: Qt's SQLite driver takes SQLite's names without their
    // double quotes.
    static QStringList nombres(sqlite3_stmt *st)
    {
        const int n = sqlite3_column_count(st);
        QStringList l;
        l.reserve(n);
        for (int i = 0; i < n; ++i)
            l.append(QString(static_cast<const QChar *>(sqlite3_column_name16(st, i))).remove(QLatin1Char('"')));
        return l;
    }

    const FormatoFila &formato() const { return formato_; }

    QJsonObject fila(const FilaSql &r) const
    {
        QJsonObject o = plantilla_;
        auto it = o.begin();
        for (const Columna &c : columnas_) {
            it.value() = BaseDatos::aSalida(r.json(c.indice), c.salida);
            ++it;
        }
        return o;
    }
    QJsonObject fila(const QSqlQuery &q) const { return fila(FilaSql(q)); }

private:
    struct Columna {
        int indice;
        BaseDatos::Salida salida;
    };
    FormatoFila formato_;
    QList<Columna> columnas_;
    QJsonObject plantilla_;
};

QJsonObject BaseDatos::aJson(const QSqlQuery &q, const FormatoFila &f)
{
    return ConversorFilas(q, f).fila(q);
}

const ConversorFilas &BaseDatos::conversor(const QString &texto, const QSqlQuery &q, const FormatoFila &f)
{
    return conversor(texto, f, [&] { return ConversorFilas::nombres(q); });
}

const ConversorFilas &BaseDatos::conversor(const QString &texto, const FormatoFila &f, const std::function<QStringList()> &columnas)
{
    // Either way a text reads the same columns under the same names, so one entry serves both.
    auto it = conversores_.find(texto);
    if (it == conversores_.end() || !(it.value()->formato() == f)) {
        if (conversores_.size() >= kMaxSentencias)
            conversores_.clear();
        it = conversores_.insert(texto, std::make_shared<const ConversorFilas>(columnas(), f));
    }
    return *it.value();
}

QJsonObject BaseDatos::aSalida(QJsonObject o, const FormatoFila &f)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        const Salida s = salidaDe(it.key(), f);
        if (s != Salida::igual)
            it.value() = aSalida(it.value(), s);
    }
    return o;
}

std::optional<QJsonObject> BaseDatos::fila(const QString &sql, Parametros p, const FormatoFila &f)
{
    return fila(sql, aLista(p), f);
}

std::optional<QJsonObject> BaseDatos::fila(const QString &sql, const ParametrosLista &p, const FormatoFila &f)
{
    std::optional<QJsonObject> o;
    if (recorrerDirecta(lecturaConValores(sql, p), [&](sqlite3_stmt *st) {
            o = conversor(sql, f, [st] { return ConversorFilas::nombres(st); }).fila(FilaSql(st));
            return false;
        }))
        return o;
    QString texto;
    QSqlQuery q = preparar(sql, p, &texto);
    if (q.next())
        o = texto.isEmpty() ? aJson(q, f) : conversor(texto, q, f).fila(q);
    guardarSentencia(texto, std::move(q));
    return o;
}

QJsonArray BaseDatos::filas(const QString &sql, Parametros p, const FormatoFila &f)
{
    return filas(sql, aLista(p), f);
}

QJsonArray BaseDatos::filas(const QString &sql, const ParametrosLista &p, const FormatoFila &f)
{
    {
        QJsonArray directas;
        const ConversorFilas *c = nullptr;
        if (recorrerDirecta(lecturaConValores(sql, p), [&](sqlite3_stmt *st) {
                if (!c)
                    c = &conversor(sql, f, [st] { return ConversorFilas::nombres(st); });
                directas.append(c->fila(FilaSql(st)));
                return true;
            }))
            return directas;
    }
    QString texto;
    QSqlQuery q = preparar(sql, p, &texto);
    QJsonArray a;
    if (texto.isEmpty()) {
        const ConversorFilas c(q, f);
        while (q.next())
            a.append(c.fila(q));
        return a;
    }
    const ConversorFilas &c = conversor(texto, q, f);
    while (q.next())
        a.append(c.fila(q));
    guardarSentencia(texto, std::move(q));
    return a;
}

QJsonArray BaseDatos::filas(const QString &sql, const ParametrosLista &p, const std::function<QJsonObject(const QSqlQuery &)> &fila)
{
    QString texto;
    QSqlQuery q = preparar(sql, p, &texto);
    QJsonArray a;
    while (q.next())
        a.append(fila(q));
    guardarSentencia(texto, std::move(q));
    return a;
}

QByteArray BaseDatos::filasJson(const QString &sql, const ParametrosLista &p, const std::function<void(QByteArray &, const FilaSql &)> &fila)
{
    if (std::optional<QByteArray> directas = filasJsonDirectas(sql, p, fila))
        return *directas;
    QString texto;
    QSqlQuery q = preparar(sql, p, &texto);
    QByteArray out;
    out.reserve(4096);
    out.append('[');
    bool primera = true;
    const FilaSql f(q);
    while (q.next()) {
        if (!primera)
            out.append(',');
        primera = false;
        fila(out, f);
    }
    out.append(']');
    guardarSentencia(texto, std::move(q));
    return out;
}

sqlite3_stmt *BaseDatos::lecturaDirecta(const QString &sql, const ParametrosLista &p)
{
    if (!filasDirectas_)
        return nullptr;
    sqlite3_stmt *st = directa(sql);
    if (!st || !sqlite3_stmt_readonly(st) || sqlite3_bind_parameter_count(st) != p.size())
        return nullptr;
    LecturaDirecta siFalla{st};
    // The values bound as Qt's driver binds them (a null text as empty text, as `preparar` does).
    for (const auto &[nombre, v] : p) {
        // Names are short ASCII (":n"): no allocation for them.
        char nombreC[64];
        if (nombre.size() >= qsizetype(sizeof nombreC))
            return nullptr;
        qsizetype largo = 0;
        for (const QChar ch : nombre)
            nombreC[largo++] = ch.toLatin1();
        nombreC[largo] = '\0';
        const int k = sqlite3_bind_parameter_index(st, nombreC);
        if (k == 0)
            return nullptr;
        int rc = SQLITE_OK;
        if (v.typeId() == QMetaType::QString) {
            const QString *t = static_cast<const QString *>(v.constData());
            const void *datos = t->isNull() ? static_cast<const void *>(u"") : static_cast<const void *>(t->utf16());
            rc = sqlite3_bind_text16(st, k, datos, int(t->size() * sizeof(QChar)), SQLITE_STATIC);
        } else if (v.isNull()) {
            rc = sqlite3_bind_null(st, k);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::Bool:
                rc = sqlite3_bind_int(st, k, v.toInt());
                break;
            case QMetaType::UInt:
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(st, k, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(st, k, v.toDouble());
                break;
            default:
                return nullptr;
            }
        }
        if (rc != SQLITE_OK)
            return nullptr;
    }
    // Bound: the caller's run lets go of it from here on.
    siFalla.st = nullptr;
    return st;
}

sqlite3_stmt *BaseDatos::lecturaConValores(const QString &sql, const ParametrosLista &p)
{
    // A text with values pasted into it would come once and push the others out of the cache.
    return p.isEmpty() ? nullptr : lecturaDirecta(sql, p);
}

std::optional<QByteArray> BaseDatos::filasJsonDirectas(const QString &sql, const ParametrosLista &p,
                                                       const std::function<void(QByteArray &, const FilaSql &)> &fila)
{
    QByteArray out;
    const bool leidas = recorrerDirecta(lecturaDirecta(sql, p), [&](sqlite3_stmt *st) {
        if (out.isEmpty()) {
            out.reserve(16384);
            out.append('[');
        } else {
            out.append(',');
        }
        fila(out, FilaSql(st));
        return true;
    }).has_value();
    if (!leidas)
        return std::nullopt;
    if (out.isEmpty())
        out.append('[');
    out.append(']');
    return out;
}

std::optional<qsizetype> BaseDatos::recorrerDirecta(sqlite3_stmt *st, const std::function<bool(sqlite3_stmt *)> &leer)
{
    if (!st)
        return std::nullopt;
    const LecturaDirecta enCurso{st};
    qsizetype n = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++n;
        if (!leer(st))
            return n;
    }
    if (rc == SQLITE_DONE)
        return n;
    // Busy or failed: the usual path runs it again and reports it as every statement does.
    return std::nullopt;
}

bool BaseDatos::leerFila(const QString &sql, const ParametrosLista &p, const std::function<void(const FilaSql &)> &leer)
{
    if (const std::optional<qsizetype> hay = recorrerDirecta(lecturaDirecta(sql, p), [&](sqlite3_stmt *st) {
            leer(FilaSql(st));
            return false;
        }))
        return *hay > 0;
    QString texto;
    QSqlQuery q = preparar(sql, p, &texto);
    const bool hay = q.next();
    if (hay)
        leer(FilaSql(q));
    guardarSentencia(texto, std::move(q));
    return hay;
}

bool FilaSql::nulo(int i) const
{
    return st_ ? sqlite3_column_type(st_, i) == SQLITE_NULL : q_->value(i).isNull();
}

QVariant FilaSql::valor(int i) const
{
    if (!st_)
        return q_->value(i);
    // What Qt's SQLite driver makes of each kind of value.
    switch (sqlite3_column_type(st_, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st_, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st_, i));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const char *b = static_cast<const char *>(sqlite3_column_blob(st_, i));
        return QByteArray(b, sqlite3_column_bytes(st_, i));
    }
    default: {
        const QChar *t = static_cast<const QChar *>(sqlite3_column_text16(st_, i));
        return QString(t, sqlite3_column_bytes16(st_, i) / qsizetype(sizeof(QChar)));
    }
    }
}

QJsonValue FilaSql::json(int i) const
{
    if (st_) {
        switch (sqlite3_column_type(st_, i)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(st_, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(st_, i);
        case SQLITE_NULL:
            return QJsonValue::Null;
        default:
            break;
        }
    }
    return BaseDatos::valorJson(valor(i));
}

qint64 FilaSql::entero(int i) const
{
    if (st_) {
        switch (sqlite3_column_type(st_, i)) {
        case SQLITE_INTEGER:
            return sqlite3_column_int64(st_, i);
        case SQLITE_NULL:
            return 0;
        default:
            break;
        }
    }
    return json(i).toInteger();
}

double FilaSql::real(int i) const
{
    if (st_) {
        switch (sqlite3_column_type(st_, i)) {
        case SQLITE_INTEGER:
            return double(sqlite3_column_int64(st_, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(st_, i);
        case SQLITE_NULL:
            return 0;
        default:
            break;
        }
    }
    return json(i).toDouble();
}

bool FilaSql::hayTexto(int i) const
{
    if (st_) {
        switch (sqlite3_column_type(st_, i)) {
        case SQLITE_TEXT:
            sqlite3_column_text(st_, i);
            return sqlite3_column_bytes(st_, i) > 0;
        case SQLITE_BLOB:
            sqlite3_column_blob(st_, i);
            return sqlite3_column_bytes(st_, i) > 0;
        default:
            return false;
        }
    }
    return !json(i).toString().isEmpty();
}

void FilaSql::escribir(QByteArray &out, int i, BaseDatos::Salida s) const
{
    if (!st_) {
        BaseDatos::escribirSalida(out, q_->value(i), s);
        return;
    }
    using Salida = BaseDatos::Salida;
    switch (sqlite3_column_type(st_, i)) {
    case SQLITE_NULL:
        out.append("null", 4);
        return;
    case SQLITE_INTEGER: {
        const qint64 n = sqlite3_column_int64(st_, i);
        if (s == Salida::dinero)
            json_salida::real(out, Dinero::centavos(n).pesos());
        else if (s == Salida::booleano)
            n != 0 ? out.append("true", 4) : out.append("false", 5);
        else if (s == Salida::igual)
            json_salida::entero(out, n);
        else
            break;
        return;
    }
    case SQLITE_FLOAT:
        if (s != Salida::igual)
            break;
        json_salida::real(out, sqlite3_column_double(st_, i));
        return;
    case SQLITE_TEXT: {
        if (s != Salida::igual)
            break;
        const char *t = reinterpret_cast<const char *>(sqlite3_column_text(st_, i));
        if (json_salida::textoUtf8(out, t, sqlite3_column_bytes(st_, i)))
            return;
        break; // not valid UTF-8: as the driver reads it
    }
    default:
        break;
    }
    BaseDatos::escribirSalida(out, valor(i), s);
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

sqlite3_stmt *BaseDatos::directa(const QString &sql)
{
    if (!sqlite_)
        return nullptr;
    if (sqlite3_stmt *st = directas_.value(sql))
        return st;
    // Lists bring texts of their own (a page of ids, an order): the cache is bounded as the other.
    // No statement of it is running here: each is reset as soon as its run ends.
    if (directas_.size() >= kMaxSentencias) {
        for (sqlite3_stmt *viejo : std::as_const(directas_))
            sqlite3_finalize(viejo);
        directas_.clear();
    }
    const QByteArray texto = adaptar(sql).toUtf8();
    sqlite3_stmt *st = nullptr;
    const char *resto = nullptr;
    // One statement per text, as Qt's driver takes them (it refuses a text with more).
    if (sqlite3_prepare_v3(sqlite_, texto.constData(), int(texto.size()), SQLITE_PREPARE_PERSISTENT, &st, &resto) != SQLITE_OK || !st
        || !QByteArrayView(resto, texto.constData() + texto.size() - resto).trimmed().isEmpty()) {
        sqlite3_finalize(st);
        return nullptr;
    }
    directas_.insert(sql, st);
    return st;
}

std::optional<qint64> BaseDatos::entero(const QString &sql, std::initializer_list<std::pair<const char *, qint64>> p)
{
    const auto porQt = [&]() -> std::optional<qint64> {
        ParametrosLista l;
        for (const auto &[nombre, v] : p)
            l.append({QString::fromLatin1(nombre), v});
        const QVariant v = valor(sql, l);
        return v.isValid() && !v.isNull() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
    };
    sqlite3_stmt *st = directa(sql);
    if (!st)
        return porQt();
    for (const auto &[nombre, v] : p)
        sqlite3_bind_int64(st, sqlite3_bind_parameter_index(st, nombre), v);
    const int rc = sqlite3_step(st);
    std::optional<qint64> r;
    if (rc == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
        r = sqlite3_column_int64(st, 0);
    // Reset at once: a statement left running would hold its read snapshot.
    sqlite3_reset(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return porQt(); // busy or failed: the usual path reports it as every statement does
    return r;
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
    const bool ok = motor_ == Motor::SQLite ? control(escritura ? kBeginImmediate : kBegin) : db_.transaction();
    if (!ok)
        throw ErrorApi(500, QStringLiteral("Error interno de la base de datos"));
    enTransaccion_ = true;
}

void BaseDatos::confirmar()
{
    if (!enTransaccion_)
        return;
    enTransaccion_ = false;
    if (!(motor_ == Motor::SQLite ? control(kCommit) : db_.commit())) {
        motor_ == Motor::SQLite ? control(kRollback) : db_.rollback();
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
    motor_ == Motor::SQLite ? control(kRollback) : db_.rollback();
    fallidas_.clear();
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
