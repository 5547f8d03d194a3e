#pragma once
// "Confirmar venta": the point of sale's charge dialog. It shows the client's subtotal and IVA with
// the server's withholding rows and total, and asks for the sale type, the payment breakdown
// (DesglosePagos), the cash received and the change, the credit term, the electronic invoice and
// the receipt. It returns the confirmed charge, or nothing when cancelled; it sends nothing itself.
//
//   EntradaCobro e{.subtotal = sub, .iva = bruto - sub, .cliente = cliente, .feDisponible = fe};
//   e.conVistaPrevia(vista, bruto);             // total and withholding rows of the preview
//   e.sinExistencia = confirmar_venta::lineasSinExistencia(lineas, permiteNegativo);
//   if (const auto cobro = co_await ConfirmarVentaDialog::show(this, e)) ... registrar(*cobro) ...
//
// "Confirmar venta" stays disabled while the payment parts are refused (validarPagos) or the cash
// received, when typed, does not cover the cash part: a negative change is never confirmed. With
// products sold beyond their stock it first asks "El inventario quedará en negativo"; "Revisar
// carrito" leaves the charge dialog open.
//
// It opens with the focus on the cash received (or, without a cash part, on the first payment field),
// so the cashier types the amount and presses Enter to confirm; its buttons keep their place while it
// is open.
#include "common/dinero.h"
#include "services/venta_service.h"
#include "models/formas_pago.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AppButton;
class AppCajaTono;
class AppTextField;
class DesglosePagos;
class QLabel;
class QVBoxLayout;

// A withholding of the preview: its label and amount (above 0).
struct FilaRetencion {
    QString etiqueta;
    Dinero monto;
    bool operator==(const FilaRetencion &) const = default;
};

// What the point of sale hands to the dialog.
struct EntradaCobro {
    Dinero subtotal;                        // the cart's total before IVA (the client's own figure)
    Dinero iva;                             // the cart's gross total minus that subtotal
    QList<FilaRetencion> retenciones;       // the preview's withholdings, in order
    Dinero total;                           // the amount to charge
    std::optional<QJsonObject> cliente;     // the chosen customer
    bool feDisponible = false;              // electronic invoicing active with complete credentials
    bool feDesconocida = false;             // its configuration could not be read: the server decides
    QStringList sinExistencia;              // products sold beyond their stock (lineasSinExistencia)

    // The total and the withholding rows of a preview answer: `total_final`, else `totalBruto`,
    // and filasDeRetencion. Without a preview: the gross total and no rows.
    void conVistaPrevia(const std::optional<VistaPreviaCobro> &vista, Dinero totalBruto);
};

// The parameters of one registration, as the dialog confirmed them.
struct CobroConfirmado {
    QString metodoPago;                     // camposPagoParaBody's `metodo_pago`
    QString tipoVenta;                      // "Contado" or "Crédito"
    std::optional<Dinero> cambio;           // only with efectivoRecibido; never negative
    std::optional<int> diasCredito;         // a credit sale's typed term, when it is a number
    std::optional<Dinero> efectivoRecibido; // a cash sale with a cash part and a typed amount
    bool facturarElectronicamente = false;
    bool imprimir = true;
    std::optional<QList<FormaPago>> pagos;  // when the body carries `pagos`
    bool operator==(const CobroConfirmado &) const = default;
};

namespace confirmar_venta {
// "Retención en la fuente", "ReteIVA", "ReteICA" of a preview, each only when above 0.
QList<FilaRetencion> filasDeRetencion(const VistaPreviaCobro &vista);
// The products a cart sells beyond their stock: nothing when negative stock is not allowed (the
// server refuses those sales). Per product, in order of first appearance: the quantity of all its
// lines against the packaged plus retail stock of its last line, as
// "<nombre>  ·  se venden 2,5 y hay 2". `lineas` are cart lines in their JSON form.
QStringList lineasSinExistencia(const QList<QJsonObject> &lineas, bool permiteNegativo);
// A question of the charge: a warning box with `aviso`, what `detalle` adds below it, and two
// buttons; true only when the cashier chose `si`.
struct Pregunta {
    struct Boton {
        QString texto;
        QString nombre;   // object name
        QString icono;
    };
    QString titulo;
    QString subtitulo;
    QString aviso;
    std::function<void(QWidget *cuerpo, QVBoxLayout *col)> detalle;
    Boton no;
    Boton si;
    int ancho = 480;
};
QCoro::Task<bool> preguntar(QWidget *contexto, Pregunta p);
// "El inventario quedará en negativo": true only when the cashier chose "Continuar y cobrar".
QCoro::Task<bool> confirmarVentaEnNegativo(QWidget *contexto, QStringList productos);
}

class ConfirmarVentaDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAncho = 420;

    // Opens the dialog over the window of `contexto`; nothing when it was cancelled.
    static QCoro::Task<std::optional<CobroConfirmado>> show(QWidget *contexto, EntradaCobro entrada);

    explicit ConfirmarVentaDialog(EntradaCobro entrada, QWidget *parent = nullptr);

    const EntradaCobro &entrada() const { return entrada_; }
    QString tipoVenta() const { return tipo_; }
    bool esCredito() const { return tipo_ == formas_pago::kCredito; }
    QList<FormaPago> pagos() const { return pagos_; }
    // The received cash minus the cash part (negative while it does not cover it).
    Dinero cambio() const { return cambio_; }
    bool facturar() const { return facturar_; }
    bool imprimir() const { return imprimir_; }
    // Why "Confirmar venta" is disabled now; nothing when it is enabled.
    std::optional<QString> bloqueo() const;
    // The charge as it would be confirmed now.
    CobroConfirmado cobro() const;

    // What the controls do.
    void setTipo(const QString &tipo);
    void recalcularCambio(const QString &texto);
    void setFacturar(bool valor);
    void setImprimir(bool valor);

    // The views, for tests and captures.
    DesglosePagos *desglose() const { return desglose_; }
    AppTextField *recibido() const { return recibido_; }   // hidden without a cash part
    AppTextField *plazo() const { return plazo_; }         // hidden unless on credit
    QWidget *pestana(const QString &tipo) const;
    QWidget *filaFacturar() const;   // nullptr without electronic invoicing available
    QWidget *filaImprimir() const;
    QString textoCambio() const;
    QString notaFacturar() const;
    QString notaImprimir() const;
    QString avisoRecibido() const;
    // The summary rows as shown: label and amount.
    QList<QPair<QString, QString>> resumen() const;
    AppButton *botonConfirmar() const { return confirmar_; }

signals:
    // The state shown changed (tests wait on it).
    void actualizado();

private:
    void alCambiarPagos(const QList<FormaPago> &pagos);
    void actualizar();
    // "Confirmar venta": the negative-stock question, then the dialog closes with the charge.
    static QCoro::Task<> confirmar(QPointer<ConfirmarVentaDialog> d);
    QWidget *construirResumen();
    QWidget *construirTipo();
    QWidget *construirRecibido();
    QWidget *construirCredito();

    EntradaCobro entrada_;
    QString tipo_ = formas_pago::kContado;
    QList<FormaPago> pagos_;
    Dinero cambio_;
    bool facturar_ = true;
    bool imprimir_ = true;
    std::shared_ptr<std::optional<CobroConfirmado>> resultado_;

    QList<QPair<QString, QString>> filasResumen_;
    QList<QWidget *> pestanas_;
    DesglosePagos *desglose_ = nullptr;
    QWidget *bloqueRecibido_ = nullptr;
    AppTextField *recibido_ = nullptr;
    QLabel *cambioValor_ = nullptr;
    AppCajaTono *avisoRecibido_ = nullptr;
    QLabel *avisoRecibidoTexto_ = nullptr;
    QWidget *bloqueCredito_ = nullptr;
    AppTextField *plazo_ = nullptr;
    class FilaCasilla;
    FilaCasilla *filaFacturar_ = nullptr;
    FilaCasilla *filaImprimir_ = nullptr;
    QPointer<AppButton> confirmar_;
};
