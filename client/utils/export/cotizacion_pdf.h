#pragma once
// The paper of a quotation: flowing A4 pages (header with the logo and the business, the validity
// band, the customer, the line table that continues over pages between rows, the totals, the
// notes and the footer that says it is no invoice) or one page of the 80 mm roll, as tall as its
// content. Everything it prints comes from the quotation record, the business identity and the
// logo given; the figures come from DesgloseRecibo, like the sale receipt's.
//
//   const QByteArray bytes = CotizacionPdf::construir(cotizacion, negocio, logo, false);   // A4
//   co_await CotizacionPdf::imprimir(cotizacion, negocio, logo, true, this);              // roll
//   // a failure throws ErrorExportacion
#include "pdf/documento_pdf.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <optional>

class QWidget;

class CotizacionPdf {
public:
    // `negocio`: {nombre_negocio, nit, direccion_negocio, telefono_negocio}, any of them missing.
    static pdf::Documento documento(const QJsonObject &cotizacion, const QJsonObject &negocio, const std::optional<QByteArray> &logo, bool rollo);
    static QByteArray construir(const QJsonObject &cotizacion, const QJsonObject &negocio, const std::optional<QByteArray> &logo, bool rollo);
    // Opens the print dialog with the job name "Cotizacion " + the code (else the id).
    static QCoro::Task<void> imprimir(QJsonObject cotizacion, QJsonObject negocio, std::optional<QByteArray> logo, bool rollo,
                                      QWidget *padre = nullptr);
    static QString nombreTrabajo(const QJsonObject &cotizacion);
    // "cotizacion_" + the code (else the id) with every run of other characters than A-Z, a-z and
    // 0-9 as one "_", dated: "cotizacion_COT_0007_20261214_165500.pdf".
    static QString nombreArchivo(const QJsonObject &cotizacion);
    // The identity printed, from the signed-in user's record.
    static QJsonObject negocioDe(const QJsonObject &sesion);
};
