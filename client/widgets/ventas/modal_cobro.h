#pragma once
// ModalCobro: the charge dialog of documents that become a sale outside the point of sale (a table
// account, a service order). It shows the caller's summary rows and the total to charge, and asks
// for the customer (optional), a voluntary tip (optional), the sale type, the payment breakdown
// (DesglosePagos), the credit days of a credit sale and the electronic invoice. It returns the
// charge data, DatosCobro, which the caller posts as the whole body of its charge; nothing when
// it is cancelled. It calls no server itself: a customer choice asks the caller for a new preview.
//
//   std::optional<DatosCobro> d = co_await ModalCobro::show(this, {
//       .feDesconocida = !config, .feDisponible = config && config->feOperativa(),
//       .filas = {{"Consumo", moneda::formatoMoneda(consumo)}}, .subtitulo = "Mesa 4", .titulo = "Cobrar mesa",
//       .total = porCobrar, .baseSugerenciaPropina = consumo, .mostrarPropina = true, .permitirCliente = true,
//       .buscadorCliente = ClienteSearchField::buscador(ambito),
//       .previsualizar = [cuenta](std::optional<QJsonObject> c) { return VentaService::previsualizarRuta(..., ...); }});
//   if (d) ... post d->toJson() with a fresh key ...
//
// Cash: with a cash part, "Dinero recibido" and "Cambio" as at the point of sale, and sent with the
// charge as the point of sale sends them;
// cash received short of the cash part says what is missing and holds the confirmation. The dialog
// opens with the focus on the cash received; its one total includes the tip.
//
// Previews: a customer choice previews again and, until that answer arrives, "Confirmar y cobrar"
// waits; an answer overtaken by a later choice is dropped. So the total and the withholding rows
// shown, and the charge returned, are always those of the customer shown.
#include "common/dinero.h"
#include "widgets/shared/app_button.h"
#include "services/venta_service.h"
#include "models/formas_pago.h"
#include "utils/peticion_vigente.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AppCajaTono;
class AppOpcion;
class AppSegmented;
class AppSwitch;
class AppTextField;
class DesglosePagos;
class OrvanePressable;
class QLabel;
class QVBoxLayout;

// One line of the summary: a label and an amount already formatted by whoever built it.
struct FilaResumenCobro {
    QString etiqueta;
    QString valor;
    bool operator==(const FilaResumenCobro &) const = default;
};

// The charge as the dialog confirmed it; toJson() is the body the caller posts.
struct DatosCobro {
    QString tipoVenta;                        // "Contado" or "Crédito"
    QString metodoPago;                       // camposPagoParaBody's `metodo_pago`
    std::optional<QList<FormaPago>> pagos;    // when camposPagoParaBody sends `pagos`
    std::optional<qint64> idCliente;          // a customer chosen in the dialog
    bool facturarElectronicamente = false;
    std::optional<int> diasCredito;           // a credit sale: the days typed, 30 when empty
    std::optional<Dinero> propina;            // a tip above 0 (only with the tip block)
    // A cash sale with a cash part and a typed amount: the cash received and the change given, as
    // the point of sale sends them (a credit sale never does).
    std::optional<Dinero> efectivoRecibido;
    std::optional<Dinero> cambio;

    // {tipo_venta, metodo_pago, pagos?, id_cliente?, facturar_electronicamente, dias_credito?, propina?,
    //  efectivo_recibido?, cambio?}
    QJsonObject toJson() const;
    bool operator==(const DatosCobro &) const = default;
};

namespace modal_cobro {
// The preview's `total_final`; `respaldo` without a preview or without that figure.
Dinero totalPrevisto(const std::optional<VistaPreviaCobro> &vista, Dinero respaldo);
// "− Retención en la fuente", "− ReteIVA", "− ReteICA" with "- $ 2.500", for the withholdings
// above 0, in that order; none without a preview.
QList<FilaResumenCobro> filasDeRetencion(const std::optional<VistaPreviaCobro> &vista);
// The summary box of a charge: each row's label on the left and amount on the right, a divider,
// then the total row in larger type. Named "resumenCobro".
AppCajaTono *cajaResumen(const QList<FilaResumenCobro> &filas, const FilaResumenCobro &total, QWidget *padre);
// "DINERO RECIBIDO": whole pesos grouped as typed, named "dineroRecibido" (both charge dialogs).
AppTextField *campoRecibido(QWidget *padre);
// The tip of a percentage of `base`, in whole pesos (halves away from zero): 10 % of 45.678 is 4.568.
Dinero propinaPorcentaje(Dinero base, int porcentaje);
}

// The field with which the dialog picks a customer: made by the caller (it searches the server),
// given the hint, calling `alElegir` with the record chosen.
using BuscadorCliente = std::function<QWidget *(const QString &hint, std::function<void(const QJsonObject &)> alElegir)>;
// A preview for a customer (or for none); nothing when it failed.
using PrevisualizarCobro = std::function<QCoro::Task<std::optional<VistaPreviaCobro>>(std::optional<QJsonObject> cliente)>;

struct ParametrosCobro {
    bool feDesconocida = false;               // the invoicing settings could not be read: the server decides
    bool feDisponible = false;                // electronic invoicing is active with complete credentials
    QList<FilaResumenCobro> filas;            // the caller's summary rows, shown first
    QString subtitulo;
    QString titulo;
    Dinero total;                             // what to charge before any tip
    std::optional<Dinero> baseSugerenciaPropina;   // base of the tip percentages (`total` when none)
    bool mostrarPropina = false;
    bool permitirCliente = false;             // a customer picker; credit then needs a customer
    BuscadorCliente buscadorCliente;          // the picker's field (with permitirCliente)
    PrevisualizarCobro previsualizar;         // asked after every change of customer
    // A charge that cannot go on credit (a document closed to the final consumer): "Crédito" shows
    // muted and a press on it gives this warning; empty when credit is allowed.
    QString sinCredito;
    QString textoConfirmar = QStringLiteral("Confirmar y cobrar");
};

class ModalCobro : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAncho = 420;
    static inline const QList<int> kPorcentajesPropina = {0, 10, 15, 20};

    // Opens the dialog over the window of `contexto`; nothing when it was cancelled.
    static QCoro::Task<std::optional<DatosCobro>> show(QWidget *contexto, ParametrosCobro parametros);

    explicit ModalCobro(ParametrosCobro parametros, QWidget *parent = nullptr);

    const ParametrosCobro &parametros() const { return p_; }
    // The total to charge before the tip: the last preview's, else the one given.
    Dinero totalActual() const { return total_; }
    Dinero propina() const { return propina_; }
    // What the payment parts must cover: the current total plus the tip when the tip block shows.
    Dinero totalCobrado() const;
    QString tipoVenta() const { return tipo_; }
    bool esCredito() const { return tipo_ == formas_pago::kCredito; }
    QList<FormaPago> pagos() const { return pagos_; }
    const std::optional<QJsonObject> &cliente() const { return cliente_; }
    bool facturar() const { return facturar_; }
    // A preview for the customer shown is on its way.
    bool previsualizando() const { return previsualizando_; }
    // "Confirmar y cobrar" may be pressed.
    bool valido() const;
    // The charge as it would be confirmed now.
    DatosCobro datos() const;

    // What the controls do.
    void setTipo(const QString &tipo);
    void setFacturar(bool valor);
    void fijarPropinaPorcentaje(int porcentaje);
    void setPropinaTexto(const QString &texto);
    // A customer chosen (or removed, with nothing): shown at once, then previewed.
    void elegirCliente(std::optional<QJsonObject> cliente);

    // The views, for tests and captures.
    DesglosePagos *desglose() const { return desglose_; }
    AppSegmented *selectorTipo() const { return selectorTipo_; }
    AppTextField *campoDias() const { return dias_; }
    AppTextField *campoPropina() const { return propinaCampo_; }
    AppOpcion *chip(int porcentaje) const;
    QWidget *buscador() const { return buscador_; }
    OrvanePressable *quitarCliente() const { return quitar_; }
    OrvanePressable *filaFacturar() const { return filaFacturar_; }
    AppButton *botonConfirmar() const { return confirmar_; }
    // The summary as shown: label and amount of each row ("Propina" when there is one), then "TOTAL A
    // COBRAR", which includes the tip.
    QList<FilaResumenCobro> resumen() const;
    QString notaCredito() const;
    QString notaFacturar() const;
    AppTextField *campoRecibido() const { return recibido_; }   // hidden without a cash part
    // The cash typed, while there is a cash part (nothing when empty).
    std::optional<Dinero> recibido() const;
    // The cash received minus the cash part (negative while it falls short).
    Dinero cambio() const;
    // "CAMBIO $ 5.000", or "FALTAN $ 2.000" while the cash received falls short.
    QString textoCambio() const;

signals:
    // The state shown changed (tests wait on it).
    void actualizado();

private:
    static QCoro::Task<> previsualizarPara(QPointer<ModalCobro> d, int turno, std::optional<QJsonObject> cliente,
                                           PrevisualizarCobro previsualizar);
    void construirResumen();
    QWidget *construirCliente();
    void pintarCliente();
    QWidget *construirPropina();
    QWidget *construirRecibido();
    QWidget *construirTipo();
    QWidget *construirCredito();
    QWidget *construirFacturar();
    // A fresh breakdown for the charged total (its initial parts).
    void renovarDesglose();
    void alCambiarTotalCobrado(Dinero anterior);
    void actualizar();

    ParametrosCobro p_;
    Dinero total_;
    QList<FilaResumenCobro> retenciones_;
    QList<FormaPago> pagos_;
    QString tipo_ = formas_pago::kContado;
    bool facturar_ = true;
    Dinero propina_;
    std::optional<QJsonObject> cliente_;
    bool previsualizando_ = false;
    PeticionVigente previews_;
    std::shared_ptr<std::optional<DatosCobro>> resultado_;

    QVBoxLayout *col_ = nullptr;
    QWidget *resumen_ = nullptr;
    QList<FilaResumenCobro> filasMostradas_;
    QWidget *bloqueCliente_ = nullptr;
    QPointer<QWidget> buscador_;
    QPointer<OrvanePressable> quitar_;
    AppTextField *propinaCampo_ = nullptr;
    QList<AppOpcion *> chips_;
    AppSegmented *selectorTipo_ = nullptr;
    QVBoxLayout *zonaDesglose_ = nullptr;
    DesglosePagos *desglose_ = nullptr;
    QWidget *bloqueRecibido_ = nullptr;
    AppTextField *recibido_ = nullptr;
    QLabel *etiquetaCambio_ = nullptr;
    QLabel *cambioValor_ = nullptr;
    QWidget *bloqueCredito_ = nullptr;
    AppTextField *dias_ = nullptr;
    QLabel *notaCredito_ = nullptr;
    OrvanePressable *filaFacturar_ = nullptr;
    AppSwitch *interruptorFacturar_ = nullptr;
    QLabel *notaFacturar_ = nullptr;
    QPointer<AppButton> confirmar_;
};
