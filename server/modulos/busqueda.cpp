/*
 * Maintains and queries a word index of records (table busqueda_terminos, keyed by business,
 * entity and record) for prefix search. Indexing normalizes a record's texts into unique
 * accent-free lowercase terms and writes them sorted in one INSERT. Searching normalizes the typed
 * text the same way into words, each matched as a prefix through a range on the term column. The
 * words are ordered rarest first, using row counts, or for "producto" the busqueda_cuentas totals.
 * The SQL builders append named parameters to the caller's ParametrosLista, so fragments joined
 * into one statement need different prefixes.
 */
#include "modulos/busqueda.h"
#include "core/listas.h"

#include <QHash>
#include <QRegularExpression>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <optional>

namespace busqueda {

// Returns only ASCII letters and digits separated by single spaces: NFKD splits accented letters
// so their marks can be dropped, then every other run of characters becomes one space, e.g.
// "Café-Ñandú!" gives "cafe nandu".
QString normalizar(const QString &texto)
{
    const QString d = texto.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(d.size());
    // Starts true so leading separators add no space; afterwards it tracks whether the last
    // appended character was a space.
    bool espacio = true;
    for (const QChar ch : d) {
        if (ch.category() == QChar::Mark_NonSpacing)
            continue; // the accent of a decomposed letter
        const QChar c = ch.toLower();
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            out.append(c);
            espacio = false;
        } else if (!espacio) {
            out.append(QLatin1Char(' '));
            espacio = true;
        }
    }
    // A trailing separator leaves one space, since the leading one was suppressed; an input
    // without letters or digits returns empty.
    if (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

// Turns texts into unique terms in first-seen order; a digits-only word with leading zeros adds
// its zero-free form after it, e.g. "007" gives "007" then "7", and "000" gives "000" then "0".
QStringList terminos(const QStringList &textos)
{
    QStringList out;
    QSet<QString> vistos;
    for (const QString &t : textos) {
        for (QString w : normalizar(t).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            // Terms are stored at most kLargoTermino long, the same cut palabras applies to search
            // words.
            w.truncate(kLargoTermino);
            QStringList formas{w};
            // "00012" is also found as "12".
            if (w.size() > 1 && w.startsWith(QLatin1Char('0'))) {
                bool digitos = true;
                for (const QChar ch : std::as_const(w))
                    digitos = digitos && ch.isDigit();
                QString sinCeros = w;
                while (sinCeros.size() > 1 && sinCeros.startsWith(QLatin1Char('0')))
                    sinCeros.remove(0, 1);
                if (digitos)
                    formas << sinCeros;
            }
            // vistos dedupes across all texts, so a term repeated in several fields is written
            // once.
            for (const QString &f : std::as_const(formas)) {
                if (!vistos.contains(f)) {
                    vistos.insert(f);
                    out.append(f);
                }
            }
        }
    }
    return out;
}

// Removes every term of the record for that entity, whatever its business.
void borrar(BaseDatos &db, const QString &entidad, qint64 idRegistro)
{
    db.ejecutar(QStringLiteral("DELETE FROM busqueda_terminos WHERE entidad = :e AND id_registro = :i"),
                {{":e", entidad}, {":i", idRegistro}});
}

// Replaces a record's terms; for a record with no rows yet, indexarNuevo alone does the same
// without the DELETE.
void indexar(BaseDatos &db, qint64 idNegocio, const QString &entidad, qint64 idRegistro, const QStringList &textos)
{
    borrar(db, entidad, idRegistro);
    indexarNuevo(db, idNegocio, entidad, idRegistro, textos);
}

QStringList terminosDeRegistro(const QStringList &textos)
{
    QStringList palabras = terminos(textos);
    // Keeps the first 64 terms in appearance order, so words late in long texts are not
    // searchable.
    if (palabras.size() > 64)
        palabras = palabras.mid(0, 64);
    // In order: the counts' triggers (busqueda_cuentas) then take their rows in one order in every
    // writer, which keeps two writers on PostgreSQL from waiting on each other.
    palabras.sort();
    return palabras;
}

// Inserts the record's terms in a single multi-row statement, with parameters :t0, :t1 and so on;
// it does not remove earlier rows.
void indexarNuevo(BaseDatos &db, qint64 idNegocio, const QString &entidad, qint64 idRegistro, const QStringList &textos)
{
    const QStringList palabras = terminosDeRegistro(textos);
    // No words means no rows, and an empty VALUES list would not be valid SQL.
    if (palabras.isEmpty())
        return;
    // One statement per record.
    QStringList valores;
    // The business, entity and record are bound once and shared by every row's tuple.
    ParametrosLista p{{QStringLiteral(":n"), idNegocio}, {QStringLiteral(":e"), entidad}, {QStringLiteral(":i"), idRegistro}};
    for (int k = 0; k < palabras.size(); ++k) {
        const QString nombre = QStringLiteral(":t%1").arg(k);
        valores << QStringLiteral("(:n, :e, %1, :i)").arg(nombre);
        p.append({nombre, palabras.at(k)});
    }
    db.ejecutar(QStringLiteral("INSERT INTO busqueda_terminos (id_negocio, entidad, termino, id_registro) VALUES ")
                    + valores.join(QStringLiteral(", ")),
                p);
}

// Gives the smallest string that no term starting with prefijo reaches, within the 0-9 then a-z
// alphabet of normalized terms: "ab" gives "ac", "a9" gives "aa", "az" gives "b", and "zz" or an
// empty prefix gives empty, meaning no upper bound.
QString limiteSuperior(const QString &prefijo)
{
    QString t = prefijo;
    while (!t.isEmpty()) {
        const char16_t u = t.back().unicode();
        // After '9' the next term character is 'a'.
        if (u == u'9') {
            t.back() = QLatin1Char('a');
            return t;
        }
        // A 'z' cannot grow, so it is dropped and the carry moves to the previous character.
        if (u == u'z') {
            t.chop(1);
            continue;
        }
        t.back() = QChar(char16_t(u + 1));
        return t;
    }
    return {};
}

// Splits a search into words as normalizar does, drops any word that starts another one, drops
// duplicates, and keeps at most kMaxPalabrasBusqueda, e.g. "arr arroz arroz" gives only "arroz".
QStringList palabras(const QString &texto)
{
    const QStringList todas = normalizar(texto).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList utiles;
    for (QString w : todas) {
        w.truncate(kLargoTermino);
        // A shorter word that starts another adds nothing ("arr arroz" is "arroz").
        bool cubierta = false;
        for (const QString &o : todas)
            if (o != w && o.startsWith(w))
                cubierta = true;
        if (!cubierta && !utiles.contains(w))
            utiles.append(w);
    }
    // The cap applies after removing covered words, so it keeps the first surviving words.
    if (utiles.size() > kMaxPalabrasBusqueda)
        utiles = utiles.mid(0, kMaxPalabrasBusqueda);
    return utiles;
}

namespace {
// "termino >= :d AND termino < :h" for one word, with its parameters.
QString rango(const QString &columna, const QString &palabra, const QString &desde, const QString &hasta, ParametrosLista &p)
{
    // Only the lower bound is certain; the upper bound is added just when limiteSuperior finds
    // one, so "zz" matches every term from "zz" on.
    QString sql = QStringLiteral("%1 >= %2").arg(columna, desde);
    p.append({desde, palabra});
    const QString lim = limiteSuperior(palabra);
    if (!lim.isEmpty()) {
        sql += QStringLiteral(" AND %1 < %2").arg(columna, hasta);
        p.append({hasta, lim});
    }
    return sql;
}
}

namespace {
// The conditions on the words' rows c of the records that have every word, the first one leading.
QString condicionesConPalabras(qint64 idNegocio, const QString &entidad, const QStringList &utiles, ParametrosLista &p,
                               const QString &prefijo)
{
    // Empty words give an empty string, which callers read as no text condition.
    if (utiles.isEmpty())
        return {};
    // Business and entity go on the leading row c alone; the EXISTS rows are tied to it by record
    // and entity, which fixes the business too.
    p.append({prefijo + QStringLiteral("n"), idNegocio});
    p.append({prefijo + QStringLiteral("e"), entidad});
    // The first word, the rarest when called through condicionesIds, drives the scan, and each
    // later word only checks for existence.
    QString sql = QStringLiteral("c.id_negocio = %1n AND c.entidad = %1e AND %2")
                      .arg(prefijo, rango(QStringLiteral("c.termino"), utiles.first(), prefijo + QStringLiteral("d0"),
                                          prefijo + QStringLiteral("h0"), p));
    // Parameter names follow the word's position, e.g. prefix ":b" gives :bd0, :bh0, :bd1, :bh1.
    for (int k = 1; k < utiles.size(); ++k)
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM busqueda_terminos b WHERE b.entidad = %1e AND b.id_registro = c.id_registro AND %2)")
                   .arg(prefijo, rango(QStringLiteral("b.termino"), utiles.at(k), QStringLiteral("%1d%2").arg(prefijo).arg(k),
                                       QStringLiteral("%1h%2").arg(prefijo).arg(k), p));
    return sql;
}
}

namespace {
// The words of a search, the rarest first (each word's rows counted up to kTopeEstimacion); `guia`,
// when given, receives the first one's count, or -1 for a search of one word, which counts nothing.
QStringList porRareza(BaseDatos &db, qint64 idNegocio, const QString &entidad, QStringList utiles, qint64 *guia)
{
    // Stays -1 when one word or none is given, since nothing is counted then.
    if (guia)
        *guia = -1;
    // A single word needs no order, which spares a counting query.
    if (utiles.size() > 1) {
        QHash<QString, qint64> coincidencias;
        for (const QString &w : std::as_const(utiles)) {
            ParametrosLista pw{{QStringLiteral(":n"), idNegocio}, {QStringLiteral(":e"), entidad}};
            const QString cond = rango(QStringLiteral("termino"), w, QStringLiteral(":d"), QStringLiteral(":h"), pw);
            // Each count stops at kTopeEstimacion, so words above the cap tie and keep their typed
            // order.
            coincidencias.insert(w, listas::contarHasta(db, QStringLiteral("SELECT 1 FROM busqueda_terminos WHERE id_negocio = :n "
                                                                           "AND entidad = :e AND %1").arg(cond),
                                                        pw, kTopeEstimacion));
        }
        // stable_sort keeps the typed order among equal counts, e.g. counts 30, 5, 5 for "a b c"
        // give "b c a".
        std::stable_sort(utiles.begin(), utiles.end(), [&](const QString &a, const QString &b) {
            return coincidencias.value(a) < coincidencias.value(b);
        });
        if (guia)
            *guia = coincidencias.value(utiles.first());
    }
    return utiles;
}

// The distinct terms that start with `palabra`, in order, one seek each; nothing when there are more
// than `maximo`.
std::optional<QStringList> terminosDe(BaseDatos &db, qint64 idNegocio, const QString &entidad, const QString &palabra, int maximo)
{
    // Parameter ":d" must stay third in p, because the loop overwrites p[2] with the last term
    // found.
    ParametrosLista p{{QStringLiteral(":n"), idNegocio}, {QStringLiteral(":e"), entidad}, {QStringLiteral(":d"), palabra}};
    QString tope;
    if (const QString hasta = limiteSuperior(palabra); !hasta.isEmpty()) {
        tope = QStringLiteral(" AND termino < :h");
        p.append({QStringLiteral(":h"), hasta});
    }
    QStringList out;
    // The first seek takes the word itself if stored (>=); each later one takes the next larger
    // term (>), so each distinct term costs one indexed query plus a final empty one.
    for (QString desde = QStringLiteral(">=");; desde = QStringLiteral(">")) {
        const QVariant t = db.valor(QStringLiteral("SELECT termino FROM busqueda_terminos WHERE id_negocio = :n AND entidad = :e "
                                                   "AND termino %1 :d%2 ORDER BY termino LIMIT 1").arg(desde, tope),
                                    p);
        if (!t.isValid() || t.isNull())
            break;
        // Up to maximo terms are kept; finding one more returns nullopt, not a partial list.
        if (out.size() == maximo)
            return std::nullopt;
        out.append(t.toString());
        p[2].second = out.last();
    }
    return out;
}
}

// Orders the search words rarest first before building the conditions; guia receives the leading
// word's capped count, or -1.
QString condicionesIds(BaseDatos &db, qint64 idNegocio, const QString &entidad, const QString &texto, ParametrosLista &p,
                       const QString &prefijo, qint64 *guia)
{
    return condicionesConPalabras(idNegocio, entidad, porRareza(db, idNegocio, entidad, palabras(texto), guia), p, prefijo);
}

// Only products keep precomputed per-term totals in busqueda_cuentas.
bool conCuentas(const QString &entidad) { return entidad == QStringLiteral("producto"); }

// Expands each search word into the exact terms it prefixes, r.terminos holding one list per word,
// and for products adds each term's totals in r.cuentas at the same positions.
Resuelta resolver(BaseDatos &db, qint64 idNegocio, const QString &entidad, const QString &texto)
{
    QStringList utiles = palabras(texto);
    QHash<QString, QStringList> deCada;
    QStringList todos;
    bool lider = false;   // whether the plans need the rarest word first
    for (const QString &w : std::as_const(utiles)) {
        // Each word's terms are listed one seek at a time, capped at kMaxTerminosPorPalabra.
        const std::optional<QStringList> t = terminosDe(db, idNegocio, entidad, w, kMaxTerminosPorPalabra);
        // A word with too many terms gives a default Resuelta, which callers can treat as not
        // enumerated.
        if (!t)
            return {};
        deCada.insert(w, *t);
        todos += *t;
        // Reordering is only worth doing when some word expands to more than one term.
        lider = lider || t->size() > 1;
    }
    const bool contada = conCuentas(entidad);
    QHash<QString, CuentaTermino> cuentas;
    // One query fetches totals for all terms of all words; a term that has no row later reads as a
    // default CuentaTermino.
    if (contada && !todos.isEmpty()) {
        ParametrosLista p{{QStringLiteral(":n"), idNegocio}, {QStringLiteral(":e"), entidad}};
        const QString cual = enTerminos(QStringLiteral("termino"), todos, QStringLiteral(":ct"), p);
        for (const QJsonValue &v : db.filas(QStringLiteral("SELECT termino, registros, activos, bajo_stock, con_pares FROM busqueda_cuentas "
                                                           "WHERE id_negocio = :n AND entidad = :e AND ") + cual, p)) {
            const QJsonObject f = v.toObject();
            const auto n = [&](const char *k) { return f.value(QLatin1String(k)).toVariant().toLongLong(); };
            // con_pares is read as an integer and is true only for 1.
            cuentas.insert(f.value(QStringLiteral("termino")).toString(), {n("registros"), n("activos"), n("bajo_stock"), n("con_pares") == 1});
        }
    }
    // Words of one term each are merged, which needs no leader; a word of none matches nothing.
    if (lider && std::none_of(deCada.cbegin(), deCada.cend(), [](const QStringList &t) { return t.isEmpty(); })) {
        if (contada) {
            // A word's rows are its terms' counts added up, as the range would count them.
            const auto filas = [&](const QString &w) {
                qint64 n = 0;
                for (const QString &t : deCada.value(w))
                    n += cuentas.value(t).registros;
                return n;
            };
            std::stable_sort(utiles.begin(), utiles.end(), [&](const QString &a, const QString &b) { return filas(a) < filas(b); });
        } else {
            // Entities without totals count range rows with extra queries, as condicionesIds does.
            utiles = porRareza(db, idNegocio, entidad, utiles, nullptr);
        }
    }
    Resuelta r;
    for (const QString &w : std::as_const(utiles)) {
        r.terminos.append(deCada.value(w));
        if (contada) {
            QList<CuentaTermino> c;
            for (const QString &t : r.terminos.last())
                c.append(cuentas.value(t));
            r.cuentas.append(c);
        }
    }
    // True when at least one word remained, even if some word matched no term.
    r.enumerada = !utiles.isEmpty();
    return r;
}

// Counts busqueda_pares rows, up to tope, whose two terms are both in the list; condicion, if
// given, is tested on the busqueda_terminos row of the pair's first term.
qint64 pares(BaseDatos &db, qint64 idNegocio, const QString &entidad, const QStringList &terminos, qint64 tope, const QString &condicion)
{
    // A pair needs two distinct terms, so fewer than two counts as zero without querying.
    if (terminos.size() < 2)
        return 0;
    ParametrosLista p{{QStringLiteral(":n"), idNegocio}, {QStringLiteral(":e"), entidad}};
    const QString a = enTerminos(QStringLiteral("x.termino_a"), terminos, QStringLiteral(":pa"), p);
    const QString b = enTerminos(QStringLiteral("x.termino_b"), terminos, QStringLiteral(":pb"), p);
    // Both columns test the same list under different placeholder prefixes, :pa and :pb, so names
    // don't clash.
    QString sql = QStringLiteral("SELECT 1 FROM busqueda_pares x WHERE x.id_negocio = :n AND x.entidad = :e AND %1 AND %2").arg(a, b);
    if (!condicion.isEmpty())
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM busqueda_terminos t WHERE t.entidad = x.entidad AND t.id_registro = x.id_registro "
                              "AND t.termino = x.termino_a AND %1)").arg(condicion);
    return listas::contarHasta(db, sql, p, tope);
}

// Order-independent key for a term pair: ("sal", "arroz") and ("arroz", "sal") both give "arroz
// sal"; terms hold no spaces, so the key splits back unambiguously.
QString paresClave(const QString &a, const QString &b)
{
    return a < b ? a + QLatin1Char(' ') + b : b + QLatin1Char(' ') + a;
}

// Reads busqueda_pares_cuentas totals for pairs taking one term from a and one from b, keyed by
// paresClave and always marked with con_pares set.
QHash<QString, CuentaTermino> cuentasDePares(BaseDatos &db, qint64 idNegocio, const QString &entidad, const QStringList &a,
                                             const QStringList &b)
{
    QHash<QString, CuentaTermino> out;
    // Without one side there is no cross pair, so no query is run.
    if (a.isEmpty() || b.isEmpty())
        return out;
    // Either term may come first in a row: the engine's text order put them there.
    const QStringList todos = a + b;
    ParametrosLista p{{QStringLiteral(":n"), idNegocio}, {QStringLiteral(":e"), entidad}};
    const QString ca = enTerminos(QStringLiteral("termino_a"), todos, QStringLiteral(":qa"), p);
    const QString cb = enTerminos(QStringLiteral("termino_b"), todos, QStringLiteral(":qb"), p);
    const QSet<QString> deA(a.cbegin(), a.cend()), deB(b.cbegin(), b.cend());
    for (const QJsonValue &v : db.filas(QStringLiteral("SELECT termino_a, termino_b, registros, activos, bajo_stock FROM busqueda_pares_cuentas "
                                                       "WHERE id_negocio = :n AND entidad = :e AND %1 AND %2").arg(ca, cb), p)) {
        const QJsonObject f = v.toObject();
        const QString x = f.value(QStringLiteral("termino_a")).toString(), y = f.value(QStringLiteral("termino_b")).toString();
        // The IN filters also admit pairs whose terms both come from a or both from b; only a-b
        // crossings are kept.
        if (!((deA.contains(x) && deB.contains(y)) || (deA.contains(y) && deB.contains(x))))
            continue;
        const auto n = [&](const char *k) { return f.value(QLatin1String(k)).toVariant().toLongLong(); };
        out.insert(paresClave(x, y), {n("registros"), n("activos"), n("bajo_stock"), true});
    }
    return out;
}

// Builds "columna = :x0" for one term or "columna IN (:x0, :x1, ...)" for several, binding each
// term; every caller here passes a non-empty list, since an empty one would give "IN ()".
QString enTerminos(const QString &columna, const QStringList &terminos, const QString &prefijo, ParametrosLista &p)
{
    QStringList marcas;
    for (int k = 0; k < terminos.size(); ++k) {
        marcas << QStringLiteral("%1%2").arg(prefijo).arg(k);
        p.append({marcas.last(), terminos.at(k)});
    }
    if (marcas.size() == 1)
        return QStringLiteral("%1 = %2").arg(columna, marcas.first());
    return QStringLiteral("%1 IN (%2)").arg(columna, marcas.join(QStringLiteral(", ")));
}

QString subconsultaIds(BaseDatos &db, qint64 idNegocio, const QString &entidad, const QString &texto, ParametrosLista &p,
                       const QString &prefijo)
{
    const QString condiciones = condicionesIds(db, idNegocio, entidad, texto, p, prefijo);
    // DISTINCT because the leading word can match several terms of one record, giving one row per
    // term.
    return condiciones.isEmpty() ? QString() : QStringLiteral("SELECT DISTINCT c.id_registro FROM busqueda_terminos c WHERE ") + condiciones;
}

// Builds one correlated EXISTS per word against the outer query's columnaId, without business
// filter or rarity order, so it needs no database access.
QString condicionPalabras(const QString &entidad, const QString &columnaId, const QString &texto, ParametrosLista &p,
                          const QString &prefijo)
{
    const QStringList utiles = palabras(texto);
    if (utiles.isEmpty())
        return {};
    // The entity is bound once and reused by every EXISTS, while each word gets its own range
    // parameters.
    p.append({prefijo + QStringLiteral("e"), entidad});
    QStringList partes;
    for (int k = 0; k < utiles.size(); ++k)
        partes << QStringLiteral("EXISTS (SELECT 1 FROM busqueda_terminos bt WHERE bt.entidad = %1e AND bt.id_registro = %2 AND %3)")
                      .arg(prefijo, columnaId,
                           rango(QStringLiteral("bt.termino"), utiles.at(k), QStringLiteral("%1d%2").arg(prefijo).arg(k),
                                 QStringLiteral("%1h%2").arg(prefijo).arg(k), p));
    return partes.join(QStringLiteral(" AND "));
}

// Returns a fragment starting with " AND ", or empty when the search has no usable words; prefijo
// here is the code's text prefix in the regex, not a parameter prefix.
QString condicionBusqueda(BaseDatos &db, qint64 idNegocio, const QString &entidad, const QString &buscado, const QString &prefijo,
                          const QString &columnaNumero, const QString &columnaId, ParametrosLista &p)
{
    // Matches a code like "P-0042", "p 42" or "#42" for prefijo "P", ignoring case and leading
    // zeros, with up to 12 digits kept.
    const QRegularExpression codigo(QStringLiteral("^\\s*(?:%1[\\s-]*|#)0*(\\d{1,12})\\s*$").arg(prefijo),
                                    QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = codigo.match(buscado); m.hasMatch()) {
        // The digits become a number, so "0042" and "42" both look up 42.
        p.append({QStringLiteral(":num"), m.captured(1).toLongLong()});
        return QStringLiteral(" AND %1 = :num").arg(columnaNumero);
    }
    // Without a code match the text search runs, and its ids subquery is nested in an IN on
    // columnaId.
    if (const QString sub = subconsultaIds(db, idNegocio, entidad, buscado, p); !sub.isEmpty())
        return QStringLiteral(" AND %1 IN (%2)").arg(columnaId, sub);
    return {};
}
}
