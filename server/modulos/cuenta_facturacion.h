#pragma once
// The electronic-invoicing settings of a business as the server keeps them (table fe_config), for
// the routes of /api/facturacion-electronica and for the provider. The provider's secrets are in
// clear only inside a Cuenta: they never go into an answer, an audit entry or a log.
#include "modulos/proveedor_facturacion.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class Contexto;

namespace facturacion {

// The six range keys of the settings in display order, with the kind each one numbers.
struct ClaveRango {
    QString clave;
    Tipo tipo;
};
const QList<ClaveRango> &clavesRango();
// The settings key whose range numbers a kind ("fe_numbering_range_nomina" for both payroll kinds).
QString claveRangoDe(Tipo t);
// The catalogue a kind's ranges belong to: "numbering_ranges" or "numbering_ranges_nomina".
QString catalogoDe(Tipo t);
// How the provider names the kind in its catalogues ("Factura electrónica de Venta", ...).
QString documentoProveedor(Tipo t);
// Kinds DIAN issues a resolution number (and technical key) for: invoices and support documents.
bool exigeResolucion(Tipo t);

struct Cuenta {
    qint64 idNegocio = 0;
    bool activa = false;
    QString ambiente = QStringLiteral("sandbox");
    QString email;
    QString clientId;
    QString clientSecret;
    QString password;
    QString pinSoftware;
    QString municipioDefecto;
    QJsonObject rangos;              // the six range keys, as saved
    QString sincronizadoEn;

    bool credencialesCompletas() const;
    bool produccion() const { return ambiente == QStringLiteral("produccion"); }
    // The range chosen for a kind: its id, or nothing (0, "0", "" or missing).
    std::optional<qint64> rangoElegido(Tipo t) const;
    // The settings as GET /config answers them (`ConfigFacturacion`): no secret in it.
    QJsonObject json() const;
};

// The stored settings of the business in scope, or the defaults when it has none. A stored
// secret that does not open with the server's key (the key changed) reads as missing, so it must
// be entered again.
Cuenta leerCuenta(Contexto &c);
// Writes the settings, the secrets encrypted.
void guardarCuenta(Contexto &c, const Cuenta &cuenta);

// The numbering series of a range's numbers (core/numeracion.h).
QString serieDe(qint64 idRango);
// SELECT of the ranges with the next number each would give (`siguiente`), alias r; finish it
// with WHERE/ORDER. rangoJson reads its rows.
QString consultaRangos();
// One numbering range as the catalogues list it (`RangoNumeracion`).
QJsonObject rangoJson(const QJsonObject &fila, const QDate &hoy);
}
