// The inventory read model: the kept figures of the inventory cards and the pages of products,
// with or without a search.
#include "modulos/productos.h"
#include "modulos/productos_interno.h"
#include "core/base_datos.h"
#include "core/listas.h"
#include "modulos/busqueda.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace productos {
namespace {
// Below this many matches a search's page is sorted from the matches themselves.
constexpr qint64 kPocasCoincidencias = 2000;

// The kept figures of a business (zeros before its first product).
struct Figuras {
    qint64 total = 0, activos = 0, menudeo = 0, menudeoActivos = 0, bajoStock = 0, menudeoBajoStock = 0, conStock = 0;
    QString valor = QStringLiteral("0");   // cents; NUMERIC: past 64 bits on a catalogue of any size
};

Figuras figuras(BaseDatos &db, qint64 negocio)
{
    Figuras f;
    const auto r = db.fila(QStringLiteral("SELECT cuenta_total, cuenta_activos, cuenta_menudeo, cuenta_menudeo_activos, cuenta_bajo_stock, "
                                          "cuenta_menudeo_bajo_stock, cuenta_con_stock, valor_inventario FROM resumen_productos "
                                          "WHERE id_negocio = :n"),
                           {{":n", negocio}});
    if (!r)
        return f;
    const auto n = [&](const char *k) { return r->value(QLatin1String(k)).toVariant().toLongLong(); };
    f.total = n("cuenta_total");
    f.activos = n("cuenta_activos");
    f.menudeo = n("cuenta_menudeo");
    f.menudeoActivos = n("cuenta_menudeo_activos");
    f.bajoStock = n("cuenta_bajo_stock");
    f.menudeoBajoStock = n("cuenta_menudeo_bajo_stock");
    f.conStock = n("cuenta_con_stock");
    f.valor = r->value(QStringLiteral("valor_inventario")).toVariant().toString();
    return f;
}

} // namespace

void diferirResumen(BaseDatos &db, qint64 idNegocio)
{
    if (db.motor() != BaseDatos::Motor::PostgreSQL)
        return;
    db.ejecutar(QStringLiteral("INSERT INTO resumen_productos (id_negocio) VALUES (:n) ON CONFLICT (id_negocio) DO NOTHING"), {{":n", idNegocio}});
    db.ejecutar(QStringLiteral("SELECT id_negocio FROM resumen_productos WHERE id_negocio = :n FOR UPDATE"), {{":n", idNegocio}});
    db.ejecutar(QStringLiteral("SELECT set_config('orvane.resumen_diferido', '1', true)"));
}

void rehacerResumen(BaseDatos &db, qint64 idNegocio)
{
    if (db.motor() != BaseDatos::Motor::PostgreSQL)
        return;
    // The changes of figures waiting for the commit are let go while the figures are still set
    // aside (they are counted again below), or they would be added on top at the commit.
    db.ejecutar(QStringLiteral("SET CONSTRAINTS productos_resumen_cambio IMMEDIATE"));
    db.ejecutar(QStringLiteral("SELECT set_config('orvane.resumen_diferido', '', true)"));
    db.ejecutar(QStringLiteral("SELECT rehacer_resumen_productos(:n)"), {{":n", idNegocio}});
    db.ejecutar(QStringLiteral("SELECT rehacer_busqueda_cuentas(:n)"), {{":n", idNegocio}});
}

namespace {
// How many products of the business a filter keeps, from the kept figures.
qint64 totalSinBusqueda(const Figuras &f, const FiltroProductos &filtro)
{
    const qint64 todos = filtro.soloMenudeo ? f.menudeo : f.total;
    const qint64 activos = filtro.soloMenudeo ? f.menudeoActivos : f.activos;
    if (!filtro.activo)
        return todos;
    return *filtro.activo ? activos : todos - activos;
}

// The statement that reads the products `ids` in the order asked (empty when there are none).
std::pair<QString, ParametrosLista> consultaPorIds(const QJsonArray &ids, const QString &orden, const QString &dir)
{
    if (ids.isEmpty())
        return {};
    QStringList marcas;
    ParametrosLista pi;
    for (int i = 0; i < ids.size(); ++i) {
        marcas << QStringLiteral(":id%1").arg(i);
        pi.append({marcas.last(), ids.at(i).toObject().value(QStringLiteral("id_producto")).toInteger()});
    }
    return {QStringLiteral("SELECT %1 FROM productos p WHERE p.id_producto IN (%2) ORDER BY %3 %4, p.id_producto %4")
                .arg(kColumnas, marcas.join(QStringLiteral(", ")), orden, dir),
            pi};
}
}

namespace {
// The index's rows (orden, id_producto) of the products that have every word of a resolved search,
// with the state filter and `extra` (conditions on c). When each word is one term, the intersection
// of the terms' rows: each term's rows come in name order from the index, so SQLite merges them as
// they come (ordered by both columns) and stops with the page. Otherwise the first word's rows
// (several terms need DISTINCT: a product can have more than one of them), each other word sought
// among the product's own rows by its terms, sort key and id, one index seek each. `terminoLider`,
// when given, takes the first word's single term in its place (a branch of the name-order walk).
// The terms' parameters are named from `marca`.
struct FilasResueltas {
    QString sql;
    bool interseccion = false;
};
FilasResueltas filasResueltas(const busqueda::Resuelta &b, const FiltroProductos &filtro, const QString &extra, ParametrosLista &p,
                              const QString &terminoLider = {}, const QString &marca = QStringLiteral(":rx"))
{
    p.append({QStringLiteral(":rxe"), kIndice});
    QString estado;
    if (filtro.activo)
        estado = *filtro.activo ? QStringLiteral(" AND c.activo = 1") : QStringLiteral(" AND c.activo = 0");
    const QString de = QStringLiteral("SELECT %1c.orden, c.id_registro AS id_producto FROM busqueda_terminos c WHERE c.id_negocio = :n "
                                      "AND c.entidad = :rxe AND ");
    const bool simples = terminoLider.isEmpty()
                         && std::all_of(b.terminos.cbegin(), b.terminos.cend(), [](const QStringList &t) { return t.size() == 1; });
    if (simples) {
        QStringList partes;
        for (int k = 0; k < b.terminos.size(); ++k)
            partes << de.arg(QString()) + busqueda::enTerminos(QStringLiteral("c.termino"), b.terminos.at(k), QStringLiteral("%1%2_").arg(marca).arg(k), p)
                          + estado + (k == 0 ? extra : QString());
        return {partes.join(QStringLiteral(" INTERSECT ")), partes.size() > 1};
    }
    const QStringList &lider = b.terminos.first();
    QString sql = de.arg(lider.size() > 1 && terminoLider.isEmpty() ? QStringLiteral("DISTINCT ") : QString())
                  + (terminoLider.isEmpty() ? busqueda::enTerminos(QStringLiteral("c.termino"), lider, marca + QStringLiteral("0_"), p)
                                            : QStringLiteral("c.termino = %1").arg(terminoLider))
                  + estado + extra;
    for (int k = 1; k < b.terminos.size(); ++k)
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM busqueda_terminos o WHERE o.id_negocio = :n AND o.entidad = :rxe AND %1 "
                              "AND o.orden = c.orden AND o.id_registro = c.id_registro)")
                   .arg(busqueda::enTerminos(QStringLiteral("o.termino"), b.terminos.at(k), QStringLiteral("%1%2_").arg(marca).arg(k), p));
    return {sql, false};
}

// How many products a resolved search selects (filasResueltas), counting no further than `tope`.
qint64 contarResueltas(BaseDatos &db, const busqueda::Resuelta &b, const FiltroProductos &filtro, const QString &extra, ParametrosLista p,
                       std::optional<qint64> tope)
{
    const FilasResueltas f = filasResueltas(b, filtro, extra, p);
    // In the order the merge gives.
    const QString sql = f.interseccion ? f.sql + QStringLiteral(" ORDER BY 1, 2") : f.sql;
    if (tope)
        return listas::contarHasta(db, sql, p, *tope);
    return db.valor(QStringLiteral("SELECT COUNT(*) FROM (%1) m").arg(sql), p).toLongLong();
}

// Which of the kept counts of a term (busqueda::CuentaTermino) a count reads.
enum class Cuenta { todos, activos, inactivos, bajoStock };
Cuenta cuentaDe(const FiltroProductos &filtro)
{
    return !filtro.activo ? Cuenta::todos : *filtro.activo ? Cuenta::activos : Cuenta::inactivos;
}
qint64 valorDe(const busqueda::CuentaTermino &c, Cuenta cual)
{
    switch (cual) {
    case Cuenta::todos: return c.registros;
    case Cuenta::activos: return c.activos;
    case Cuenta::inactivos: return c.registros - c.activos;
    case Cuenta::bajoStock: return c.bajoStock;
    }
    return 0;
}
// The same filter on a product's row `t` of the word index (nothing for every product).
QString condicionDe(Cuenta cual)
{
    switch (cual) {
    case Cuenta::todos: return {};
    case Cuenta::activos: return QStringLiteral("t.activo = 1");
    case Cuenta::inactivos: return QStringLiteral("t.activo = 0");
    case Cuenta::bajoStock: return QStringLiteral("t.activo = 1 AND t.bajo_stock = 1");
    }
    return {};
}

// The rows to count of a search whose words are one term each, `cuentas` theirs: merged as they are
// read (ordered by both columns), or, when one term is much rarer than the others together, that
// term's rows each checked for the others (one index seek each).
QString filasParaContar(busqueda::Resuelta b, const QList<qint64> &cuentas, const FiltroProductos &filtro, const QString &extra,
                        ParametrosLista &p, const QString &marca)
{
    const qsizetype rara = std::min_element(cuentas.cbegin(), cuentas.cend()) - cuentas.cbegin();
    const qint64 resto = std::accumulate(cuentas.cbegin(), cuentas.cend(), qint64(0)) - cuentas.at(rara);
    if (b.terminos.size() > 1 && cuentas.at(rara) * 4 <= resto) {
        b.terminos.move(rara, 0);
        p.append({marca + QStringLiteral("l"), b.terminos.first().first()});
        return filasResueltas(b, filtro, extra, p, marca + QStringLiteral("l"), marca).sql;
    }
    const FilasResueltas f = filasResueltas(b, filtro, extra, p, {}, marca);
    return f.interseccion ? f.sql + QStringLiteral(" ORDER BY 1, 2") : f.sql;
}
// At most this many combinations of one term per word are counted apart (see totalResuelta).
constexpr qint64 kMaxCombinaciones = 16;

// How many products a resolved search selects, as contarResueltas does (with the low-stock mark for
// Cuenta::bajoStock), up to `tope` when given. The kept counts of its terms answer without reading
// the matches when they tell the number: one word whose terms no product shares (their counts add
// up: one term, or one look at busqueda_pares), whose largest term alone or whose sum less the
// pairs of its terms passes the cap, or of two terms (the sum less the products that have both); a
// word no product has. Otherwise the matches are counted; several words apart for each combination
// of their terms when no product has two terms of one word (filasParaContar), where a combination
// of two terms whose pairs are kept (busqueda_pares_cuentas) reads its count instead: with those,
// two words cost the same whatever the catalogue's size (a term without kept pairs has few rows).
qint64 totalResuelta(BaseDatos &db, qint64 negocio, const busqueda::Resuelta &b, Cuenta cual, std::optional<qint64> tope)
{
    if (b.vacia())
        return 0;
    const FiltroProductos filtro{cual == Cuenta::todos ? std::nullopt : std::optional<bool>(cual != Cuenta::inactivos), false};
    const QString extra = cual == Cuenta::bajoStock ? QStringLiteral(" AND c.bajo_stock = 1") : QString();
    ParametrosLista p{{QStringLiteral(":n"), negocio}};
    if (b.cuentas.size() != b.terminos.size())
        return contarResueltas(db, b, filtro, extra, p, tope);
    // Of each word: its terms' counts added up, and the largest.
    QList<qint64> sumas, mayores;
    for (const QList<busqueda::CuentaTermino> &cs : b.cuentas) {
        qint64 suma = 0, mayor = 0;
        for (const busqueda::CuentaTermino &c : cs) {
            suma += valorDe(c, cual);
            mayor = std::max(mayor, valorDe(c, cual));
        }
        sumas << suma;
        mayores << mayor;
    }
    if (*std::min_element(sumas.cbegin(), sumas.cend()) == 0)
        return 0;
    if (b.terminos.size() == 1) {
        const qint64 suma = sumas.first(), mayor = mayores.first();
        // Terms that no product of the filter has add nothing to the others.
        if (suma == mayor)
            return suma;
        // Past the cap whatever the others add.
        if (tope && mayor >= *tope)
            return mayor;
        // The products with two of the terms, as pairs: with none the counts add up; otherwise
        // the sum less the pairs is at least the count, and exactly it for two terms (a product
        // has them both once).
        const qint64 limite = tope.value_or(std::numeric_limits<qint64>::max());
        const qint64 pares = busqueda::pares(db, negocio, kIndice, b.terminos.first(), limite, condicionDe(cual));
        if (pares == 0)
            return suma;
        if (pares < limite && ((tope && suma - pares >= *tope) || b.terminos.first().size() == 2))
            return suma - pares;
        return contarResueltas(db, b, filtro, extra, p, tope);
    }
    // Several words. When no product of the filter has two terms of one word, the matches are
    // those of each combination of one term per word, none in two of them: each combination's
    // intersection is counted and they add up.
    qint64 combinaciones = 1;
    for (const QStringList &t : b.terminos)
        combinaciones *= t.size();
    if (combinaciones > kMaxCombinaciones)
        return contarResueltas(db, b, filtro, extra, p, tope);
    for (const QStringList &t : b.terminos)
        if (busqueda::pares(db, negocio, kIndice, t, 1, condicionDe(cual)) > 0)
            return contarResueltas(db, b, filtro, extra, p, tope);
    // Of two words, a combination of two terms whose pairs are counted reads its count; the others
    // are counted from their rows (a term without kept pairs has few of them).
    QHash<QString, busqueda::CuentaTermino> deLosPares;
    if (b.terminos.size() == 2) {
        QStringList conPares[2];
        for (int w = 0; w < 2; ++w)
            for (int i = 0; i < b.terminos.at(w).size(); ++i)
                if (b.cuentas.at(w).at(i).conPares)
                    conPares[w] << b.terminos.at(w).at(i);
        deLosPares = busqueda::cuentasDePares(db, negocio, kIndice, conPares[0], conPares[1]);
    }
    qint64 contados = 0;
    QStringList ramas;
    for (qint64 k = 0; k < combinaciones; ++k) {
        busqueda::Resuelta una;
        QList<qint64> cuentas;
        bool conPares = b.terminos.size() == 2;
        qint64 resto = k;
        for (int w = 0; w < b.terminos.size(); ++w) {
            const qsizetype i = resto % b.terminos.at(w).size();
            resto /= b.terminos.at(w).size();
            una.terminos.append({b.terminos.at(w).at(i)});
            cuentas << valorDe(b.cuentas.at(w).at(i), cual);
            conPares = conPares && b.cuentas.at(w).at(i).conPares;
        }
        if (conPares)
            contados += valorDe(deLosPares.value(busqueda::paresClave(una.terminos.at(0).first(), una.terminos.at(1).first())), cual);
        else if (*std::min_element(cuentas.cbegin(), cuentas.cend()) > 0)
            ramas << QStringLiteral("SELECT * FROM (%1) u%2").arg(filasParaContar(una, cuentas, filtro, extra, p, QStringLiteral(":rc%1_").arg(k))).arg(k);
    }
    if (ramas.isEmpty() || (tope && contados >= *tope))
        return contados;
    const QString sql = ramas.join(QStringLiteral(" UNION ALL "));
    if (tope)
        return contados + listas::contarHasta(db, sql, p, *tope - contados);
    return contados + db.valor(QStringLiteral("SELECT COUNT(*) FROM (%1) m").arg(sql), p).toLongLong();
}

// The page of a resolved search of several words in name order (`asc` or not) by skipping: a
// candidate product is sought in each word's rows in turn (its terms' rows, in name order, at or
// past the candidate), and where every word finds the same product it is a match and the next
// candidate lies past it. Each step is one index seek per term, and a run of rows of one word with
// no match in the others is skipped in one seek, so the page costs its matches and the places where
// the words' rows change, not the rows between them (a merge reads those: all of "vino" up to
// "vino roa", all of "roa" up to there). A key travels as one text: the product's id in 19 digits
// then its sort key, which the equality of two keys and the seeks unpack. Up to `hasta` matches.
QJsonArray paginaSaltando(BaseDatos &db, const busqueda::Resuelta &b, const FiltroProductos &filtro, bool asc, int limite,
                          qint64 desplazamiento, ParametrosLista p)
{
    const bool pg = db.motor() == BaseDatos::Motor::PostgreSQL;
    const auto clave = [&](const QString &t) {
        return pg ? QStringLiteral("lpad(%1.id_registro::text, 19, '0') || %1.orden").arg(t)
                  : QStringLiteral("substr('0000000000000000000' || %1.id_registro, -19) || %1.orden").arg(t);
    };
    const auto ordenDe = [](const QString &k) { return QStringLiteral("substr(%1, 20)").arg(k); };
    const auto idDe = [&](const QString &k) {
        return pg ? QStringLiteral("CAST(substr(%1, 1, 19) AS BIGINT)").arg(k) : QStringLiteral("CAST(substr(%1, 1, 19) AS INTEGER)").arg(k);
    };
    const QString dir = asc ? QStringLiteral("ASC") : QStringLiteral("DESC");
    QString estado;
    if (filtro.activo)
        estado = *filtro.activo ? QStringLiteral(" AND t.activo = 1") : QStringLiteral(" AND t.activo = 0");
    p.append({QStringLiteral(":lfe"), kIndice});
    // The first row of `termino` at or past the key `k` moved on by `mas` (1 past a match): orden,
    // id and key; from the start when `k` is empty.
    const auto busca = [&](const QString &termino, const QString &k, const QString &mas) {
        QString desde;
        if (!k.isEmpty())
            desde = asc ? QStringLiteral(" AND (t.orden, t.id_registro) >= (%1, %2 + %3)").arg(ordenDe(k), idDe(k), mas)
                        : QStringLiteral(" AND (t.orden, t.id_registro) <= (%1, %2 - %3)").arg(ordenDe(k), idDe(k), mas);
        return QStringLiteral("SELECT t.orden, t.id_registro, %1 AS k FROM busqueda_terminos t WHERE t.id_negocio = :n AND t.entidad = :lfe "
                              "AND t.termino = %2%3%4 ORDER BY t.orden %5, t.id_registro %5 LIMIT 1")
            .arg(clave(QStringLiteral("t")), termino, estado, desde, dir);
    };
    // A word's first row there: the first of its terms' first rows.
    const auto palabra = [&](int w, const QString &k, const QString &mas) {
        const QStringList &terminos = b.terminos.at(w);
        QStringList ramas;
        for (int x = 0; x < terminos.size(); ++x)
            ramas << QStringLiteral("SELECT * FROM (%1) r%2")
                         .arg(busca(QStringLiteral(":lf%1_%2").arg(QString::number(w), QString::number(x)), k, mas), QString::number(x));
        return QStringLiteral("(SELECT s.k FROM (%1) s ORDER BY s.orden %2, s.id_registro %2 LIMIT 1)")
            .arg(ramas.join(QStringLiteral(" UNION ALL ")), dir);
    };
    const int palabras = int(b.terminos.size());
    for (int w = 0; w < palabras; ++w)
        for (int x = 0; x < b.terminos.at(w).size(); ++x)
            p.append({QStringLiteral(":lf%1_%2").arg(QString::number(w), QString::number(x)), b.terminos.at(w).at(x)});
    // A row: the key `k` the word `j` found from the key `kp`, which `a` words in a row had found;
    // `m` matches before it.
    const QString acuerdo = QStringLiteral("(CASE WHEN p.k = p.kp THEN p.a + 1 ELSE 1 END)");
    const QString coincide = QStringLiteral("(CASE WHEN %1 = %2 THEN 1 ELSE 0 END)").arg(acuerdo, QString::number(palabras));
    const QString siguiente = QStringLiteral("(CASE WHEN %1 = 1 OR p.j + 1 = %2 THEN 0 ELSE p.j + 1 END)").arg(coincide, QString::number(palabras));
    QString pasos;
    for (int w = 0; w < palabras; ++w)
        pasos += QStringLiteral(" WHEN %1 THEN %2").arg(QString::number(w), palabra(w, QStringLiteral("p.k"), coincide));
    const QString sql = QStringLiteral(
        "WITH RECURSIVE p(k, kp, j, a, m) AS (SELECT %1, CAST(NULL AS TEXT), 0, 0, 0 UNION ALL "
        "SELECT CASE %2%3 END, p.k, %2, %4, p.m + %5 FROM p WHERE p.k IS NOT NULL AND p.m < :lfhasta) "
        "SELECT %6 AS orden, %7 AS id_producto FROM p WHERE p.k = p.kp AND p.a + 1 = %8 ORDER BY p.m LIMIT :lim OFFSET :off")
                            .arg(palabra(0, {}, {}), siguiente, pasos, acuerdo, coincide, ordenDe(QStringLiteral("p.k")),
                                 idDe(QStringLiteral("p.k")), QString::number(palabras));
    p.append({QStringLiteral(":lfhasta"), desplazamiento + limite});
    p.append({QStringLiteral(":lim"), limite});
    p.append({QStringLiteral(":off"), desplazamiento});
    return db.filas(sql, p);
}
// Past this many rows a page of several words is read by the merge (paginaPorNombre): skipping
// costs more per match than a merge per row, and deep pages have many matches before them.
constexpr qint64 kMaxSaltando = 200;

// A search's total and page in name order when each word's terms are known (few per word): the
// total counts the matches up to the cap, as the range plans do; the page comes from the merge of
// the terms' rows (filasResueltas) or, with a word of several terms, from each term of the first
// word read in name order up to the end of the page. Neither sorts the matches, so the page costs
// what precedes it in name order, not how many products match. The page's ids, in order.
QJsonArray paginaPorNombre(BaseDatos &db, qint64 negocio, PaginaProductos &r, const FiltroProductos &filtro, bool asc, int limite, qint64 desplazamiento,
                           ParametrosLista p)
{
    const busqueda::Resuelta &b = *r.busqueda;
    if (b.vacia())
        return {};
    r.total = totalResuelta(db, negocio, b, cuentaDe(filtro), kTopeConteo + 1);
    r.totalExacto = r.total <= kTopeConteo;
    r.total = std::min(r.total, kTopeConteo);
    if (r.totalExacto && r.total <= desplazamiento)
        return {};
    if (b.terminos.size() > 1 && desplazamiento + limite <= kMaxSaltando)
        return paginaSaltando(db, b, filtro, asc, limite, desplazamiento, p);
    const QString dir = asc ? QStringLiteral("ASC") : QStringLiteral("DESC");
    const QString orden = QStringLiteral(" ORDER BY 1 %1, 2 %1").arg(dir);
    p.append({QStringLiteral(":lim"), limite});
    p.append({QStringLiteral(":off"), desplazamiento});
    const QStringList &lider = b.terminos.first();
    if (lider.size() == 1) {
        const FilasResueltas f = filasResueltas(b, filtro, {}, p);
        return db.filas(f.sql + orden + QStringLiteral(" LIMIT :lim OFFSET :off"), p);
    }
    // Each term's rows in name order, as far as the page reaches.
    QStringList ramas;
    for (int k = 0; k < lider.size(); ++k) {
        const QString t = QStringLiteral(":rxl%1").arg(k);
        p.append({t, lider.at(k)});
        ParametrosLista pk;
        ramas << QStringLiteral("SELECT * FROM (%1%2 LIMIT :rxhasta) u%3").arg(filasResueltas(b, filtro, {}, pk, t).sql, orden).arg(k);
        if (k == 0)
            p.append(pk);   // the other words' values, the same in every branch
    }
    p.append({QStringLiteral(":rxhasta"), desplazamiento + limite});
    return db.filas(QStringLiteral("SELECT DISTINCT u.orden, u.id_producto FROM (%1) u ORDER BY u.orden %2, u.id_producto %2 "
                                   "LIMIT :lim OFFSET :off")
                        .arg(ramas.join(QStringLiteral(" UNION ALL ")), dir),
                    p);
}

// The inventory cards from the kept figures: whole business, whatever the page shows; active
// products only (the cards speak of stock).
QJsonObject resumenDe(const Figuras &f)
{
    bool exacto = false;
    const qint64 centavos = f.valor.toLongLong(&exacto);
    return {{QStringLiteral("bajo_stock"), f.bajoStock},
            {QStringLiteral("productos_con_stock"), f.conStock},
            // Beyond 64-bit cents the sum is shown approximately rather than failing the list.
            {QStringLiteral("inversion_costo"), exacto ? Dinero::centavos(centavos).aJson() : QJsonValue(f.valor.toDouble() / 100)},
            {QStringLiteral("total_productos"), f.total},
            {QStringLiteral("activos"), f.activos},
            {QStringLiteral("inactivos"), f.total - f.activos},
            {QStringLiteral("umbral_bajo_stock"), 5}};
}
}

QJsonObject resumen(BaseDatos &db, qint64 negocio)
{
    return resumenDe(figuras(db, negocio));
}

PaginaProductos consultarPagina(BaseDatos &db, qint64 negocio, const QString &texto, const FiltroProductos &filtro,
                                const QString &orden, bool ordenIndexado, bool asc, int limite, qint64 desplazamiento, bool comoTexto,
                                QJsonObject *resumenLeido)
{
    PaginaProductos r;
    // The page's rows, as records or as JSON text.
    const auto leer = [&](const QString &sql, const ParametrosLista &pl) {
        if (sql.isEmpty())
            return;
        if (comoTexto)
            r.fichasJson = fichasJson(db, sql, pl);
        else
            r.fichas = fichas(db, sql, pl);
    };
    const auto leerIds = [&](const QJsonArray &ids, const QString &o, const QString &d) {
        const auto [sql, pl] = consultaPorIds(ids, o, d);
        leer(sql, pl);
    };
    const QString dir = asc ? QStringLiteral("ASC") : QStringLiteral("DESC");
    QStringList condiciones{QStringLiteral("p.id_negocio = :n")};
    if (filtro.activo)
        condiciones << (*filtro.activo ? QStringLiteral("p.activo = 1") : QStringLiteral("p.activo = 0"));
    if (filtro.soloMenudeo)
        condiciones << QStringLiteral("p.permite_menudeo = 1");
    const QString where = condiciones.join(QStringLiteral(" AND "));
    ParametrosLista p{{QStringLiteral(":n"), negocio}};
    const auto conPagina = [&](ParametrosLista l) {
        l.append({QStringLiteral(":lim"), limite});
        l.append({QStringLiteral(":off"), desplazamiento});
        return l;
    };
    if (busqueda::palabras(texto).isEmpty()) {
        const Figuras f = figuras(db, negocio);
        if (resumenLeido)
            *resumenLeido = resumenDe(f);
        r.total = totalSinBusqueda(f, filtro);
        if (r.total <= desplazamiento)
            return r;
        if (ordenIndexado) {
            // The index gives the rows in order: the statement stops after the page.
            leer(QStringLiteral("SELECT %1 FROM productos p WHERE %2 ORDER BY %3 %4, p.id_producto %4 LIMIT :lim OFFSET :off")
                     .arg(kColumnas, where, orden, dir),
                 conPagina(p));
            return r;
        }
        // Any other order sorts every product: only their ids and sort keys, then the page's rows.
        leerIds(db.filas(QStringLiteral("SELECT p.id_producto FROM productos p WHERE %1 ORDER BY %2 %3, "
                                        "p.id_producto %3 LIMIT :lim OFFSET :off").arg(where, orden, dir),
                         conPagina(p)),
                orden, dir);
        return r;
    }
    const bool enElIndice = !filtro.soloMenudeo; // what the index cannot tell needs the products' rows
    if (enElIndice && orden == kOrdenNombre) {
        r.busqueda = busqueda::resolver(db, negocio, kIndice, texto);
        if (r.busqueda->enumerada) {
            leerIds(paginaPorNombre(db, negocio, r, filtro, asc, limite, desplazamiento, p), orden, dir);
            return r;
        }
    }
    // The matching products come from the word index, which keeps each product's state and name
    // order too (migration 952): counting them, and the page in name order, read the index alone.
    // Counting stops past kTopeConteo.
    ParametrosLista pc = p;
    qint64 guia = -1;
    QString cond = busqueda::condicionesIds(db, negocio, QStringLiteral("producto"), texto, pc, QStringLiteral(":bq"), &guia);
    if (filtro.activo)
        cond += *filtro.activo ? QStringLiteral(" AND c.activo = 1") : QStringLiteral(" AND c.activo = 0");
    const QString ids = QStringLiteral("SELECT DISTINCT c.id_registro FROM busqueda_terminos c WHERE ") + cond;
    if (enElIndice && orden == kOrdenNombre && guia >= 0 && guia < busqueda::kTopeEstimacion) {
        // Several words led by one of few matches: each of its matches is checked for the other
        // words once, and the same pass gives the count (up to the cap) and the page.
        ParametrosLista pu = conPagina(pc);
        pu.append({QStringLiteral(":tope"), kTopeConteo + 1});
        const QJsonArray filas = db.filas(QStringLiteral(
            "SELECT t.id_registro AS id_producto, t.total FROM (SELECT m.orden, m.id_registro, COUNT(*) OVER () AS total FROM "
            "(SELECT DISTINCT c.orden, c.id_registro FROM busqueda_terminos c WHERE %1 ORDER BY c.orden %2, c.id_registro %2 LIMIT :tope) m) t "
            "ORDER BY t.orden %2, t.id_registro %2 LIMIT :lim OFFSET :off").arg(cond, dir),
                                          pu);
        r.total = filas.isEmpty() ? (desplazamiento > 0 ? listas::contarHasta(db, ids, pc, kTopeConteo + 1) : 0)
                                  : filas.first().toObject().value(QStringLiteral("total")).toInteger();
        r.totalExacto = r.total <= kTopeConteo;
        r.total = std::min(r.total, kTopeConteo);
        leerIds(filas, orden, dir);
        return r;
    }
    r.total = listas::contarHasta(db, enElIndice ? ids : QStringLiteral("SELECT 1 FROM (%1) m WHERE EXISTS (SELECT 1 FROM productos p "
                                                                        "WHERE p.id_producto = m.id_registro AND %2)").arg(ids, where),
                                  pc, kTopeConteo + 1);
    r.totalExacto = r.total <= kTopeConteo;
    r.total = std::min(r.total, kTopeConteo);
    if (r.totalExacto && r.total <= desplazamiento)
        return r;
    if (!r.totalExacto && ordenIndexado && desplazamiento + limite <= 500) {
        // Very many matches: the first products in the order asked hold a page of them. Look for
        // it among the first kVentana (an index read) and fall back to the matches when the window
        // does not hold enough.
        constexpr int kVentana = 1000;
        ParametrosLista pe = p;
        const QString palabras = busqueda::condicionPalabras(QStringLiteral("producto"), QStringLiteral("w.id_producto"), texto, pe);
        pe.append({QStringLiteral(":ven"), kVentana});
        const QJsonArray enVentana = db.filas(QStringLiteral(
            "SELECT w.id_producto FROM (SELECT p.id_producto, %1 AS o FROM productos p WHERE %2 ORDER BY %1 %3, p.id_producto %3 "
            "LIMIT :ven) w WHERE %4 ORDER BY w.o %3, w.id_producto %3 LIMIT :lim OFFSET :off")
                                                  .arg(orden, where, dir, palabras),
                                              conPagina(pe));
        if (enVentana.size() == limite) {
            leerIds(enVentana, orden, dir);
            return r;
        }
    }
    QString pagina;
    if (enElIndice && orden == kOrdenNombre) {
        // Name order: the matches' sort keys are in the index.
        pagina = QStringLiteral("SELECT DISTINCT c.orden, c.id_registro AS id_producto FROM busqueda_terminos c WHERE %1 "
                                "ORDER BY c.orden %2, c.id_registro %2").arg(cond, dir);
    } else {
        // Any other order reads each match's sort key from its row: few matches lead, and only
        // their ids and keys are sorted; with many the order's index may be walked instead.
        pagina = (r.totalExacto && r.total <= kPocasCoincidencias
                      ? QStringLiteral("SELECT p.id_producto FROM (%1) m CROSS JOIN productos p WHERE p.id_producto = m.id_registro AND %2")
                      : QStringLiteral("SELECT p.id_producto FROM productos p WHERE p.id_producto IN (%1) AND %2"))
                     .arg(ids, where)
                 + QStringLiteral(" ORDER BY %1 %2, p.id_producto %2").arg(orden, dir);
    }
    leerIds(db.filas(pagina + QStringLiteral(" LIMIT :lim OFFSET :off"), conPagina(pc)), orden, dir);
    return r;
}

qint64 contarBajoStock(BaseDatos &db, qint64 negocio, const QString &texto, const FiltroProductos &filtro, const busqueda::Resuelta *resuelta)
{
    QStringList condiciones{QStringLiteral("p.id_negocio = :n"), QStringLiteral("p.activo = 1"), QStringLiteral("p.stock_actual <= 5")};
    if (filtro.activo && !*filtro.activo)
        return 0;   // inactive products are never low-stock alerts
    if (!filtro.soloMenudeo && !busqueda::palabras(texto).isEmpty()) {
        // The index keeps each product's state and low-stock mark (migration 1010): its rows alone
        // answer.
        const busqueda::Resuelta b = resuelta ? *resuelta : busqueda::resolver(db, negocio, kIndice, texto);
        if (b.enumerada) {
            if (b.vacia())
                return 0;
            return totalResuelta(db, negocio, b, Cuenta::bajoStock, std::nullopt);
        }
    }
    // Without words: the kept figures (of every product, or of the retail ones).
    if (busqueda::palabras(texto).isEmpty()) {
        const Figuras f = figuras(db, negocio);
        return filtro.soloMenudeo ? f.menudeoBajoStock : f.bajoStock;
    }
    if (filtro.soloMenudeo)
        condiciones << QStringLiteral("p.permite_menudeo = 1");
    const QString where = condiciones.join(QStringLiteral(" AND "));
    ParametrosLista p{{QStringLiteral(":n"), negocio}};
    const QString ids = busqueda::subconsultaIds(db, negocio, QStringLiteral("producto"), texto, p);
    return db.valor(QStringLiteral("SELECT COUNT(*) FROM (%1) m JOIN productos p ON p.id_producto = m.id_registro WHERE %2").arg(ids, where), p)
        .toLongLong();
}

Dinero valorDeStock(double stock, qint64 costoUnitario)
{
    if (!(stock > 0))
        return Dinero();
    // A whole stock (most are) gives a product of integers: the same cents without the decimal
    // arithmetic, which a page would run for each of its rows. An overflow is reported by it.
    qint64 centavos = 0;
    if (stock < 1e15 && stock == std::floor(stock) && !__builtin_mul_overflow(costoUnitario, qint64(stock), &centavos))
        return Dinero::centavos(centavos);
    return Dinero::centavos(costoUnitario).porCantidad(stock);
}
} // namespace productos
