#pragma once
// The credit-note dialog "Anular venta": the total or partial annulment of a registered sale,
// opened from the sale detail of the sales history with the stored sale (the history row as it
// was loaded).
//
//   const std::optional<bool> r = co_await NotaCreditoModal::show(this, ambito, idNegocio, venta);
//   if (r == true) recargar();         // registered; false: "Cancelar"; nothing: dismissed
//
// It reads the DIAN correction concepts and what earlier notes credited on the sale, and offers
// what is left of each product and service (the lines of one item merged: a packaged and a retail
// line are one quantity). "Anular todo" takes all of it with the concept "2"; "Parcial" starts
// from nothing and a stepper per item. It shows what the note is worth, the share of the sale's
// withholdings it carries (they are not refunded) and, when a credit customer had already paid
// part of the sale, asks how the excess is refunded. When the read of earlier notes fails it says
// so with "Reintentar" and offers nothing: never the whole sale again.
//
// The note carries one Idempotency-Key per opening, kept while the body stays the same: a press
// after a time-out or a lost answer is the same note, never a second one.
#include "common/dinero.h"
#include "models/nota_credito_neto.h"
#include "widgets/dialogos/nota_comun.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AppFilaDato;
class AppOpcionRadio;

class NotaCreditoModal : public ModalNota {
    Q_OBJECT
public:
    static QCoro::Task<std::optional<bool>> show(QWidget *contexto, AmbitoRaiz &ambito, qint64 idNegocio, DocumentoVenta venta);

    NotaCreditoModal(AmbitoRaiz &ambito, qint64 idNegocio, DocumentoVenta venta, QWidget *parent = nullptr);

    enum class Fase { cargando, fallida, lista };
    Fase fase() const { return carga_.cargandose() ? Fase::cargando : carga_.fallo() ? Fase::fallida : Fase::lista; }
    // "Anular todo" is chosen (else "Parcial").
    bool total() const { return total_; }
    QString motivo() const { return motivo_; }
    const QList<MotivoNota> &motivos() const { return motivos_; }
    // What can still be returned, and the quantity chosen of each, in the same order.
    const QList<nota_credito::ItemAcreditable> &items() const { return items_; }
    const QList<double> &elegidas() const { return elegidas_; }
    Dinero valorNota() const;
    Dinero retenido() const;
    // What a credit customer already paid on the sale; nothing for any other sale.
    std::optional<Dinero> yaAbonado() const;
    bool reembolsoEnEfectivo() const { return reembolsoEfectivo_; }
    // The body "Anular venta" would send now.
    SolicitudNotaCredito solicitud() const;

    // What the controls do.
    QCoro::Task<> cargar() override;
    void anularTodo();
    void parcial();
    void setCantidad(int indice, double cantidad);
    void setMotivo(const QString &codigo);
    void setReembolsoEnEfectivo(bool efectivo);

    AppButton *botonAnular() const { return principal_; }

private:
    Envio envio() const override;
    void construirContenido();
    QWidget *construirFila(int indice);
    QWidget *construirReembolso();
    void actualizar();

    bool total_ = true;
    bool reembolsoEfectivo_ = true;
    QString motivo_ = QStringLiteral("2");
    QList<MotivoNota> motivos_;
    QList<nota_credito::ItemAcreditable> items_;
    QList<double> elegidas_;

    QLabel *textoFallo_;
    struct VistaFila {
        QLabel *disponible;
        QLabel *cantidad;
        class StepperCantidad *stepper;
    };
    QList<VistaFila> filas_;
    QList<QWidget *> modos_;
    AppDropdownField *motivoCampo_ = nullptr;
    QList<AppOpcionRadio *> reembolso_;
    AppFilaDato *valorFila_ = nullptr;
    AppFilaDato *retenidoFila_ = nullptr;
    AppFilaDato *devolverFila_ = nullptr;
};
