#pragma once
// VentaDetalleView: the read-only body that shows one stored sale (DocumentoVenta): its state and
// DIAN badges, the customer, the lines with their modifiers, the amounts with IVA, the other
// taxes, the withholdings and the tip, the payment parts and the invoiced total. The sales
// history shows it in its detail dialog. The pure formatting the history shares (the dialog's
// title and subtitle, the state badge, the other-tax rows) is here too.
//
//   AppModal::show(this, tituloVentaDetalle(v), new VentaDetalleView(v), {.subtitle = subtituloVentaDetalle(v)});
//   if (const auto b = estadoVenta(v.estado())) celda = AppCelda::insignia(*b);
#include "models/documento_venta.h"
#include "widgets/shared/app_card.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

// "Venta " + the sale number.
QString tituloVentaDetalle(const DocumentoVenta &v);
// "Fecha: " + `fecha` as "dd/MM/yyyy HH:mm" + " · " + the payment method in sentence case.
QString subtituloVentaDetalle(const DocumentoVenta &v);
// First character upper case, the rest lower case ("MIXTO" -> "Mixto"); empty stays empty.
QString enFrase(const QString &texto);

// The badge of the sale's own state: "Anulada" (danger), "Devuelta parcial" (warning); nothing
// for a sale in force.
std::optional<Insignia> estadoVenta(const QString &estado);
// "Factura electrónica" (accent) for "factura", "Doc. equivalente POS" (info) for "equivalente".
std::optional<Insignia> tipoDocumentoVenta(const QString &tipo);
// "En cola DIAN" (warning), "Emitida DIAN" (success), "Rechazada DIAN" (danger).
std::optional<Insignia> estadoDianVenta(const std::optional<QString> &estado);

// A tax other than IVA as the detail shows it: "Impuesto al consumo (8%)" and its amount.
struct OtroTributo {
    QString etiqueta;
    Dinero valor;
    bool operator==(const OtroTributo &) const = default;
};
// Entries of `impuestos` above 0, in order; the percentage (valor / base, whole, halves away
// from zero) is appended when the base is above 0.
QList<OtroTributo> filasOtrosTributos(const DocumentoVenta &v);
// The IVA row is left out only when the IVA is 0 and other taxes are shown instead.
bool mostrarFilaIva(const DocumentoVenta &v);
// ReteIVA or ReteICA above 0: the withholding at source is then labelled "Retención en la fuente".
bool tieneRetencionesNuevas(const DocumentoVenta &v);
// The label of the withholding at source: "Retención" or "Retención en la fuente", with " (2.5%)"
// when the sale names its concept and rate.
QString etiquetaRetencion(const DocumentoVenta &v);

class VentaDetalleView : public QWidget {
    Q_OBJECT
public:
    explicit VentaDetalleView(DocumentoVenta venta, QWidget *parent = nullptr);
    const DocumentoVenta &venta() const { return venta_; }

private:
    DocumentoVenta venta_;
};
