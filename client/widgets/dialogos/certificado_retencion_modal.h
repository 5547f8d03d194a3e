#pragma once
// The withholding certificate: what the business withheld from a customer on one document, or
// from a supplier over a period (at source, ReteIVA, ReteICA: base, rate and amount, totals per
// kind). The server builds it; this dialog shows it.
//
//   if (tieneRetencionesPracticadas(venta))
//       fila->addWidget(new BotonCertificadoRetencion(QStringLiteral("venta"), idVenta));
//   CertificadoRetencionModal::showProveedor(this, inicio, fin, idNegocio, idProveedor);
#include "widgets/shared/app_button.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <optional>

// True when the document's `valor_retencion`, `valor_reteiva` or `valor_reteica` is above 0
// (a missing value, or one that is not a number, counts as 0) and it is not voided (`estado`
// "anulada": a voided sale, quotation or service order took its withholdings back).
bool tieneRetencionesPracticadas(const QJsonObject &documento);

class CertificadoRetencionModal {
public:
    // The certificate of a customer document ("venta", "cotizacion", "orden_servicio"); the
    // error toast "No se pudo cargar el certificado de retención" when there is none.
    static QCoro::Task<> show(QWidget *contexto, qint64 idDocumento, QString tipo);
    // The certificate of a supplier over a period; the error toast "No hay retenciones
    // practicadas a este proveedor en el período" when there is none.
    static QCoro::Task<> showProveedor(QWidget *contexto, std::optional<QDate> desde, std::optional<QDate> hasta, qint64 idNegocio,
                                       qint64 idProveedor);
    // The dialog's body for a certificate, with the heading of the withheld party.
    static QWidget *construir(const QJsonObject &certificado, const QString &encabezadoRetenido);
    // Labels of the kinds: "Retención en la fuente", "ReteIVA", "ReteICA"; any other kind as it is.
    static QString etiquetaTipo(const QString &tipo);
};

// "Ver certificado de retención": a small ghost button that opens the certificate of one document.
class BotonCertificadoRetencion : public AppButton {
    Q_OBJECT
public:
    BotonCertificadoRetencion(QString tipo, qint64 idDocumento, QWidget *parent = nullptr);
    QString tipo() const { return tipo_; }
    qint64 idDocumento() const { return idDocumento_; }

private:
    QString tipo_;
    qint64 idDocumento_;
};
