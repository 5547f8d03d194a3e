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
#include "common/dinero.h"
#include "services/intento_escritura.h"
#include "widgets/shared/app_button.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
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
class QVBoxLayout;

class DevolucionCompraModal : public QWidget {
    Q_OBJECT
public:
    // True when a return was registered, false after "Cancelar", nothing when dismissed.
    static QCoro::Task<std::optional<bool>> show(QWidget *contexto, QJsonObject compra, qint64 idNegocio);

    DevolucionCompraModal(QJsonObject compra, qint64 idNegocio, QWidget *parent = nullptr);

    // A purchase line still to return: the line and what is left of it.
    struct Disponible {
        qint64 idProducto = 0;
        QJsonObject linea;
        double disponible = 0;
    };
    // The products of `compra` with more than 0.000001 left after `devueltoPorProducto` (product id
    // in decimal → quantity), in the order of their first line. A product bought on several lines
    // is one entry, as the server counts it: the quantities add up and its unit cost is their
    // weighted mean, so all that was bought of it can be returned.
    static QList<Disponible> disponibles(const QJsonObject &compra, const QJsonObject &devueltoPorProducto);
    // `total_final` × (chosen base ÷ `total_compra`); 0 when the purchase has no subtotal.
    static Dinero totalADevolver(const QJsonObject &compra, double baseElegida);
    // What returning `elegidas` (product id → quantity) gives back, as the server computes it: each
    // product's share of the amount and the IVA of its lines (so goods without IVA carry none), the
    // purchase's discount, freight and withholding in the share of its subtotal returned, and its
    // IVA in the share of its lines' IVA returned. A purchase whose lines lack their amounts
    // (`subtotal`, `iva`) falls back to `totalADevolver` on the chosen base.
    static Dinero estimado(const QJsonObject &compra, const QHash<qint64, double> &elegidas);
    // The note under the cash refund: it enters the open register when the purchase was paid from it.
    static QString notaEfectivo(const QJsonObject &compra);
    // A quantity without decimals when whole, else two ("2.50").
    static QString textoCantidad(double q);
    // The stepper: one less (not below 0) and one more (not above the maximum).
    static double menos(double valor, double maximo);
    static double mas(double valor, double maximo);
    static bool esCredito(const QJsonObject &compra);

    // State, for tests and captures.
    bool cargando() const { return cargando_; }
    bool total() const { return total_; }
    void elegirTotal(bool total);
    void setCantidad(qint64 idProducto, double cantidad);
    double cantidad(qint64 idProducto) const { return elegidas_.value(idProducto); }
    double baseElegida() const;
    QString textoTotal() const;
    QString metodoReembolso() const { return reembolso_; }
    void elegirReembolso(const QString &metodo);
    // The body a registration would send now.
    QJsonObject solicitud() const;
    AppButton *botonRegistrar() const { return registrar_; }
    QCoro::Task<> guardar();

signals:
    void actualizado();

private:
    QCoro::Task<> cargar();
    void construir();
    void actualizar();

    QJsonObject compra_;
    qint64 idNegocio_;
    bool cargando_ = true;
    bool guardando_ = false;
    bool total_ = true;
    bool reducir_ = true;
    QString motivo_ = QStringLiteral("1");
    QString reembolso_ = QStringLiteral("no_efectivo");
    QJsonArray motivos_;
    QList<Disponible> lineas_;
    QHash<qint64, double> elegidas_;
    IntentoEscritura intento_;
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
