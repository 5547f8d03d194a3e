#pragma once
// Customers of a business: the record as the API sends it and the operations other modules reuse
// (a sale reads the customer it names, the receivables move its balance).
#include "core/base_datos.h"
#include "core/http.h"

#include <QJsonObject>
#include <QString>
#include <optional>


namespace clientes {
// The customer record: money in pesos, flags as booleans, `departamento` and `ciudad` null when
// not chosen. Nothing when the customer does not exist.
std::optional<QJsonObject> ficha(BaseDatos &db, qint64 idCliente);

// Creates a customer of the business from a body of the customer form's shape, with its index
// words and audit entry, under the commercial code given (empty: the next one of the business).
// Refuses with Spanish messages (400 data, 409 a document number the business already has).
// Returns the new id. Rights are the caller's business.
qint64 crear(Contexto &c, qint64 idNegocio, const QJsonObject &datos, const QString &codigo = {});

// The customer record when it belongs to the caller's business; 404 otherwise.
QJsonObject fichaPropia(Contexto &c, qint64 idCliente);

// Adds `centavos` (negative to lower it) to the customer's open receivable balance, inside the
// caller's transaction, at the business time `ahora` (Contexto::ahoraIso). The balance never
// goes below zero.
void ajustarSaldo(BaseDatos &db, qint64 idCliente, qint64 centavos, const QString &ahora);

// The document number as the uniqueness key: composed (NFC), upper case, without dots, dashes or
// blanks; computed here, so both engines compare alike.
QString claveIdentificacion(const QString &identificacion);

// The rights that read customers: "ver" on the customers or on a section whose documents pick one.
QList<Derecho> derechosDeLectura();
}
