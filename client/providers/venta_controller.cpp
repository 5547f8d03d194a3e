/*
 * Keeps the sale's state in one object and sends every cart edit through alCambiarCarrito, which
 * refreshes the suggested withholding concept, drops any preview and emits changed after the
 * per-line signal. Customer and concept changes also drop the preview. A scan checks stock against
 * the units the cart already holds before adding one. The settings loads and the preview are
 * coroutines that recheck a QPointer after each await, and a preview superseded by a later change
 * is discarded.
 */
#include "providers/venta_controller.h"

#include "models/config_facturacion.h"
#include "models/linea_documento.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "services/facturacion_service.h"
#include "utils/cantidad.h"
#include "models/linea_escaneada.h"
#include "utils/retencion_sugerida.h"

#include <QPointer>
#include <QCoroSignal>


VentaController::VentaController(AmbitoRaiz &ambito, QObject *parent) : QObject(parent), ambito_(ambito) {}

// ---------------------------------------------------------------- the cart

void VentaController::agregarLinea(LineaCarrito linea)
{
    carrito_.append(std::move(linea));
    // The new line is always the last one, so its index is the size minus one; lineaInsertada goes
    // out before alCambiarCarrito's changed.
    emit lineaInsertada(int(carrito_.size()) - 1);
    alCambiarCarrito();
}

void VentaController::reemplazarLinea(int indice, LineaCarrito linea)
{
    if (indice < 0 || indice >= carrito_.size())
        return;
    carrito_[indice] = std::move(linea);
    emit lineaReemplazada(indice);
    alCambiarCarrito();
}

void VentaController::quitarLinea(int indice)
{
    if (indice < 0 || indice >= carrito_.size())
        return;
    carrito_.removeAt(indice);
    emit lineaQuitada(indice);
    alCambiarCarrito();
}

void VentaController::setCarrito(QList<LineaCarrito> lineas)
{
    carrito_ = std::move(lineas);
    emit carritoReemplazado();
    alCambiarCarrito();
}

VentaController::Escaneo VentaController::agregarPorLector(QJsonObject producto)
{
    producto.insert(QStringLiteral("tipo_item"), QStringLiteral("producto"));
    const QString nombre = producto.value(QStringLiteral("nombre")).toString();
    const QJsonValue emp = producto.value(QStringLiteral("stock_empaquetado"));
    // Packaged stock wins; stock_actual is read only when stock_empaquetado is absent or null.
    const double stock = leerNumero(emp.isUndefined() || emp.isNull() ? producto.value(QStringLiteral("stock_actual")) : emp);
    const qint64 id = lectura::entero(producto.value(QStringLiteral("id_producto"))).value_or(0);
    Escaneo e;
    // Trips when this unit would pass the stock: with stock 3 and 3 units already counted in the
    // cart, 3 < 4 refuses or warns; with 2 counted, 3 < 3 is false.
    if (stock < linea_escaneada::unidadesEmpaquetadasEnCarrito(carrito_, id) + 1) {
        if (!ambito_.auth().permiteInventarioNegativo()) {
            e.texto = nombre + QStringLiteral(" está sin stock suficiente");
            return e;
        }
        // Below zero but allowed: this warning stays as the toast, because the success text is set
        // only when enNegativo is false.
        e.enNegativo = true;
        e.texto = nombre + QStringLiteral(" está sin stock: quedará en negativo");
    }
    // One unit on the product's packaged line, or a new line at the end.
    const int i = linea_escaneada::indiceLineaEscaneable(carrito_, producto);
    if (i >= 0) {
        const LineaCarrito l = linea_escaneada::lineaConUnaUnidadMas(carrito_.at(i));
        e.cantidad = l.cantidad();
        reemplazarLinea(i, l);
    } else {
        e.cantidad = 1;
        agregarLinea(linea_escaneada::lineaDeUnaUnidad(producto));
    }
    e.agregado = true;
    if (!e.enNegativo)
        e.texto = nombre + QStringLiteral(" · ") + cantidad::formatearCantidad(e.cantidad) + QStringLiteral(" en el carrito");
    return e;
}

void VentaController::alCambiarCarrito()
{
    // The suggestion is refreshed before changed so listeners read the concept that matches the
    // new cart.
    seguirSugerencia();
    olvidarVistaPrevia();
    emit changed();
}

void VentaController::seguirSugerencia()
{
    // Once the cashier picked a concept by hand, cart edits leave it alone until reiniciar clears
    // the flag.
    if (!conceptoElegido_)
        concepto_ = linea_documento::conceptoSugerido(carrito_);
}

// ---------------------------------------------------------------- customer and withholding

void VentaController::elegirCliente(const QJsonObject &cliente)
{
    cliente_ = FichaCliente::fromJson(cliente);
    olvidarVistaPrevia();
    emit changed();
}

void VentaController::quitarCliente()
{
    cliente_.reset();
    olvidarVistaPrevia();
    emit changed();
}

void VentaController::elegirConcepto(const QString &codigo)
{
    // An empty code stores nothing yet still marks the concept as chosen, so picking "Sin
    // retención" is not overwritten by the cart's suggestion.
    concepto_ = codigo.isEmpty() ? std::nullopt : std::optional<QString>(codigo);
    conceptoElegido_ = true;
    olvidarVistaPrevia();
    emit changed();
}

bool VentaController::muestraRetencion() const
{
    // The cart's suggestion counts too, so the field stays visible after the cashier chose no
    // withholding on a cart that suggests one.
    return concepto_.has_value() || linea_documento::conceptoSugerido(carrito_).has_value();
}

QList<QPair<QVariant, QString>> VentaController::itemsRetencion() const
{
    // The empty-string value matches the empty code elegirConcepto reads as no withholding;
    // without loaded settings it is the only entry.
    QList<QPair<QVariant, QString>> items{{QString(), QStringLiteral("Sin retención")}};
    if (config_)
        for (const ConceptoRetencion &c : config_->conceptos)
            items.append({c.codigo, c.nombre});
    return items;
}

bool VentaController::clienteRetiene() const
{
    return cliente_ && (cliente_->retieneIva() || cliente_->retieneIca());
}

Dinero VentaController::subtotal() const
{
    return calculo_carrito::subtotalCarrito(carrito_);
}

Dinero VentaController::iva() const
{
    return calculo_carrito::ivaCarrito(carrito_);
}

Dinero VentaController::total() const
{
    return calculo_carrito::totalBrutoCarrito(carrito_);
}

// ---------------------------------------------------------------- settings

QCoro::Task<> VentaController::cargarConfig()
{
    QPointer<VentaController> yo(this);
    std::optional<ConfigTributaria> config = co_await ConfigService::fetchRetenciones();
    if (!yo)
        co_return;
    yo->config_ = std::move(config);
    emit yo->changed();
}

QCoro::Task<> VentaController::cargarDisponibilidadFe(qint64 idNegocio)
{
    QPointer<VentaController> yo(this);
    const std::optional<QJsonObject> config = co_await FacturacionElectronicaService::fetchConfig(idNegocio);
    if (!yo)
        co_return;
    // feSinLeer_ tells an unreadable config apart from one that does not offer invoicing; both
    // leave feDisponible_ false.
    yo->feSinLeer_ = !config.has_value();
    yo->feDisponible_ = config && ConfigFacturacion{*config}.ofreceFacturacion();
}

// ---------------------------------------------------------------- the charge

QCoro::Task<bool> VentaController::cajaAbierta()
{
    QPointer<VentaController> yo(this);
    // Waits one changed notification at a time until loading ends; the QPointer is rechecked after
    // each wake-up, and a destroyed controller yields false.
    while (yo && yo->ambito_.caja().state().isLoading)
        co_await qCoro(&yo->ambito_.caja(), &NotificadorBase::changed);
    co_return yo && yo->ambito_.caja().state().caja.has_value();
}

SolicitudPrevisualizacion VentaController::solicitudPrevisualizacion() const
{
    SolicitudPrevisualizacion s;
    s.idNegocio = ambito_.auth().idNegocio().value_or(0);
    s.idCliente = cliente_ ? cliente_->idCliente() : std::nullopt;
    s.conceptoRetencion = concepto_;
    s.lineas = carrito_;
    return s;
}

QCoro::Task<VentaController::Previa> VentaController::previsualizar()
{
    QPointer<VentaController> yo(this);
    // A change of the cart, the customer or the concept while the preview travels makes its answer stale.
    const int turno = previas_.iniciar();
    const Previsualizacion p = co_await VentaService::previsualizar(solicitudPrevisualizacion().toJson());
    // A stale or orphaned answer returns the default Previa with vigente false and leaves
    // vistaPrevia_ untouched.
    if (!yo || !yo->previas_.vigente(turno))
        co_return Previa{};
    // A refusal (a product deactivated since the catalogue was read, a service only an order may
    // sell) leaves nothing to charge until the cart is corrected.
    yo->vistaPrevia_ = p.rechazo.isEmpty() ? p.vista : std::nullopt;
    emit yo->changed();
    co_return Previa{.vigente = true, .rechazo = p.rechazo};
}

void VentaController::olvidarVistaPrevia()
{
    previas_.iniciar();
    vistaPrevia_.reset();
}

void VentaController::reiniciar()
{
    concepto_.reset();
    // The flag is cleared before setCarrito so the alCambiarCarrito it triggers recomputes the
    // suggestion from the empty cart and emits changed once for everything.
    conceptoElegido_ = false;
    cliente_.reset();
    setCarrito({});
}
