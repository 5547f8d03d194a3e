#pragma once
// The sale being prepared at the point of sale, and everything the cashier's screen does with it
// short of drawing: the cart's lines, the customer, the withholding concept (the cart's suggestion
// until the cashier picks one), the figures, what a scanned product does to the cart (one more
// unit, or a refusal for stock), the settings read at start-up (withholding concepts, whether the
// electronic invoice is on offer) and the server's preview of the charge, whose answer is dropped
// when the sale changed on its way. It touches no widget, so it is tested alone; the screen
// (screens/ventas_screen.h) draws it and mirrors the lines in its cart view through the line
// signals.
//
//   VentaController v(ambito);
//   co_await v.cargarConfig();  v.cargarDisponibilidadFe(idNegocio);
//   const VentaController::Escaneo e = v.agregarPorLector(producto);    // e.texto: the toast
//   v.elegirCliente(cliente);  v.elegirConcepto(QStringLiteral("servicios"));
//   const VentaController::Previa p = co_await v.previsualizar();      // !p.vigente: the sale changed meanwhile
#include "common/dinero.h"
#include "models/ficha_cliente.h"
#include "models/linea_carrito.h"
#include "services/config_service.h"
#include "services/venta_service.h"
#include "utils/peticion_vigente.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;

class VentaController : public QObject {
    Q_OBJECT
public:
    explicit VentaController(AmbitoRaiz &ambito, QObject *parent = nullptr);

    // ---- The cart.
    const QList<LineaCarrito> &carrito() const { return carrito_; }
    void agregarLinea(LineaCarrito linea);
    void reemplazarLinea(int indice, LineaCarrito linea);
    void quitarLinea(int indice);
    void setCarrito(QList<LineaCarrito> lineas);

    // A product read by the scanner: one unit more on its packaged line (or a new line), unless the
    // stock left in the cart's count refuses it (negative stock not allowed).
    struct Escaneo {
        bool agregado = false;
        bool enNegativo = false;     // added, below zero (a warning)
        double cantidad = 0;         // what its line holds now
        QString texto;               // the toast: the refusal, the warning or what was added
    };
    Escaneo agregarPorLector(QJsonObject producto);

    // ---- Customer and withholding.
    const std::optional<FichaCliente> &cliente() const { return cliente_; }
    void elegirCliente(const QJsonObject &cliente);
    void quitarCliente();
    // The concept's code; nothing: no withholding at source.
    const std::optional<QString> &conceptoRetencion() const { return concepto_; }
    // The cashier chose the concept by hand (the cart's suggestion no longer applies).
    bool conceptoElegido() const { return conceptoElegido_; }
    // An empty code: no withholding.
    void elegirConcepto(const QString &codigo);
    // The withholding field shows: a concept is chosen or the cart suggests one.
    bool muestraRetencion() const;
    // "Sin retención" then the configured concepts.
    QList<QPair<QVariant, QString>> itemsRetencion() const;
    // The customer practises withholdings of IVA or ICA (the note under the totals).
    bool clienteRetiene() const;

    // ---- Figures (prices carry their IVA).
    Dinero subtotal() const;
    Dinero iva() const;
    Dinero total() const;

    // ---- Settings read at start-up and after a sale.
    const std::optional<ConfigTributaria> &configRetenciones() const { return config_; }
    QCoro::Task<> cargarConfig();
    // Electronic invoicing is active with complete credentials; its settings could not be read
    // (then the sale asks for it and the server decides).
    bool facturacionDisponible() const { return feDisponible_; }
    bool facturacionSinLeer() const { return feSinLeer_; }
    QCoro::Task<> cargarDisponibilidadFe(qint64 idNegocio);

    // ---- The charge.
    // The register state once it is known (a press before its first read waits for it): whether
    // the user has an open shift to charge into.
    QCoro::Task<bool> cajaAbierta();
    // The preview request of the sale as it stands.
    SolicitudPrevisualizacion solicitudPrevisualizacion() const;
    // The last preview (nothing before one, after a change of the sale, or when it failed).
    const std::optional<VistaPreviaCobro> &vistaPrevia() const { return vistaPrevia_; }
    struct Previa {
        bool vigente = false;        // false: the sale changed while it travelled (nothing applied)
        QString rechazo;             // the server refuses the cart as it is
    };
    QCoro::Task<Previa> previsualizar();

    // After a registered sale: the cart emptied, no concept and no customer.
    void reiniciar();

signals:
    // The customer, the concept, the preview or the figures changed.
    void changed();
    void lineaInsertada(int indice);
    void lineaReemplazada(int indice);
    void lineaQuitada(int indice);
    void carritoReemplazado();

private:
    void alCambiarCarrito();
    void seguirSugerencia();
    void olvidarVistaPrevia();

    AmbitoRaiz &ambito_;
    QList<LineaCarrito> carrito_;
    std::optional<FichaCliente> cliente_;
    std::optional<QString> concepto_;
    bool conceptoElegido_ = false;
    std::optional<ConfigTributaria> config_;
    bool feDisponible_ = false, feSinLeer_ = false;
    std::optional<VistaPreviaCobro> vistaPrevia_;
    PeticionVigente previas_;
};
