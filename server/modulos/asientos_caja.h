#pragma once
// The accounting reports' entries (libro auxiliar, comprobante de diario) and the register's own
// part of them.
#include "common/dinero.h"
#include "modulos/reporte_periodo.h"

#include <QList>

namespace reportes {
// One line of a double entry of the accounting reports (libro auxiliar, comprobante de diario):
// a document's amount on one account; the lines of one document on one date balance.
struct Asiento {
    QString fecha;       // local ISO date-time
    QString comprobante;
    QString tercero;
    QString concepto;    // accounting concept (contabilidad::cuentasEstandar)
    QString detalle;
    Dinero debito, credito;
};

// The register's own entries of the period: each movement recorded by hand against its account
// (other income, expenses paid from the drawer) and each difference found when a shift was
// counted (adjustments), every one against the cash account. What documents
// (sales, notes, instalments, purchases, support documents, payments) move through the drawer is
// booked with the document itself.
void asientosDeCaja(Contexto &c, const Periodo &per, QList<Asiento> &r);
}
