#pragma once
// What the business sold, read once from the documents that record it: each sale at its full
// value on its own date, each credit note taking back what it credits on the note's date, each
// debit note adding what it charges on its own date. Every sales figure (the sales and IVA
// reports, the home panel, the history's day figures) reads these, so they agree wherever they
// are shown and with the accounting export.
//
// One base everywhere: what was sold is the value before taxes plus its taxes (IVA and the
// consumption tax), before the customer's withholdings and without tips, so a row's subtotal
// plus its taxes is its total, and a sale's lines add up to the sale.
#include "common/dinero.h"

#include <QDate>
#include <QString>

#include <map>

class BaseDatos;

namespace cifras_ventas {
// The sales ledger by document as the derived table "m": one row per sale, per credit note
// (negative) and per debit note, with id_negocio, id_venta, id_sede (the sale's branch), fecha
// (the document's own date-time), documento ('venta', 'nota_credito' or 'nota_debito'),
// id_documento, codigo (the document's code), subtotal (before taxes), iva, inc and total
// (subtotal + iva + inc).
QString documentos();

// The same ledger by line as the derived table "l": one row per sale line, per credit-note line
// (negative, quantity included) and per debit-note charge, with id_negocio, id_venta, id_sede,
// fecha, documento, codigo, posicion, tipo_item ('producto', 'servicio', or 'cargo' for a debit
// note's charge), id_producto, id_servicio, nombre, cantidad, base, impuesto, total (base +
// impuesto), tributo ('IVA' or 'INC') and iva_rate.
QString lineas();

// The lines of `donde` (conditions over "l", as of lineas()) grouped by `claves` (columns of "l")
// within each kind of document, as the derived table "l": the keys and `sumas` (aggregates over
// "l", each named), one row per kind of document and group. Summed again by the keys (a count
// of lines summed, a greatest value taken again) they are what lineas() grouped by them gives.
QString lineasPor(const QString &claves, const QString &sumas, const QString &donde);

// The documents of `donde` (conditions over "m") added up by sale, as the derived table "p":
// id_venta, fecha (the first document's), subtotal, impuestos, total and ventas (1 when the sale
// itself is among the documents, 0 for notes alone). A sale whose credit notes among them took
// all of it back counts as no sale there, and is left out, as if never made, unless its debit
// notes among them charged something.
QString porVenta(const QString &donde);

// The documents of `donde` (conditions over "m") added up by day, as the derived table "p": dia
// (reportes::diaSql of the date), subtotal, impuestos, total and ventas, one row per day: the
// same figures as porVenta's of each day's documents summed by day, without a group of each sale
// (only a sale with credit notes among them is taken on its own).
QString dias(const QString &donde);

// What a business sold day by day from `desde` to the day before `hasta` (days without sales
// absent): the total and how many sales were made (one voided the same day is none).
struct Dia {
    Dinero total;
    qint64 ventas = 0;
};
std::map<QString, Dia> porDia(BaseDatos &db, qint64 idNegocio, const QDate &desde, const QDate &hasta);
}
