#pragma once
// The cash register as other modules use it: sales need the seller's open shift and record
// their payments into it.
#include <QString>
#include <optional>

class BaseDatos;
class Contexto;

namespace caja {
// The open shift of a user in a business (after closing any shift forgotten on an earlier day of
// the business clock), or nothing.
std::optional<qint64> turnoAbierto(Contexto &c, qint64 idNegocio, qint64 idUsuario);
// The same with the branch the shift was opened in (0: none), in one read with the forgotten ones.
struct Turno {
    qint64 id = 0;
    qint64 idSede = 0;
};
std::optional<Turno> turnoYSede(Contexto &c, qint64 idNegocio, qint64 idUsuario);

// One payment of a sale recorded into a shift, inside the caller's transaction. Only cash
// ("Efectivo") counts for the drawer's figures; other methods are kept for the record.
// `tipo` is "entrada" (a sale, a collection) or "salida" (a refund).
struct PagoEnCaja {
    qint64 idCajaSesion = 0;
    QString tipo = QStringLiteral("entrada");
    QString categoria = QStringLiteral("venta");
    QString origen = QStringLiteral("Venta");
    QString concepto;
    QString metodoPago = QStringLiteral("Efectivo");
    qint64 montoCentavos = 0;
    // The sale, payment or note. Only a movement recorded by hand has none: the accounting
    // reports book those by their category (documents book their own).
    std::optional<qint64> idReferencia;
    bool hastaElEfectivo = false;         // an exit refused (422) beyond the cash expected in the drawer
};
// Records it; returns the movement id. 409 when the shift is not open. The shift's row stays
// locked until the transaction ends, so the check of the drawer and the movement are one step
// for concurrent requests (other server processes too).
qint64 registrarPago(Contexto &c, const PagoEnCaja &pago);
}
