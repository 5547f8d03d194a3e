#pragma once
// Credit notes (returns and annulments) and debit notes (extra charges) on registered sales.
class Contexto;

namespace notas {
// Emits the notes of a sale that waited for its electronic invoice, once the invoice is issued.
void emitirPendientesDeVenta(Contexto &c, qint64 idVenta);
}
