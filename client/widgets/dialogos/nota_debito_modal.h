#pragma once
// The debit-note dialog "Nota débito": extra charges on a registered sale, opened from the sale
// detail of the sales history with the stored sale (the history row as it was loaded).
//
//   const std::optional<bool> r = co_await NotaDebitoModal::show(this, ambito, idNegocio, venta);
//   if (r == true) recargar();         // registered; false: "Cancelar"; nothing: dismissed
//
// One or more charge lines (a concept, a quantity, the value with its tax, and the tariff: one of
// the IVA rates, or INC when the sale carries it), the DIAN correction concept, an observation
// and how the charge is collected: in cash into the open register, by another means outside the
// system, or left on the customer's receivable (always so on a credit sale). Quantities are read
// es-CO: "1.000" is one thousand, "1,5" one and a half.
//
// The note carries one Idempotency-Key per opening, kept while the body stays the same: a press
// after a time-out or a lost answer is the same note, never a second one.
#include "common/dinero.h"
#include "widgets/dialogos/nota_comun.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AppFilaDato;
class AppOpcionRadio;

class NotaDebitoModal : public ModalNota {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<bool>> show(QWidget *contexto, AmbitoRaiz &ambito, qint64 idNegocio, DocumentoVenta venta);

    NotaDebitoModal(AmbitoRaiz &ambito, qint64 idNegocio, DocumentoVenta venta, QWidget *parent = nullptr);

    // A row of the dialog: its fields and its tariff.
    struct LineaCargo {
        QWidget *fila = nullptr;
        AppTextField *concepto = nullptr;
        AppTextField *cantidad = nullptr;
        AppTextField *valor = nullptr;
        AppDropdownField *impuesto = nullptr;
        class OrvanePressable *quitar = nullptr;
        QString tarifa;
    };

    // A credit sale: the charge goes to the receivable, no choice is offered.
    bool esCredito() const { return venta_.esCreditoEstricto(); }
    QString motivo() const { return motivo_; }
    const QList<MotivoNota> &motivos() const { return motivos_; }
    // "efectivo", "no_efectivo" or "cxc" as chosen (a credit sale sends "cxc" whatever it says).
    QString metodoCobro() const { return metodo_; }
    // The tariff a new row starts with, and whether INC is offered to every row.
    QString tarifaSugerida() const { return tarifaSugerida_; }
    const QList<LineaCargo> &lineas() const { return lineas_; }
    // The sum of every row's value, whether the row is complete or not.
    Dinero totalCargo() const;
    // The body "Emitir nota débito" would send now (only the complete rows).
    SolicitudNotaDebito solicitud() const;
    // A quantity field's text: es-CO, "." groups thousands and "," marks decimals; 0 when unreadable.
    // The field itself turns a typed "." into "," (CantidadInputFormatter), so a cashier's 1.5 reads 1,5.
    static double cantidadDe(const QString &texto);

    // What the controls do.
    QCoro::Task<> cargar() override;
    void agregarLinea();
    void quitarLinea(int indice);
    void setTarifa(int indice, const QString &tarifa);
    void setMotivo(const QString &codigo);
    void setMetodoCobro(const QString &metodo);

    AppButton *botonEmitir() const { return principal_; }

private:
    Envio envio() const override;
    void construirContenido();
    void actualizar();

    QString motivo_ = QStringLiteral("4");
    QString metodo_;
    QString tarifaSugerida_;
    bool conInc_ = false;
    QList<MotivoNota> motivos_;
    QList<LineaCargo> lineas_;

    QVBoxLayout *filas_ = nullptr;
    AppDropdownField *motivoCampo_ = nullptr;
    QList<AppOpcionRadio *> cobro_;
    AppFilaDato *totalFila_ = nullptr;
};
