#pragma once
// The accounting reports' entries (libro auxiliar, comprobante de diario) as one SQL statement,
// and the register's own part of them.
#include "core/base_datos.h"
#include "modulos/reporte_periodo.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class Contexto;

namespace reportes {
// One line of the entry every row of a document's statement writes: its accounting concept
// (contabilidad::cuentasEstandar) and detail, and its debit and credit in cents, each as SQL over
// the document's row.
struct LineaSql {
    QString concepto;
    QString detalle;
    QString debito = QStringLiteral("0");
    QString credito = QStringLiteral("0");
};

// The entries of one kind of document: for every row of `desde` ("FROM ... WHERE ...", its own
// conditions after the last " WHERE ") one line
// per `lineas`, with the row's date, voucher and third party (SQL). `bloque` orders the kinds of
// documents among themselves, `id` the documents of one kind on one date, and the lines of one
// document are numbered from `primeraLinea` (then by `pos`). `sinCeros`: lines that move nothing
// are left out.
struct AsientosSql {
    int bloque = 0;
    QString fecha, comprobante, tercero, id;
    QList<LineaSql> lineas;
    QString desde;
    bool sinCeros = true;
    int primeraLinea = 1;
    QString pos = QStringLiteral("0");
    // The columns the concepts of the lines are computed from, when they are few: porConcepto
    // groups the documents by the day and them instead of by each line's concept (the same sums,
    // in more groups), so that an index in that order serves the grouping; and conditions added
    // to the grouping's own (the period's bounds on the day that index can find).
    QStringList agruparPor = {};
    QString condicionesGrupo = {};

    // One row per line: fecha, comprobante, tercero, concepto, detalle, debito, credito, bloque,
    // id, linea, pos.
    QString filas() const;
    // The lines summed by concept (and by day, the first ten characters of their date, with
    // `porDia`) without making a row of each line: one row per group and line number, with clave
    // (the day, or ''), concepto, bloque, linea, how many lines (n, 0 when none), their debits and
    // credits, and with `primeras` the earliest date (fecha, compared with `colacion` after it)
    // and id among them (NULL without).
    QString porConcepto(bool porDia, bool primeras, const QString &colacion) const;
    // filas() of the lines of `conceptos` only, of the documents that meet `condicion` too (SQL
    // over the document's date, "%1", when not empty); empty when none of the lines can be one of
    // them.
    QString filasDe(const QStringList &conceptos, const QString &condicion = {}) const;

private:
    // The lines that may be of `conceptos` (every one when empty), with their numbers: a line
    // whose concept is a literal is left out when it is none of them.
    QList<std::pair<int, LineaSql>> lineasDe(const QStringList &conceptos) const;
    QString filasSql(const QList<std::pair<int, LineaSql>> &l, const QStringList &conceptos, const QString &condicion = {}) const;
};

// The register's own entries of the period, appended to `brazos` with their values in `p` (":n" the
// business): each movement recorded by hand against its account (other income, expenses paid from
// the drawer) and each difference found when a shift was counted (adjustments), every one against
// the cash account. What documents (sales, notes, instalments, purchases, support documents,
// payments) move through the drawer is booked with the document itself.
void asientosDeCaja(const Periodo &per, QList<AsientosSql> &brazos, ParametrosLista &p);
}
