#pragma once
// CotizacionDetalleView: the read-only body of a quotation's detail dialog (the history opens it on
// a row): the state badge, the customer, the validity, the lines, the amounts with the
// withholdings, the total offered and the notes. The record is shown as the list returned it; no
// server call. The state's label and colour, and the dialog's title and subtitle, are here too.
//
//   AppModal::show(this, tituloCotizacionDetalle(c), new CotizacionDetalleView(c), {.subtitle = subtituloCotizacionDetalle(c)});
//   celda = AppCelda::insignia(estadoCotizacion(c));
#include "widgets/shared/app_card.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>

// The state to show: `estado_efectivo`, else `estado`, else empty.
QString estadoEfectivoCotizacion(const QJsonObject &cotizacion);
// The badge of that state: "Borrador" and "Enviada" (info), "Vencida" (warning), "Aceptada"
// (success), "Convertida · " + the sale's code (accent), "Rechazada" and "Anulada" (muted); any
// other value as it is, "—" when empty (muted).
Insignia estadoCotizacion(const QJsonObject &cotizacion);
// `codigo_comercial`, else "Cotización #" + `id_cotizacion`.
QString tituloCotizacionDetalle(const QJsonObject &cotizacion);
// "Fecha: " + date and time ("-") + " · Vence: " + date ("sin vencimiento").
QString subtituloCotizacionDetalle(const QJsonObject &cotizacion);
// The label of the withholding at source: "Retención en la fuente" when ReteIVA or ReteICA are
// above 0, else "Retención"; + " (rate%)" when the quotation names its concept.
QString etiquetaRetencionCotizacion(const QJsonObject &cotizacion);

class CotizacionDetalleView : public QWidget {
    Q_OBJECT
public:
    explicit CotizacionDetalleView(QJsonObject cotizacion, QWidget *parent = nullptr);
    const QJsonObject &cotizacion() const { return cotizacion_; }

private:
    QJsonObject cotizacion_;
};
