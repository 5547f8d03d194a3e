#pragma once
// Electronic documents of sales and notes before DIAN, as selling sees them: whether the business
// emits, emit one document, send a rejected or pending one again. By default it is the business's
// account with the electronic-invoicing provider (modulos/proveedor_facturacion.h), which numbers
// the document, computes its CUFE/CUDE and QR address and answers its state.
#include "common/dinero.h"

#include <QJsonObject>
#include <QString>
#include <memory>

class Contexto;

namespace emision {

// One document of the business in scope to emit.
struct Documento {
    QString origen;                  // "venta", "nota_credito", "nota_debito"
    qint64 idOrigen = 0;
    QString tipo;                    // "factura", "nota_credito", "nota_debito"
    Dinero subtotal;
    Dinero iva;
    Dinero inc;
    Dinero ica;                      // ICA tax charged; a withholding is never a tax of the document
    Dinero total;                    // payable amount before withholdings
    QString identificacionTercero;
    QJsonObject detalle;             // lines, withholdings and references the provider carries
};

// The document's state after an attempt.
struct Resultado {
    QString estado;                  // "pendiente", "emitida", "rechazada"
    QString numero;                  // DIAN number
    QString codigo;                  // CUFE (invoice) or CUDE (note)
    QString qrUrl;
    QString mensaje;
    QJsonObject json() const;        // {estado_dian, numero_dian, cufe, qr_url, mensaje}
    // The answer of an emission retry: `ok` (and `success`) when the document is issued, the
    // state under `resultado`, the text under `mensaje` (and `error` when not issued), and the
    // document itself under `clave`.
    QJsonObject respuestaReintento(const QString &clave, const QJsonObject &documento) const;
};

class Emisor {
public:
    virtual ~Emisor() = default;
    // Documents of the business in scope go to DIAN: electronic invoicing on with complete
    // credentials.
    virtual bool activa(Contexto &c) = 0;
    // Inside the caller's transaction. Raises ErrorApi (4xx) when the document cannot be numbered.
    virtual Resultado emitir(Contexto &c, const Documento &d) = 0;
    // Sends again a document that is not "emitida"; an emitted one comes back unchanged.
    virtual Resultado reintentar(Contexto &c, const QString &origen, qint64 idOrigen) = 0;
};

// The emitter in use.
Emisor &emisor();
// Replaces it (tests script the provider's answers with one of their own); nullptr restores the
// provider's.
void usar(std::unique_ptr<Emisor> e);
}
