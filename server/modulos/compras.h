#pragma once
// Purchasing: purchases registered into inventory (stock in by branch, costs and sale prices,
// kardex, payment from the register or a payable on credit, the support document of a supplier
// not obliged to invoice), read back as `DocumentoCompra` records. The payables
// (modulos/cuentas_por_pagar.h) and purchase returns build on these records.
#include "core/base_datos.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

class Contexto;

namespace compras {
// The purchases as the history lists them (lines under `detalles`, the payable's `id_cxp` and
// balance when bought on credit), in the order of `ids`.
QJsonArray documentos(BaseDatos &db, const QList<qint64> &ids);
QJsonObject documento(BaseDatos &db, qint64 idCompra);
}
