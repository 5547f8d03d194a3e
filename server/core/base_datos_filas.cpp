#include "core/base_datos.h"
#include "core/json_salida.h"
#include "common/dinero.h"

#include <algorithm>
#include <QSqlRecord>
#include <cmath>
#include <sqlite3.h>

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

QList<QJsonArray> BaseDatos::filasJuntas(const QList<Lectura> &lecturas)
{
    QList<QJsonArray> out;
    if (motor_ != Motor::PostgreSQL || lecturas.size() < 2) {
        for (const Lectura &l : lecturas)
            out.append(filas(l.sql, l.p, l.f));
        return out;
    }
    QStringList textos;
    for (const Lectura &l : lecturas)
        textos << conLiterales(adaptar(l.sql), l.p);
    ++idas_;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!enviarJunto(q, textos.join(QStringLiteral("; "))))
        fallo(q, lecturas.first().sql, "SQL failed:");
    for (qsizetype k = 0; k < lecturas.size(); ++k) {
        if (k > 0 && !siguienteResultado(q))
            fallo(q, lecturas.at(k).sql, "SQL failed:");
        const ConversorFilas c(q, lecturas.at(k).f);
        QJsonArray a;
        while (q.next())
            a.append(c.fila(q));
        out.append(a);
    }
    return out;
}
