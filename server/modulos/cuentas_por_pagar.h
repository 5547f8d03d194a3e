#pragma once
// Payables: what the business owes its suppliers for documents bought on credit (a purchase, a
// support document), their part payments, and the balance a purchase return takes off.
#include "common/dinero.h"

#include <QString>
#include <optional>

class Contexto;

namespace cuentas_por_pagar {
struct Nueva {
    qint64 idProveedor = 0;
    QString nombreProveedor;
    QString origen = QStringLiteral("compra");   // the document kind: "compra", "documento_soporte"
    qint64 idOrigen = 0;
    QString numeroFactura;
    Dinero monto;
    QString fechaVencimiento;                    // ISO date or local date-time; empty: none
};
// Records a payable of the business in scope inside the caller's transaction; its id.
qint64 crear(Contexto &c, const Nueva &cuenta);

// The payable of a document, when it has one: its id and balance; `bloquear` locks its row until
// the transaction ends.
struct Saldo {
    qint64 idCxp = 0;
    Dinero saldo;
};
std::optional<Saldo> deDocumento(Contexto &c, const QString &origen, qint64 idOrigen, bool bloquear = false);

// Takes up to `monto` off the balance of a document's payable (a return), never below zero; what
// it took off. The payable is settled when nothing is left, and a purchase with it.
Dinero descontar(Contexto &c, const QString &origen, qint64 idOrigen, Dinero monto);
}
