#pragma once
// The unique codes DIAN defines for electronic documents and the text of their QR code.
// Each code is the SHA-384, in lower-case hexadecimal, of fields written one after the other
// without separators; amounts are pesos with exactly two decimals and a point ("1785000.00").
//
//   CUFE (sales invoice):       NumFac FecFac HorFac ValFac 01 ValImp1 04 ValImp2 03 ValImp3 ValTot NitOFE NumAdq ClTec TipoAmbiente
//   CUDE (credit / debit note): the same fields, with the software PIN in place of the technical key
//   CUDS (support document and its adjustment note):
//                               NumDS FecDS HorDS ValDS 01 ValIva ValTot NumSNO NITABS SoftwarePIN TipoAmbiente
//   CUNE (payroll, adjustment): NumNE FecNE HorNE ValDev ValDed ValTolNE NitNE DocEmp TipoXML SoftwarePIN TipoAmbiente
//
// Dates are YYYY-MM-DD, times HH:MM:SS followed by the offset (-05:00 in Colombia); TipoAmbiente
// is "1" in production and "2" in the test environment; NITs go without the verification digit.
// ValTot (ValTol) is the document's payable amount before withholdings, and the taxes are the ones
// the document charges: withholdings (ReteFuente, ReteIVA, ReteICA) are none of the chain's fields,
// so ValImp3 is the ICA tax, 0.00 on a sale that charges none.
#include "common/dinero.h"

#include <QDateTime>
#include <QString>

namespace codigo_dian {

enum class Clase { CUFE, CUDE, CUDS, CUNE };

struct Campos {
    Clase clase = Clase::CUFE;
    QString numero;              // prefix and consecutive: "SETP990000002"
    QDateTime emitido;           // local time with its offset
    Dinero subtotal;             // value before taxes (payroll: accrued)
    Dinero iva;
    Dinero inc;                  // CUFE, CUDE
    Dinero ica;                  // CUFE, CUDE: the ICA tax charged, never the ReteICA withheld
    Dinero deducciones;          // CUNE
    Dinero total;                // payable total before withholdings (payroll: net paid)
    QString nitEmisor;           // the business's NIT without verification digit
    QString numeroTercero;       // acquirer, seller (CUDS) or employee (CUNE) identification
    QString clave;               // technical key (CUFE) or software PIN (the others)
    QString tipoXml;             // CUNE only: "102" payroll, "103" adjustment
    bool produccion = false;
};

// "1785000.00": pesos with exactly two decimals and a point.
QString importe(Dinero valor);
// "2019-01-16" and "10:53:10-05:00".
QString fecha(const QDateTime &t);
QString hora(const QDateTime &t);

// The concatenated fields, in DIAN's order (what the hash is taken of).
QString cadena(const Campos &c);
// SHA-384 of cadena(c), 96 lower-case hexadecimal digits.
QString codigo(const Campos &c);
// The validation address of a document at DIAN: production or test catalogue.
QString urlValidacion(const QString &codigo, bool produccion);
// The text of the document's QR code: its number, dates, parties, values, code and validation address.
QString textoQr(const Campos &c, const QString &codigo);
// The NIT without verification digit and separators: "900123456-7" -> "900123456".
QString nitSinDv(const QString &nit);
}
