#pragma once
// Whether a record is named by rows of other tables, found from the schema's foreign keys: the
// documents of later modules keep a customer or a supplier from being deleted without the
// owning module knowing them.
#include "core/base_datos.h"

#include <QString>

namespace referencias {
// True when some table holds a foreign key to `tabla` (a fixed table name of the caller, never
// from a request) whose value is `id`.
bool tieneReferencias(BaseDatos &db, const QString &tabla, qint64 id);
}
