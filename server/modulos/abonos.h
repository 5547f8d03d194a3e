#pragma once
// Instalments on an account with a balance (a receivable, a payable): reading the request, the
// state the account must be in, the rounding rule, the guarded lowering of the balance and the
// answer. Each kind keeps its own rows, cash movement and audit text.
#include "common/dinero.h"
#include "core/base_datos.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>

class Contexto;

namespace abonos {
// The kind of account: its table and id column (fixed names of the caller, never from a
// request) and its name in messages ("cuenta por cobrar").
struct Cuenta {
    QString tabla;
    QString columnaId;
    QString nombre;
    QString tablaAbonos;      // its instalments
    QString columnaAbono;     // their id column
};

// An instalment as the body asks it: the account's id (under `columnaId`), `monto` (read by
// `leerMonto`, the kind's own money rule) and `metodo_pago`. 400/422 with Spanish messages; the
// amount must be above zero.
struct Pedido {
    qint64 id = 0;
    Dinero monto;
    QString metodo;
};
using LectorMonto = Dinero (*)(const QJsonObject &, const QString &, const QString &);
Pedido leer(const QJsonObject &b, const Cuenta &k, LectorMonto leerMonto);

// What the account owes; 409 when it was voided or is paid off.
Dinero saldoAbierto(const Cuenta &k, const QJsonObject &cuenta);

// The part of `monto` the account takes. The screens pay whole pesos: an amount that passes a
// balance with cents by what rounding it up adds (under a peso) settles the balance.
Dinero aplicable(Dinero monto, Dinero debe);

// Lowers the balance by `abono` while it covers it: one statement checks and lowers it, so two
// instalments at the same time (another server process) never take it below zero. The row after
// it (`saldo_pendiente` in cents and the columns `devolver` adds, ", origen"); 422 naming the
// balance left when it does not cover the instalment.
QJsonObject bajarSaldo(Contexto &c, const Cuenta &k, qint64 id, Dinero abono, const QString &ahora, const QString &devolver = {});

// The open accounts `select` reads (its ":n" is the business in scope) in `formato`, each passed
// through `ajustar` (when given), with the keys `opcionales` left out where they are null.
QJsonArray abiertas(Contexto &c, const QString &select, const FormatoFila &formato, const QStringList &opcionales,
                    const std::function<void(QJsonObject &)> &ajustar = {});

// The instalments recorded on account `id`, oldest first: id, `fecha_pago`, amount in pesos, method,
// the user's name and the columns `mas` adds (", a.origen").
QJsonArray historial(Contexto &c, const Cuenta &k, qint64 id, const QString &mas = {});

// The answer of a recorded instalment: `mensaje`, its id, the account's id, the new balance and
// whether it is paid off.
QJsonObject respuesta(const QString &mensaje, qint64 idAbono, const Cuenta &k, qint64 id, qint64 nuevoSaldo);
}
