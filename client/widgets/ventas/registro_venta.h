#pragma once
// The registration of a confirmed charge at the point of sale and what each answer leads to: the
// receipt, the closed-register prompt, completing the customer's data and sending again, or an
// error. The point of sale owns one and lends it its sale through Punto:
//
//   registro_ = new RegistroVenta(ambito, this, {.productos = ..., .cliente = ..., .concepto = ...,
//                                                .elegirCliente = ..., .ventaRegistrada = ...,
//                                                .exigeCajaAbierta = ...}, servicios);
//   if (const auto cobro = co_await ConfirmarVentaDialog::show(this, entrada))
//       co_await registro_->finalizar(*cobro);
//
// One charge keeps one Idempotency-Key while its body is unchanged: a second press, or a retry
// after a time-out with the same cart and choices, is answered by the server with the sale it
// already registered instead of a second sale. When no readable answer came, "Sin respuesta del
// servidor" says the sale may be registered and offers "Reintentar" (the same body, so the same key). A changed body is a new write with a new key, and
// after a registered sale the next one starts afresh. While a registration is on its way and
// until its answer has been handled, ocupado() is true and a second finalizar() is refused.
#include "services/intento_escritura.h"
#include "services/venta_service.h"
#include "utils/export/recibo_venta_pdf.h"
#include "widgets/ventas/confirmar_venta_dialog.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QCoroTask>

#include <functional>
#include <optional>

class AmbitoRaiz;

class RegistroVenta : public QObject {
    Q_OBJECT
public:
    // What the point of sale lends: its sale as it is now, and what happens to it.
    struct Punto {
        std::function<QJsonArray()> productos;                        // the cart's request lines, in cart order
        std::function<std::optional<QJsonObject>()> cliente;          // the chosen customer
        std::function<QJsonValue()> concepto;                         // the withholding concept's code, or null
        std::function<void(const QJsonObject &)> elegirCliente;       // the customer re-read after completing it
        std::function<void()> ventaRegistrada;                        // empty the sale and reload the catalogue
        std::function<bool()> exigeCajaAbierta;                       // the register guard (prompts when closed)
    };
    // The calls it makes; tests give their own.
    struct Servicios {
        // POST /api/ventas/registrar with the key (VentaService::registrarVenta when not given).
        std::function<QCoro::Task<ResultadoCobro>(QJsonObject cuerpo, QString clave)> registrar;
        // The business logo for printing, or nothing (logoParaImprimir when not given).
        std::function<QCoro::Task<std::optional<QByteArray>>()> logo;
        // Prints the receipt (the print dialog); throws ErrorExportacion on failure.
        std::function<QCoro::Task<void>(QJsonObject venta, QJsonObject sesion, std::optional<QByteArray> logo,
                                        ReciboVentaPdf::Cobro cobro, QWidget *padre)>
            imprimir;
    };

    RegistroVenta(AmbitoRaiz &ambito, QWidget *pantalla, Punto punto, Servicios servicios, QObject *parent = nullptr);

    // The registration request for the sale as it is now and the confirmed charge.
    QJsonObject cuerpo(const CobroConfirmado &cobro) const;
    // Sends the registration and handles its answer; completes once the answer has been handled
    // (the receipt is printed afterwards, on its own). Nothing happens without a session or while
    // another registration is on its way.
    QCoro::Task<> finalizar(CobroConfirmado cobro);
    bool ocupado() const { return ocupado_; }

signals:
    void ocupadoCambiado(bool ocupado);
    // An answer was handled (tests wait on it).
    void atendida(const ResultadoCobro &resultado);

private:
    void setOcupado(bool v);
    void corregirClienteYReintentar(const QString &mensaje, const CobroConfirmado &cobro);
    QCoro::Task<> reintentarConCliente(QString identificacion, CobroConfirmado cobro);
    QCoro::Task<> imprimirRecibo(QJsonObject venta, CobroConfirmado cobro);
    QCoro::Task<> recargarCaja();
    // "Sin respuesta del servidor": true when the cashier chose to send the same sale again.
    static QCoro::Task<bool> preguntarReintento(QWidget *contexto, QString detalle);

    QPointer<AmbitoRaiz> ambito_;
    QPointer<QWidget> pantalla_;
    Punto punto_;
    Servicios servicios_;
    bool ocupado_ = false;
    // One key per body: kept while the body is the same, renewed when it changes or after a sale.
    IntentoEscritura intento_;
};
