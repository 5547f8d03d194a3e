#pragma once
// One numbering service for every series of a business: product and customer codes, adjustment
// and register-shift numbers, and the sale, note, purchase and payroll numbers to come.
//
//   const qint64 n = numeracion::siguiente(c.db, negocio, QStringLiteral("venta"));
//
// The number is taken inside the caller's transaction, by one statement on the row of the series:
// a second writer waits until the first ends (both engines), so two requests never get the same
// number, and a request that is refused or fails gives its number back with everything else, so
// the series has no gaps.
#include <QString>

class BaseDatos;

namespace numeracion {
qint64 siguiente(BaseDatos &db, qint64 idNegocio, const QString &serie);

// Thousands of numbers of one series in one transaction (the whole-business import): the series'
// row is locked and read once, the numbers are handed out here, and the last one given is written
// back by cerrar() before the transaction commits. Updating one row thousands of times in one
// transaction costs PostgreSQL a longer walk past its old versions on every update.
class Bloque {
public:
    Bloque(BaseDatos &db, qint64 idNegocio, const QString &serie);
    qint64 siguiente() { return ++ultimo_; }
    void cerrar();

private:
    BaseDatos &db_;
    qint64 negocio_;
    QString serie_;
    qint64 leido_ = 0, ultimo_ = 0;
};
}
