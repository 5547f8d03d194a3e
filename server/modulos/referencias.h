#pragma once
// References between records.
//
// Ids a body names (a document's branch, customer or supplier, a line's product): each is read
// here, so none reaches the database unchecked (a foreign-key failure, or a row of another
// business taken in). A reference is a positive whole number (0 or a negative one answers 422
// naming the field); `propia` also holds it to the rule of the path id of that name, declared
// once by the module that owns the table (Enrutador::propiedad): the row must belong to the
// business in scope, or the answer is that rule's 404, as for a path id.
//
//   const auto sede = referencias::propia(c, b, QStringLiteral("id_sede"), QStringLiteral("sede"));
//   const qint64 producto = referencias::idObligatorio(linea, QStringLiteral("id_producto"), QStringLiteral("producto"));
//   ... and the module reads that product of its business, as it needs it.
//
// And whether a record is named by rows of other tables, found from the schema's foreign keys:
// the documents of later modules keep a customer or a supplier from being deleted without the
// owning module knowing them.
#include "core/base_datos.h"
#include "core/http.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace referencias {
// The id under `clave` of `o`: nothing when absent or null, 400 when not a whole number, 422 naming
// the field when it is 0 or negative. For ids whose row the caller checks itself.
std::optional<qint64> id(const QJsonObject &o, const QString &clave, const QString &etiqueta);
// The same, required (400 when absent).
qint64 idObligatorio(const QJsonObject &o, const QString &clave, const QString &etiqueta);
// The id, which must also name a row of the business in scope by the rule of the path id `regla`
// (`clave` when empty): that rule's 404 otherwise.
std::optional<qint64> propia(const Contexto &c, const QJsonObject &o, const QString &clave, const QString &etiqueta,
                             const QString &regla = {});

// True when some table holds a foreign key to `tabla` (a fixed table name of the caller, never
// from a request) whose value is `id`.
bool tieneReferencias(BaseDatos &db, const QString &tabla, qint64 id);
}
