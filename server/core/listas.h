#pragma once
// Lists: one reading of the paging, state, branch and sort parameters, and one page answer.
//
//   const listas::Pagina pg = listas::leerPagina(c.req, 20, 100);
//   QStringList condiciones{QStringLiteral("x.id_negocio = :n")};
//   if (const QString e = listas::condicionEstado(c.req, QStringLiteral("x.activo")); !e.isEmpty())
//       condiciones << e;
//   const listas::Orden o = listas::leerOrden(c.req, kOrdenes, QStringLiteral("NOMBRE"));
//   ... "ORDER BY " + o.sql + ' ' + o.direccion() + " LIMIT :l OFFSET :o" with pg.perPage and pg.desplazamiento()
//   return Respuesta::ok(listas::pagina(QStringLiteral("items"), items, total, pg));
#include "core/base_datos.h"
#include "core/http.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <optional>

namespace listas {
struct Pagina {
    int page = 1;
    int perPage = 20;
    qint64 desplazamiento() const { return qint64(page - 1) * perPage; }
};
// `page` (from 1) and `per_page`, or `limit` when per_page is absent, within [1, maximo];
// `porDefecto` rows when neither is sent.
Pagina leerPagina(const Solicitud &s, int porDefecto, int maximo);

// `estado`: TODOS, ACTIVOS or INACTIVOS, in any case (`porDefecto` when absent or empty). The SQL
// condition on the 0/1 column (empty for TODOS); 400 for any other value.
QString condicionEstado(const Solicitud &s, const QString &columna, const QString &porDefecto = QStringLiteral("TODOS"));
// The same reading as a value: true for ACTIVOS, false for INACTIVOS, nothing for TODOS.
std::optional<bool> leerEstado(const Solicitud &s, const QString &porDefecto = QStringLiteral("TODOS"));

// `id_sede`: a branch of the business in scope (400 when not an id, 404 when not the business's);
// nothing when absent or empty.
std::optional<qint64> leerSede(const Contexto &c);

// `sort_by` among the keys a list allows, in any case (each mapped to its SQL expression; any other
// value sorts by `porDefecto`); the direction from `ascending` (false/0: descending) or `order`
// (asc/desc), `ascendentePorDefecto` when neither is sent.
struct Orden {
    QString clave;
    QString sql;
    bool ascendente = true;
    QString direccion() const { return ascendente ? QStringLiteral("ASC") : QStringLiteral("DESC"); }
};
Orden leerOrden(const Solicitud &s, const QHash<QString, QString> &permitidas, const QString &porDefecto,
                bool ascendentePorDefecto = true);
// The keys of a list whose field the caller does not see (a salary for a role without the payroll
// right): `sort_by` naming one answers 403, so the order of the rows never tells the hidden values.
void rechazarOrdenOculta(const Solicitud &s, const QStringList &ocultas);

// How many rows a SELECT gives, counting no further than `tope` (a list's total that stays cheap
// however many rows match; the SELECT's own columns do not matter).
qint64 contarHasta(BaseDatos &db, const QString &select, const ParametrosLista &p, qint64 tope);

// The page answer: the rows under `clave`, `total`, `page`, `per_page` and `total_pages` (at
// least 1, also for an empty list). Lists add their own keys (stats, sort) to it.
QJsonObject pagina(const QString &clave, const QJsonArray &filas, qint64 total, const Pagina &p);

// ":i0, :i1, ..." bound to the ids in `p`, for "... IN (<this>)".
QString enLista(const QList<qint64> &ids, ParametrosLista &p);

// The ids of page `pg` of a list of `total` rows: `select` (one column, the id; its ORDER BY
// ending in the id so pages never overlap) read with `p` and the page's LIMIT and OFFSET. None
// when the page starts past the total.
QList<qint64> idsDePagina(BaseDatos &db, const QString &select, const ParametrosLista &p, const Pagina &pg, qint64 total);

// The records read for `ids` (by id) in the order of `ids`; ids without a record are left out.
QJsonArray enOrden(const QList<qint64> &ids, const QHash<qint64, QJsonObject> &porId);
}
