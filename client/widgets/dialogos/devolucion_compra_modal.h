#pragma once
// The purchase return: goods of a registered purchase sent back to its supplier, all that is left
// of it ("Devolución total") or chosen quantities ("Parcial"), with a reason, an optional note,
// whether the stock goes down, and for a cash purchase how the supplier refunds it (a credit
// purchase lowers the supplier's payable; cash for a purchase paid from the register goes back into
// the user's open register). The total to return is estimated by the server's rule (shown only: the
// server computes the return's amounts). Opened from the purchase history's detail.
//
//   if (co_await DevolucionCompraModal::show(this, compra, idNegocio) == true) recargar();
//
// The dialog reads the reasons and what the purchase has already returned when it opens (a failed read
// shows the failure and "Reintentar", never the purchase as if nothing had been returned); while the
// registration runs its button is busy; a refusal shows the server's text and keeps every choice.
// The return's state, reads and registration are the controller's
// (providers/devolucion_compra_controller.h); this dialog draws it.
#include "providers/devolucion_compra_controller.h"
#include "widgets/shared/app_button.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <memory>
#include <optional>

class AppCarga;
class AppDropdownField;
class AppSegmented;
class AppSwitch;
class AppTextField;
class AppOpcionRadio;
class QLabel;

class DevolucionCompraModal : public QWidget {
    Q_OBJECT
public:
    // True when a return was registered, false after "Cancelar", nothing when dismissed.
    static QCoro::Task<std::optional<bool>> show(QWidget *contexto, QJsonObject compra, qint64 idNegocio);

    DevolucionCompraModal(QJsonObject compra, qint64 idNegocio, QWidget *parent = nullptr);

    // The return's state and everything it does short of drawing.
    DevolucionCompraController &controlador() const { return *c_; }
    bool cargando() const { return c_->cargando(); }
    double cantidad(qint64 idProducto) const { return c_->cantidad(idProducto); }
    QString textoTotal() const;
    AppButton *botonRegistrar() const { return registrar_; }
    QCoro::Task<> guardar();

signals:
    void actualizado();

private:
    QCoro::Task<> cargar();
    void construir();
    void actualizar();

    DevolucionCompraController *c_;
    bool totalDibujado_ = true;   // the kind of return the lines were built for
    std::shared_ptr<std::optional<bool>> resultado_;

    AppCarga *carga_ = nullptr;       // the reads' loader or failure, then the form
    QWidget *contenido_ = nullptr;
    AppSegmented *tipo_ = nullptr;
    QHash<qint64, QLabel *> valores_;
    QHash<qint64, QLabel *> bases_;
    AppTextField *observacion_ = nullptr;
    AppDropdownField *motivoCampo_ = nullptr;
    AppSwitch *reducirCampo_ = nullptr;
    QList<AppOpcionRadio *> reembolsos_;
    QLabel *totalEtiqueta_ = nullptr;
    QPointer<AppButton> registrar_;
};
