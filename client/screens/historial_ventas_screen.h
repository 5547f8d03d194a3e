#pragma once
// The sales history (section HISTORIAL_VENTAS): the business's registered sales, 50 a page, newest
// first, with today's figures on top (from the server's `resumen_hoy`; without it, from the rows of
// the page dated today), a search box that reloads on every change (code, customer or seller),
// sortable columns (a new column starts with the highest values) and, per sale, a detail dialog:
// the sale itself (VentaDetalleView), its withholding certificate, the receipt's reprint, the DIAN
// emission retry (administrators, for a pending or rejected document) and the openers of the
// debit-note and credit-note dialogs (for those whose role may create them).
//
// A list screen on the shared pattern (screens/pantalla_lista.h): answers overtaken by a newer
// search, sort or page are dropped; a note or a retry reloads the page shown.
#include "models/documento_venta.h"
#include "screens/pantalla_lista.h"

#include <QCoroTask>

class AmbitoRaiz;
class AppKpiCard;

class HistorialVentasScreen : public PantallaLista<DocumentoVenta> {
    Q_OBJECT
public:
    explicit HistorialVentasScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    static ListaRemota<DocumentoVenta> &listaEn(AmbitoRaiz &ambito);
    static const QList<AppTableColumn> &columnas();

    // Today's figures: the server's `resumen_hoy` when the answer has it; otherwise the rows of the
    // page whose `fecha` falls on `hoy` (a row whose date does not read is left out).
    struct CifrasHoy {
        qint64 ventas = 0;
        Dinero vendido;
        bool operator==(const CifrasHoy &) const = default;
    };
    static CifrasHoy cifrasHoy(const QJsonObject &respuesta, const QList<DocumentoVenta> &filas, const QDate &hoy);

    // The detail dialog of a sale (a click on its row) and its actions.
    QCoro::Task<> verDetalle(DocumentoVenta venta);
    QCoro::Task<> reimprimir(DocumentoVenta venta);
    // "Guardar PDF" of the receipt: the same layout written to a file the user picks.
    QCoro::Task<> guardarReciboPdf(DocumentoVenta venta);
    QCoro::Task<> recibo(DocumentoVenta venta, bool comoPdf);
    // Sends the sale's electronic document again; on success closes the dialog holding `cuerpo`
    // (when it is still open) and reloads the page.
    QCoro::Task<> reintentarEmision(DocumentoVenta venta, QPointer<QWidget> cuerpo);
    QCoro::Task<> abrirNotaCredito(DocumentoVenta venta);
    QCoro::Task<> abrirNotaDebito(DocumentoVenta venta);

    // Whether the detail offers each action to the signed-in user.
    bool ofreceReintento(const DocumentoVenta &v) const;
    bool ofreceNotaCredito(const DocumentoVenta &v) const;
    bool ofreceNotaDebito(const DocumentoVenta &v) const;

private:
    AppCelda celda(const DocumentoVenta &v, int columna) const;
    void pintarCifras(const EstadoLista<DocumentoVenta> &s);

    AppKpiCard *kpiVentas_, *kpiVendido_, *kpiTotal_;
};
