#pragma once
// Withholding at source (retención en la fuente) under Colombian rules: the tax unit (UVT) of
// each year as DIAN fixes it, and the concepts with their minimum bases and rates. The point of
// sale, service orders, quotations and purchases compute with these; the client only lists them.
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace retenciones {
struct Concepto {
    QString codigo;
    QString nombre;
    int baseUvt;              // no withholding below this many UVT (documents from 1 June 2025)
    double rateDeclarante;    // fraction, when the payee files an income-tax return
    double rateNoDeclarante;  // fraction, when the payee does not
    int baseUvtAnterior = -1; // the minimum base of documents dated before 1 June 2025; -1: the same
};

// The first day of the minimum bases of Decreto 0572 de 2025 (2025-06-01).
QDate inicioBasesVigentes();
// UVT in pesos of a taxable year (the latest known year for later ones).
qint64 uvt(int anio);
// Concepts in the order they are offered.
const QList<Concepto> &conceptos();
std::optional<Concepto> concepto(const QString &codigo);
// A base in UVT turned into pesos, rounded as DIAN rounds values fixed in UVT.
qint64 basePesos(int baseUvt, qint64 valorUvt);
// The concept's minimum base for a document dated `fecha`: in UVT, and in pesos at the UVT of
// that date's year.
int baseUvt(const Concepto &c, const QDate &fecha);
qint64 basePesos(const Concepto &c, const QDate &fecha);
// The withholding of a payment (its base without taxes, in cents) on a document dated `fecha`:
// 0 below the concept's base of that date.
qint64 calcular(const Concepto &c, qint64 baseCentavos, bool declarante, const QDate &fecha);
// The answer of GET /api/config/retenciones for the business's current day.
QJsonObject configuracion(const QDate &hoy);
}
