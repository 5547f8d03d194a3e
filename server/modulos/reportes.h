#pragma once
// Pieces shared by the report endpoints ("/api/reportes", the home panel's figures): a report
// document's parts and the reading of a period from the query.
//
// A report document is {titulo, subtitulo?, periodo {desde, hasta}?, columnas [{clave, etiqueta,
// tipo, alinear}], filas [...], totales {...}, meta {...}}; money goes out in pesos.
#include "common/dinero.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

class Contexto;

namespace reportes {
// One column of a document ("texto", "moneda", "numero", "porcentaje" or "fecha"; "izq", "der", "centro").
QJsonObject columna(const QString &clave, const QString &etiqueta, const QString &tipo = QStringLiteral("texto"),
                    const QString &alinear = QStringLiteral("izq"));

// Cents as stored (or summed: PostgreSQL sums arrive as NUMERIC text) in pesos for the wire.
QJsonValue pesos(const QJsonValue &centavos);
Dinero dinero(const QJsonValue &centavos);

// A date of the query (YYYY-MM-DD; 400 when it is not one); nothing when absent or empty.
std::optional<QDate> fechaDe(const Contexto &c, const QString &clave);

// The query's `desde` and `hasta` (YYYY-MM-DD, each optional; 400 when not a date or reversed).
struct Periodo {
    std::optional<QDate> desde;
    std::optional<QDate> hasta;
    static Periodo leer(const Contexto &c);
    // Conditions on a local ISO date-time text column, appended with their parameters.
    void condiciones(const QString &columna, QStringList &cond, QList<std::pair<QString, QVariant>> &p) const;
    // {desde, hasta} of the document, or an empty object when neither is set.
    QJsonObject json() const;
};
}
