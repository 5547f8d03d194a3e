#pragma once
// Withholdings practised on documents and the certificates built from them.
//
// A document charged with withholdings writes one row per withholding when it is registered,
// inside its own transaction, for the business in scope:
//
//   certificados_retencion::registrar(c, {.tipoDocumento = "venta", .idDocumento = idVenta, .fecha = "2026-03-03",
//       .tercero = "cliente", .idTercero = idCliente, .nombreTercero = ..., .identificacion = ...,
//       .tipo = "fuente", .concepto = "Compras generales", .base = Dinero::pesos(1000000), .tarifaMilesimas = 2500,
//       .valor = Dinero::pesos(25000)});
//
// Customer documents ("venta", "cotizacion", "orden_servicio") name the customer as the party
// withheld from; "compra" and "documento_soporte" name the supplier, and so does a purchase
// return ("devolucion_compra"), whose row takes back, negative, the share of its purchase's
// withholding it carried, and the annulment of a support document ("anulacion_soporte", with the
// document's id), whose rows take back all of the document's on the day it is annulled, as the
// voiding of a service order does ("anulacion_orden_servicio", with the order's id) and of a
// quotation ("anulacion_cotizacion"); a credit note ("nota_credito", with the note's id) takes
// back, negative, its share of its sale's. A quotation's and a service order's rows are what the
// customer would withhold, for the document's certificate: the customers' withholdings report
// counts sales and credit notes only. GET
// "/api/reportes/retenciones/certificado/<tipo>/<id>" certifies one customer document and GET
// "/api/reportes/retenciones-practicadas/certificado?id_negocio&id_proveedor&desde&hasta" the
// withholdings made to one supplier in a period; both answer 404 when there are none.
#include "common/dinero.h"

#include <QList>
#include <QString>

#include <functional>

class Contexto;

namespace certificados_retencion {
struct Retencion {
    QString tipoDocumento;       // venta | cotizacion | orden_servicio | compra | devolucion_compra | documento_soporte
                                 // | anulacion_soporte | anulacion_orden_servicio | anulacion_cotizacion | nota_credito
    qint64 idDocumento = 0;
    QString fecha;               // the document's date, YYYY-MM-DD
    QString tercero;             // cliente | proveedor
    qint64 idTercero = 0;        // 0: none
    QString nombreTercero;
    QString identificacion;
    QString tipo;                // fuente | iva | ica
    QString concepto;
    Dinero base;
    qint64 tarifaMilesimas = 0;  // the rate in thousandths of a percent (2.5 % = 2500)
    Dinero valor;
};

void registrar(Contexto &c, const Retencion &r);
// Takes back every withholding of document (`tipoDocumento`, `idDocumento`) as rows of
// (`tipoReverso`, the same id) on `fecha` (YYYY-MM-DD): one row per party, kind, concept and rate
// with what the document's rows still hold of it, the base and amount negative. Nothing when the
// document has no withholdings.
void revertir(Contexto &c, const QString &tipoDocumento, qint64 idDocumento, const QString &tipoReverso, const QString &fecha);
// Rewrites the withholdings of a document saved again on `fecha` (today, YYYY-MM-DD) without
// changing what earlier days hold: the rows dated `fecha` are dropped, what the earlier rows hold
// is taken back on `fecha` under the document's own kind, and `escribir` registers the
// withholdings the document has now on `fecha`. When those equal what the earlier days hold, the
// day keeps no row at all.
void reemplazar(Contexto &c, const QString &tipoDocumento, qint64 idDocumento, const QString &fecha, const std::function<void()> &escribir);
// The share of its sale's customer withholdings that a credit note takes back when the sale's
// notes have credited its lines' value (cents) up to `antes` before it and up to `hasta` with it:
// one per withholding row of the sale, the row's value and base over the sale's lines as credited
// up to `hasta`, less the same up to `antes` (exact integer cents, rounded half away from zero);
// once the notes credit the whole sale (`hasta` reaches its lines, or `completa`: the note credits
// the last of it), all that is left of the row, so the notes of a sale together take back each row
// exactly. Positive amounts; a row whose share comes to nothing is left out.
QList<Retencion> parteDeNotaCredito(Contexto &c, qint64 idVenta, qint64 antes, qint64 hasta, bool completa);
// Takes back `partes` (from parteDeNotaCredito) for credit note `idNotaCredito`, already stored,
// as rows of ("nota_credito", the note's id) on the note's date, negative.
void acreditar(Contexto &c, qint64 idNotaCredito, const QList<Retencion> &partes);
}
