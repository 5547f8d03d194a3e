#pragma once
// Payment parts of a charge and the rules every charge applies to them (the point of sale, the
// charge of a table account or a service order, the conversion of a quotation): the accepted
// methods, what counts as cash, what is still missing, validation against the total, the equal
// split and the customer's credit-limit text. Pure functions; no view, no server call.
//
// Amounts are the shared money type (integer cents), so "rounded to cents" is exact: a typed
// amount is whole pesos, an equal split carries cents, a part made from a total is that total.
//
//   const auto error = formas_pago::validarPagos(pagos, esCredito, total);   // nothing: acceptable
//   boton->setEnabled(!error);
//   const QJsonObject campos = desglose_pagos::camposPagoParaBody(pagos, esCredito, total);
//   formas_pago::dividirEnPartesIguales(3, Dinero::pesos(100000))   // 33.333,33 33.333,33 33.333,34
#include "common/dinero.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One payment part.
struct FormaPago {
    QString metodo;                         // "Efectivo", "Transferencia" or "Datáfono"
    Dinero monto;
    std::optional<QString> referencia;      // voucher or transfer number

    // Every argument given replaces the old value; one left out keeps it (so a reference cannot be
    // cleared this way: build a new part instead).
    FormaPago copyWith(std::optional<QString> metodo = std::nullopt, std::optional<Dinero> monto = std::nullopt,
                       std::optional<QString> referencia = std::nullopt) const;
    // {metodo, monto (a JSON number), referencia trimmed, only when it is not blank}
    QJsonObject toJson() const;
    // A part as a stored sale carries it: `monto` missing (or not a number) counts 0.
    static FormaPago fromJson(const QJsonObject &o);
    bool operator==(const FormaPago &) const = default;
};

namespace formas_pago {
inline const QString kEfectivo = QStringLiteral("Efectivo");
inline const QString kTransferencia = QStringLiteral("Transferencia");
inline const QString kDatafono = QStringLiteral("Datáfono");
inline const QString kMixto = QStringLiteral("Mixto");
inline const QString kCredito = QStringLiteral("Crédito");
inline const QString kContado = QStringLiteral("Contado");

// "Efectivo", "Transferencia", "Datáfono": the only methods a charge accepts (exact text).
const QStringList &metodosAceptados();
// The part of every new row: ("Efectivo", 0), no reference.
FormaPago filaNueva();

Dinero sumaPagos(const QList<FormaPago> &pagos);
// total − the parts: positive is still to cover, negative is an excess, zero is exact.
Dinero faltantePara(const QList<FormaPago> &pagos, Dinero total);
// The method, trimmed and in lower case, is "efectivo", "contado" or "cash".
bool esEfectivo(const QString &metodo);
// The cash part of a payment: the sum of the parts whose method is cash.
Dinero efectivoDe(const QList<FormaPago> &pagos);
// "Efectivo" for no parts; the method all parts share (exact text); otherwise "Mixto".
QString metodoCabecera(const QList<FormaPago> &pagos);
// Nothing when the parts are acceptable for the total, else the first message, in this order:
// an unknown method, an amount not above zero, an excess, a shortfall on a cash sale, a credit
// sale with nothing left owing. An empty list is always acceptable.
std::optional<QString> validarPagos(const QList<FormaPago> &pagos, bool esCredito, Dinero total);
// The longest credit term of a sale, in days: a sale takes 1 to this many.
inline constexpr int kDiasCreditoMax = 3650;
// Nothing when the credit days typed for a sale can be sent, else why not ("Los días de crédito
// deben estar entre 1 y 3650."). A field left empty is the caller's default term and passes;
// `ceroEsDefecto`: a 0 stands for that default too (it is then not sent) and passes.
std::optional<QString> errorDiasCredito(const QString &texto, bool ceroEsDefecto);
// `partes` amounts adding up to the total; the remainder in cents goes to the last one.
// Empty for fewer than one part.
QList<Dinero> dividirEnPartesIguales(int partes, Dinero total);
// "Cupo disponible: $ 400.000 (cupo $ 500.000, ya debe $ 100.000)", or the notice that the
// customer has no credit limit. `formato` is the caller's money format.
QString textoCupoCredito(const std::optional<QJsonObject> &cliente, const std::function<QString(Dinero)> &formato);
}
