#pragma once
// Purchasing: purchases registered into inventory (stock in by branch, costs and sale prices,
// kardex, payment from the register or a payable on credit, the support document of a supplier
// not obliged to invoice), read back as `DocumentoCompra` records. The payables
// (modulos/cuentas_por_pagar.h) and purchase returns build on these records.
#include "core/base_datos.h"
#include "core/listas.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

class Contexto;

namespace compras {
// The purchases as the history lists them (lines under `detalles`, the payable's `id_cxp` and
// balance when bought on credit), in the order of `ids`.
QJsonArray documentos(BaseDatos &db, const QList<qint64> &ids);
QJsonObject documento(BaseDatos &db, qint64 idCompra);

// A purchase at its net amount: less what its returns took off, as their adjustment notes record
// it. `unirDevuelto` joins onto the purchases under the alias "c" the row "r" of what the returns
// of the business bound under ":ndev" took off each purchase (none for a purchase with nothing
// returned); the others are SQL over "c" and "r": the net before IVA (less the discount), the IVA,
// the total, and the total returned.
QString unirDevuelto();
QString netoBase();
QString netoIva();
QString netoTotal();
QString totalDevuelto();

// The ids of one page of a business's documents of `tabla` (its id column `id`, its number
// `numero`, its rows indexed for search under `indice`): a search that is the document's code
// (`prefijo` and its digits, or "#" and them) finds that number; any other text goes to the word
// index. Ordered by `orden` (SQL over the alias "d"), then by id the same way.
struct Documentos {
    QString tabla, id, prefijo, indice;
};
struct PaginaIds {
    qint64 total = 0;
    QList<qint64> ids;
};
PaginaIds paginaIds(Contexto &c, const Documentos &d, const listas::Pagina &pg, const QString &orden, bool ascendente);
}
