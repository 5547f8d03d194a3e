#include "core/base_datos.h"

#include <sqlite3.h>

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
    ++idas_;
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
    ++idas_;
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
