#pragma once
// Word index for searches that must stay fast on large tables (products first; customers,
// suppliers or services can use it the same way). Every searchable text of a record is reduced to
// lower-case, accent-free words of a-z and 0-9, stored in busqueda_terminos; a search keeps the
// records that have, for every word typed, a word starting with it. Each word typed is a range on
// an index, so no search scans the records themselves.
#include "core/base_datos.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace busqueda {
// "Café  con LECHE-500g" -> "cafe con leche 500g".
QString normalizar(const QString &texto);
// The distinct words of the texts (each at most kLargoTermino characters), in order.
QStringList terminos(const QStringList &textos);
constexpr int kLargoTermino = 32;
// At most this many words of a search are used.
constexpr int kMaxPalabrasBusqueda = 6;

// Replaces the words of a record (call on creation and whenever a searchable text changes).
void indexar(BaseDatos &db, qint64 idNegocio, const QString &entidad, qint64 idRegistro, const QStringList &textos);
// The same for a record written in this very transaction, which has no words yet to take away.
void indexarNuevo(BaseDatos &db, qint64 idNegocio, const QString &entidad, qint64 idRegistro, const QStringList &textos);
// The words a record's texts give it in the index, as indexar writes them (at most 64, sorted).
QStringList terminosDeRegistro(const QStringList &textos);
void borrar(BaseDatos &db, const QString &entidad, qint64 idRegistro);

// The words of a search as they are matched: normalised, without words that another word of the
// search already starts with, at most kMaxPalabrasBusqueda.
QStringList palabras(const QString &texto);

// A SELECT of the ids (column `id_registro`, each once) of the business's records of `entidad`
// matching every word of `texto`; its parameters (prefixed by `prefijo`) are appended to `p`.
// Empty text when the search has no words (then nothing is filtered). One word's range is read
// and each record found is checked for the other words, so the cost follows that word's matches,
// not the other words' nor the table's size: the rarest word leads (each word's matches are
// counted up to kTopeEstimacion to choose it; `guia`, when given, receives the leading word's count,
// or -1 for a search of one word, which counts nothing).
QString subconsultaIds(BaseDatos &db, qint64 idNegocio, const QString &entidad, const QString &texto, ParametrosLista &p,
                       const QString &prefijo = QStringLiteral(":bq"));

// The same filter as the conditions on the words' rows `busqueda_terminos c` (the rarest word's
// range, and one EXISTS per other word), for queries that read more of those rows than the id:
// products keep their sort key (`c.orden`) and state (`c.activo`) there too.
QString condicionesIds(BaseDatos &db, qint64 idNegocio, const QString &entidad, const QString &texto, ParametrosLista &p,
                       const QString &prefijo = QStringLiteral(":bq"), qint64 *guia = nullptr);
constexpr int kTopeEstimacion = 20000;

// The same filter as a condition on the record whose id is in `columnaId` of the outer query
// (one correlated EXISTS per word), for plans that walk the records in an index's order and stop
// after a page: the better choice when a search matches a large share of the records.
QString condicionPalabras(const QString &entidad, const QString &columnaId, const QString &texto, ParametrosLista &p,
                          const QString &prefijo = QStringLiteral(":bx"));

// A document list's search: a code (`prefijo` then blanks or a dash, or "#", and the number, in
// any case: "COT-000012", "#12") matches the column `columnaNumero`; any other text the records
// of `entidad` in the word index, by the id column `columnaId`. The condition to add to the
// list's WHERE (" AND ...", empty when the search has no words), its parameters appended to `p`.
// `prefijo` and the columns are the caller's constants, never request text.
QString condicionBusqueda(BaseDatos &db, qint64 idNegocio, const QString &entidad, const QString &buscado, const QString &prefijo,
                          const QString &columnaNumero, const QString &columnaId, ParametrosLista &p);

// A search resolved against the index, for plans that seek each word's terms instead of reading
// the range of every term a word starts: its words, each with the distinct terms of the business's
// records that start with it, in order; when a word has several terms, the rarest word first (as
// condicionesIds leads), which the plans then read first. A word with no term means no record
// matches. `enumerada` is false (and `terminos` empty) when the search has no words or a word
// starts more than kMaxTerminosPorPalabra terms (a letter or two, a digit): such a search keeps the
// range plans. Finding the terms costs one index seek each.
struct CuentaTermino {
    qint64 registros = 0, activos = 0, bajoStock = 0;   // bajoStock: active ones marked low in stock
    // Whether the pairs of this term with the other such terms of a record are counted
    // (busqueda_pares_cuentas): terms that many records have.
    bool conPares = false;
};
struct Resuelta {
    QList<QStringList> terminos;
    // Of each term, in the same places, how many records have it (busqueda_cuentas); empty for an
    // entity whose words are not counted (see conCuentas).
    QList<QList<CuentaTermino>> cuentas;
    bool enumerada = false;
    // No record has every word.
    bool vacia() const
    {
        return std::any_of(terminos.cbegin(), terminos.cend(), [](const QStringList &t) { return t.isEmpty(); });
    }
};
constexpr int kMaxTerminosPorPalabra = 16;
// Whether the words of the records of `entidad` are counted in busqueda_cuentas, with the pairs of
// them a record has in busqueda_pares (kept by triggers): products.
bool conCuentas(const QString &entidad);
// Finds the terms of each word (and their counts, when kept); the rarest word is the one with the
// fewest rows, counted from the kept counts or up to kTopeEstimacion.
Resuelta resolver(BaseDatos &db, qint64 idNegocio, const QString &entidad, const QString &texto);
// How many pairs of `terminos` the records of the business have (busqueda_pares: only for an entity
// with conCuentas, and terms that start with the same character), counted up to `tope`; a record
// with three of them has three pairs. Zero (one index look) when no record has two of them.
// `condicion`, when given, keeps the records whose row `t` of the first term of the pair meets it
// (products: "t.activo = 1").
qint64 pares(BaseDatos &db, qint64 idNegocio, const QString &entidad, const QStringList &terminos, qint64 tope,
             const QString &condicion = {});
// How many records of the business have both terms of each pair of one term of `a` and one of `b`,
// terms whose pairs are counted (CuentaTermino::conPares), keyed by paresClave; a pair missing
// from the answer no record has.
QHash<QString, CuentaTermino> cuentasDePares(BaseDatos &db, qint64 idNegocio, const QString &entidad, const QStringList &a,
                                             const QStringList &b);
QString paresClave(const QString &a, const QString &b);
// "<columna> = :x" for one term, "<columna> IN (:x0, ...)" for several; parameters named from `prefijo`.
QString enTerminos(const QString &columna, const QStringList &terminos, const QString &prefijo, ParametrosLista &p);

// The smallest text above every word that starts with `prefijo` (words hold only a-z and 0-9);
// empty when there is none.
QString limiteSuperior(const QString &prefijo);
}
