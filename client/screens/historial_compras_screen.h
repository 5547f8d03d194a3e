#pragma once
// The purchase history (section HISTORIAL_COMPRAS): the business's registered purchases, 50 a
// page, newest first, with three figures on top (all purchases, their IVA, what is still owed on
// them), a search box that reloads on every change (supplier, NIT or invoice), sortable columns (a
// new column starts descending) and, per purchase, a detail dialog: its data, its support
// document's state before DIAN, its lines, its payments with the balance, and its totals; from
// it, "Registrar devolución" (widgets/compras/devolucion_compra_modal.h) and "Reintentar emisión"
// of the support document.
#include "common/dinero.h"
#include "screens/pantalla_lista.h"
#include "widgets/shared/app_card.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppKpiCard;

class HistorialComprasScreen : public PantallaLista<QJsonObject> {
    Q_OBJECT
public:
    explicit HistorialComprasScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    static const QList<AppTableColumn> &columnas();

    // The DIAN badge of a purchase with a support document: "Emitida DIAN", "Rechazada DIAN" or
    // "En cola DIAN"; nothing for any other purchase or state.
    static std::optional<Insignia> insigniaDian(const QJsonObject &compra);
    // "Pagado" when `estado_pago` reads "pagado" in any case.
    static bool pagada(const QJsonObject &compra);
    // What is still owed: 0 when paid; otherwise `total_final` less the payments, never below 0.
    static Dinero saldo(const QJsonObject &compra, const QJsonArray &pagos);
    // Whether the detail offers each action.
    bool ofreceDevolucion(const QJsonObject &compra) const;
    static bool ofreceReintento(const QJsonObject &compra);

    // The detail dialog of a purchase (a click on its row); its payments are read first.
    QCoro::Task<> verDetalle(QJsonObject compra);
    // The detail's body for a purchase and its payments (nothing: they could not be read).
    static QWidget *cuerpoDetalle(const QJsonObject &compra, const std::optional<QJsonArray> &pagos);
    QCoro::Task<> registrarDevolucion(QJsonObject compra);
    QCoro::Task<> reintentarEmision(QJsonObject compra, QPointer<QWidget> cuerpo);

private:
    AppCelda celda(const QJsonObject &o, int columna) const;

    AppKpiCard *kpiCompras_, *kpiIva_, *kpiPendiente_;
};
