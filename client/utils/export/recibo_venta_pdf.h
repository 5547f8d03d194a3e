#pragma once
// The receipt of one registered sale on the 80 mm roll: the business header with its logo, the
// kind of document, the sale data, the lines with their values before tax, the tax breakdown and
// the withholdings, the payment, the DIAN validation with its QR code, and the footer with the
// business's legal text. DesgloseRecibo computes the breakdown it prints (the quotation PDF uses
// it too).
//
//   try {
//       co_await ReciboVentaPdf::imprimir(venta, sesion.json, logo, {.efectivoRecibido = recibido, .cambio = cambio}, this);
//   } catch (const ErrorExportacion &e) {
//       OrvaneToast::warning(this, "No se pudo abrir la impresión del recibo: " + e.texto());
//   }
//
// The printed rows always add up to the printed TOTAL: subtotal + IVA + consumption tax + tip
// − withholding at source − ReteIVA − ReteICA, the IVA being the remainder that takes up the
// rounding of the line bases.
#include "common/dinero.h"
#include "pdf/documento_pdf.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

class QWidget;

// One printed line: its value before tax, rounded to whole pesos.
struct LineaRecibo {
    QString descripcion;
    double cantidad = 0;
    Dinero valorUnitario;
    Dinero base;
};

struct DesgloseRecibo {
    QList<LineaRecibo> lineas;
    Dinero subtotal;
    Dinero iva;
    Dinero retencion;
    Dinero propina;
    Dinero inc;
    QString etiquetaInc;            // " (8%)" when every INC line has one rate above 0
    Dinero total;
    QString etiquetaIva;            // " (19%)" when every IVA line has one rate above 0
    std::optional<double> porcentajeRetencion;   // `tarifa_retencion` as received
    Dinero reteiva;
    Dinero reteica;

    // The breakdown of a sale (or of a quotation record with the same keys).
    static DesgloseRecibo de(const QJsonObject &venta);
    // |IVA| of at least half a peso, or no consumption tax: the IVA row is printed.
    bool mostrarIva() const;
    // " (19%)" for exactly one distinct rate above 0 (one decimal when not whole: " (2.5%)");
    // otherwise empty.
    static QString etiquetaTarifa(const QList<double> &tasas);
};

class ReciboVentaPdf {
public:
    // The cash received and the change of the charge just made; when not given, the sale's own.
    struct Cobro {
        std::optional<Dinero> efectivoRecibido;
        std::optional<Dinero> cambio;
    };
    static constexpr const char *kVersion = "1.2.6";

    // The receipt as a document, without printing. `sesion` is the signed-in user's record
    // (`nombre_negocio`, `nit`, `direccion_negocio`, `telefono_negocio`,
    // `ajustes_operativos.doc_pie_legal`); an empty one prints the defaults.
    static pdf::Documento documento(const QJsonObject &venta, const QJsonObject &sesion, const std::optional<QByteArray> &logo,
                                    const Cobro &cobro = {});
    // Builds the receipt and opens the print dialog over `padre` with the job name
    // "Recibo " + `codigo_comercial` (else `id_venta`). Completes when the dialog is done; a
    // failure throws ErrorExportacion.
    static QCoro::Task<void> imprimir(QJsonObject venta, QJsonObject sesion, std::optional<QByteArray> logo, Cobro cobro,
                                      QWidget *padre = nullptr);
    // "Guardar PDF": the same receipt written to a PDF file the user picks ("recibo_<codigo>.pdf"
    // offered); the path, or nothing when cancelled. A failure throws ErrorExportacion.
    static QCoro::Task<std::optional<QString>> guardarPdf(QJsonObject venta, QJsonObject sesion, std::optional<QByteArray> logo,
                                                          QWidget *padre = nullptr);
};
