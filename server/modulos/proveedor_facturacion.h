#pragma once
// Electronic documents before DIAN through the business's account with the electronic-invoicing
// provider. Sales, credit and debit notes, support documents and payroll emit through one
// interface, ProveedorFacturacion, inside their own write transaction, for the business in scope
// of their request (`c.negocio()`):
//
//   facturacion::Documento d;
//   d.origen = "venta";  d.idOrigen = idVenta;  d.tipo = facturacion::Tipo::Factura;
//   d.subtotal = ...;  d.iva = ...;  d.total = ...;       // Dinero
//   d.identificacionTercero = cliente.numeroDocumento;
//   const facturacion::Emision e = facturacion::proveedor(c.srv)->emitir(c, d);
//   // e.numero ("SETP990000002"), e.codigo (the CUFE), e.qrUrl, e.estado, e.mensaje
//
// What emitir does: it takes the numbering range chosen for the kind in the business's settings,
// gives the document the next number of that range (the numbering series "fe_rango:<id>" of
// core/numeracion.h, inside the caller's transaction, so two cashiers never get the same one and
// a refused write gives its number back), computes its CUFE/CUDE/CUDS/CUNE as DIAN defines it
// (modulos/codigo_dian.h) and the text of its QR code, stores the electronic document, and sends
// it to the provider. The outcome is the document's state: "emitida" (validated), "rechazada"
// (the provider or DIAN refused it: `mensaje` says why) or "pendiente" (no answer in time). A
// rejected or pending document keeps its number and code; `reintentar` sends it again.
//
// emitir refuses, raising ErrorApi 422 with a Spanish message and writing nothing, when
// electronic invoicing is off or its credentials are incomplete, no range is chosen for the kind,
// or the range is inactive, not yet valid, expired or used up. The caller's transaction then
// rolls back unless it catches the error. Emitting again for the same (origen, idOrigen) returns
// the document already stored, unchanged.
//
// The provider here is simulated by the server (ProveedorSimulado); the setting `fe_simulacion`
// makes it refuse everything ("rechazar") or never answer in time ("sin_respuesta").
#include "common/dinero.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

class Contexto;
class Servicios;

namespace facturacion {

// DIAN document kinds; each takes its numbering range from one key of the settings.
enum class Tipo { Factura, NotaCredito, NotaDebito, DocumentoSoporte, NotaAjusteSoporte, Nomina, NotaAjusteNomina };
// "factura", "nota_credito", "nota_debito", "documento_soporte", "nota_ajuste_soporte", "nomina",
// "nota_ajuste_nomina": the keys the resolution dialog sends.
QString clave(Tipo t);
std::optional<Tipo> tipoDeClave(const QString &clave);

enum class Estado { Pendiente, Emitida, Rechazada };
QString texto(Estado e);   // "pendiente", "emitida", "rechazada"

// One document to emit.
struct Documento {
    QString origen;                  // the local document's kind: "venta", "nota_credito", "nomina", ...
    qint64 idOrigen = 0;             // and its id
    Tipo tipo = Tipo::Factura;
    QDateTime emitidoEn;             // with its UTC offset; invalid: now, on the business's clock
    Dinero subtotal;                 // before taxes (payroll: accrued)
    Dinero iva;
    Dinero inc;
    Dinero ica;                      // ICA tax charged (never the ReteICA withheld)
    Dinero deducciones;              // payroll only
    Dinero total;                    // payable total before withholdings (payroll: net paid)
    QString identificacionTercero;   // customer, seller or employee identification (no verification digit)
    QJsonObject detalle;             // kept with the document for the provider (lines, references)
};

// An electronic document as stored.
struct Emision {
    qint64 idDocumentoFe = 0;
    qint64 idNegocio = 0;
    QString origen;
    qint64 idOrigen = 0;
    Tipo tipo = Tipo::Factura;
    qint64 idRango = 0;
    QString prefijo;
    qint64 consecutivo = 0;
    QString numero;                  // prefix + consecutive
    QString emitidoEn;               // local "2026-03-03T14:05:09"
    QString codigo;                  // CUFE, CUDE, CUDS or CUNE
    QString qr;                      // the QR code's text
    QString qrUrl;                   // DIAN's validation address of the document
    Estado estado = Estado::Pendiente;
    QString mensaje;
    int intentos = 0;

    // As the documents carry it: numero_dian, cufe, qr_url, qr, estado_dian, mensaje_dian, ...
    QJsonObject json() const;
};

// What an account operation of the settings dialog answers: ok and a message, extra keys, and
// the HTTP status to answer with.
struct ResultadoCuenta {
    bool ok = false;
    QString mensaje;
    QJsonObject datos;
    int status = 200;
};

// A DIAN resolution (or, for kinds without one, a numbering) the business registers.
struct Resolucion {
    Tipo tipo = Tipo::Factura;
    QString prefijo;
    QString numero;                  // the resolution number; empty for kinds that have none
    qint64 consecutivo = 0;          // the next number to emit
};

class ProveedorFacturacion {
public:
    virtual ~ProveedorFacturacion() = default;

    // Documents of the business in scope (see above).
    virtual Emision emitir(Contexto &c, const Documento &d) = 0;
    // Sends again a stored document that is not "emitida"; an emitted one comes back unchanged.
    // 404 when (origen, idOrigen) has no electronic document.
    virtual Emision reintentar(Contexto &c, const QString &origen, qint64 idOrigen) = 0;
    // Voids the emitted payroll document of (origen, idOrigen) with `eliminacion`, a payroll
    // adjustment note (Tipo::NotaAjusteNomina) of the deletion kind: it is emitted with no values,
    // for the same employee, and its detail receives the number, CUNE and date of the voided one.
    // When that deletion note exists already it is sent again (or returned when validated).
    // 404 when (origen, idOrigen) has no electronic document; 422 when it is not a payroll
    // document or DIAN has not validated it.
    virtual Emision anular(Contexto &c, const QString &origen, qint64 idOrigen, const Documento &eliminacion) = 0;

    // The account of the business in scope, for the settings dialog: check the stored
    // credentials; download the numbering ranges DIAN authorised; register a resolution so its
    // range can be chosen.
    virtual ResultadoCuenta probar(Contexto &c) = 0;
    virtual ResultadoCuenta sincronizar(Contexto &c) = 0;
    virtual ResultadoCuenta registrarResolucion(Contexto &c, const Resolucion &r) = 0;
};

// The provider this server talks to.
std::unique_ptr<ProveedorFacturacion> proveedor(Servicios &srv);

// True when documents of the business in scope are to be emitted: electronic invoicing is on and
// its credentials are complete (what the charge screens check before offering it).
bool activa(Contexto &c);
// The electronic document of a local document of the business in scope, when it has one.
std::optional<Emision> emisionDe(Contexto &c, const QString &origen, qint64 idOrigen);
}
