#pragma once
// The internal payslip of one employee in one period, as a one-page A4 PDF; and its earnings rows,
// which the payroll screen shows too.
//
//   const QList<ComprobanteNominaPdf::Fila> filas = ComprobanteNominaPdf::filasDevengados(comprobante);
//   co_await ComprobanteNominaPdf::exportar(comprobante, periodo, sesion.json);   // saves and opens it
//   co_await ComprobanteNominaPdf::imprimir(comprobante, periodo, sesion.json, this);
//
// The session record (read as a map: nombre_negocio, nit, direccion_negocio, telefono_negocio)
// heads the page; without one the header reads "ORVANE VEL". It is not the electronic payroll
// document DIAN receives, and its footer says so. Failures of the writer, the disk or the opener
// reach the caller as ErrorExportacion.
#include "common/dinero.h"
#include "pdf/documento_pdf.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QCoroTask>

#include <optional>

class QWidget;

class ComprobanteNominaPdf {
public:
    using Fila = QPair<QString, Dinero>;

    // Earnings in their fixed order (then any other concept, labelled with its key), the
    // itemised overtime and surcharges where `horas_extra` stands, and only amounts above 0.
    static QList<Fila> filasDevengados(const QJsonObject &comprobante);
    // Deductions of the PDF: the fixed order, only amounts above 0.
    static QList<Fila> filasDeducciones(const QJsonObject &comprobante);
    // The label of a concept key ("salud" -> "Salud (4%)"), or the key itself.
    static QString etiqueta(const QString &clave);

    static QCoro::Task<void> exportar(QJsonObject comprobante, QJsonObject periodo, std::optional<QJsonObject> sesion);
    static QCoro::Task<void> imprimir(QJsonObject comprobante, QJsonObject periodo, std::optional<QJsonObject> sesion,
                                      QWidget *padre = nullptr);

    // The document itself, its file base name and its print job name.
    static pdf::Documento construir(const QJsonObject &comprobante, const QJsonObject &periodo, const QJsonObject &sesion);
    static QString slug(const QJsonObject &comprobante, const QJsonObject &periodo);
    static QString nombreTrabajo(const QJsonObject &comprobante, const QJsonObject &periodo);
};
