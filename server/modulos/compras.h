#pragma once
// Purchasing: purchases registered into inventory (stock in by branch, costs and sale prices,
// kardex, payment from the register or a payable on credit, the support document of a supplier
// not obliged to invoice), read back as `DocumentoCompra` records. The payables
// (modulos/cuentas_por_pagar.h) and purchase returns build on these records.
#include "core/base_datos.h"
#include "core/listas.h"
#include "modulos/certificados_retencion.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

class Contexto;

namespace compras {
// The purchases as the history lists them (lines under `detalles`, the payable's `id_cxp` and
// balance when bought on credit), in the order of `ids`.
QJsonArray documentos(BaseDatos &db, const QList<qint64> &ids);
QJsonObject documento(BaseDatos &db, qint64 idCompra);

// A purchase at its net amount (the purchase's own figures, whenever its returns were made):
// less what its returns took off, as their adjustment notes record it. `unirDevuelto` joins onto
// the purchases under the alias "c" the row "r" of what the returns of the business bound under
// ":ndev" took off each purchase (none for a purchase with nothing returned); the others are SQL
// over "c" and "r": the net IVA and the net total.
QString unirDevuelto();
QString netoIva();
QString netoTotal();

// The figures of a period count each purchase on its own date and each return on the return's
// date, so a return made after a period was closed lowers the period it falls in. `movimientos`
// is that ledger as the derived table "m": one row per purchase at its full amount and one per
// return with what it took off as negative amounts, with the columns id_negocio, id_compra,
// id_sede, id_proveedor, fecha, devolucion (1 on a return's row), base (before IVA, less the
// discount), iva, total and devuelto (a return's total, positive; 0 on a purchase's row).
QString movimientos();
// For movements grouped by purchase: SQL that is false for a group holding the purchase and
// returns that took all of it back (such a purchase counts nowhere, as if never made).
QString noDevueltaEnElGrupo();

// Records among the withholdings made to suppliers (modulos/certificados_retencion.h) the
// withholding at source of purchase `idCompra` on its date or, given one of its returns, the
// share of it that the return took back, on the return's date, with its base and amount
// negative; the purchase's rate either way. Nothing when the purchase withheld nothing.
void registrarRetencion(Contexto &c, qint64 idCompra, qint64 idDevolucion = 0);
// The same row, not yet recorded (for the withholdings step of a document's path).
QList<certificados_retencion::Retencion> retencionDe(Contexto &c, qint64 idCompra, qint64 idDevolucion = 0);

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
