/*
 * Implements the purchase-return controller in two layers. Static rules turn a purchase's lines,
 * plus what was already returned, into the products that can still be returned, estimate the
 * refund as the server does, and format quantities. The stateful flow starts with cargar: it reads
 * the reasons, then the earlier returns, fills lineas_ and preselects everything left in
 * elegidas_. Until it succeeds lineas_ is empty, so no choice can produce items. The choice
 * methods change elegidas_, total_ and reembolso_ and emit changed(). solicitud builds the body
 * from that state, aviso checks it, and registrar sends it with intento_'s key.
 */
#include "providers/devolucion_compra_controller.h"

#include "models/lectura_json.h"
#include "services/devolucion_compra_service.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {
// A quantity at or below this counts as nothing, so float sums do not leave a phantom remainder:
// bought 3, returned 2.9999995, left 0.0000005, which is skipped.
constexpr double kResto = 0.000001;
}

DevolucionCompraController::DevolucionCompraController(QJsonObject compra, qint64 idNegocio, QObject *parent)
    : QObject(parent), compra_(std::move(compra)), idNegocio_(idNegocio)
{
}

// ---- rules ----------------------------------------------------------------------------------------------

QList<DevolucionCompraController::Disponible> DevolucionCompraController::disponibles(const QJsonObject &compra, const QJsonObject &devuelto)
{
    // Each product once, at its first line: what was bought of it over all its lines and what that cost.
    struct Producto {
        QJsonObject linea;
        double comprado = 0, costo = 0;
    };
    // QHash iteration order is unspecified, so the first-appearance order of product ids is kept
    // separately.
    QList<qint64> orden;
    QHash<qint64, Producto> productos;
    for (const QJsonObject &l : lectura::objetos(compra.value(QStringLiteral("detalles")).toArray())) {
        const qint64 id = lectura::entero(l.value(QStringLiteral("id_producto"))).value_or(0);
        const double cantidad = lectura::numero(l.value(QStringLiteral("cantidad_paquetes")));
        // A product's first line becomes its representative; later lines only add their quantity
        // and cost to it.
        if (!productos.contains(id)) {
            orden.append(id);
            productos.insert(id, {l, 0, 0});
        }
        Producto &p = productos[id];
        p.comprado += cantidad;
        // Summing quantity × unit cost makes the later division a weighted mean: 2 at 100 and 1 at
        // 130 give 330 over 3, so 110.
        p.costo += cantidad * lectura::numero(l.value(QStringLiteral("costo_unitario_paquete")));
    }
    QList<Disponible> out;
    for (const qint64 id : orden) {
        Producto p = productos.value(id);
        // The returned map is keyed by the product id written as decimal text.
        const double queda = p.comprado - lectura::numero(devuelto.value(QString::number(id)));
        if (queda <= kResto)
            continue;
        // Guards the division when the summed bought quantity is effectively zero.
        if (p.comprado > kResto) {
            // The representative line is rewritten with the total quantity and the mean cost, so
            // costoDe and baseElegida later read the mean.
            p.linea.insert(QStringLiteral("cantidad_paquetes"), p.comprado);
            p.linea.insert(QStringLiteral("costo_unitario_paquete"), p.costo / p.comprado);
        }
        out.append({id, p.linea, queda});
    }
    return out;
}

Dinero DevolucionCompraController::totalADevolver(const QJsonObject &compra, double base)
{
    const double subtotal = lectura::numero(compra.value(QStringLiteral("total_compra")));
    // A zero or negative subtotal gives 0 instead of dividing by it.
    if (subtotal <= 0.000000001)
        return Dinero();
    const Dinero total = lectura::dinero(compra.value(QStringLiteral("total_final")));
    // Scales the final total by the chosen share: total_compra 1000, total_final 1190, base 500
    // gives a rate of 0.5, so 595.
    return total.porTasa(base / subtotal);
}

Dinero DevolucionCompraController::estimado(const QJsonObject &compra, const QHash<qint64, double> &elegidas)
{
    struct Producto {
        double comprado = 0;
        Dinero subtotal, iva, costo;
    };
    QHash<qint64, Producto> productos;
    bool conMontos = true;
    for (const QJsonObject &l : lectura::objetos(compra.value(QStringLiteral("detalles")).toArray())) {
        const auto subtotal = Dinero::desdeJson(l.value(QStringLiteral("subtotal")));
        const auto iva = Dinero::desdeJson(l.value(QStringLiteral("iva")));
        // A single line lacking subtotal or iva turns the whole estimate into the proportional
        // fallback below.
        conMontos = conMontos && subtotal && iva;
        Producto &p = productos[lectura::entero(l.value(QStringLiteral("id_producto"))).value_or(0)];
        const double cantidad = lectura::numero(l.value(QStringLiteral("cantidad_paquetes")));
        p.comprado += cantidad;
        p.subtotal += subtotal.value_or(Dinero());
        p.iva += iva.value_or(Dinero());
        p.costo += costoDe(l).porCantidad(cantidad);
    }
    Dinero base, ivaLineas, ivaElegido, baseCostos;
    // ivaLineas adds every product's IVA, chosen or not, because it is the denominator of the IVA
    // share.
    for (auto it = productos.cbegin(); it != productos.cend(); ++it) {
        ivaLineas += it->iva;
        // The chosen quantity is capped at what was bought; a product absent from elegidas reads 0
        // and is skipped.
        const double q = std::min(elegidas.value(it.key()), it->comprado);
        if (q <= kResto || it->comprado <= kResto)
            continue;
        // The product's subtotal is taken in the returned share: 4 bought for 400, 1 returned,
        // gives 100.
        const Dinero sub = it->subtotal.porTasa(q / it->comprado);
        base += sub;
        baseCostos += it->costo.porTasa(q / it->comprado);
        // IVA follows the share of subtotal returned; a product with no subtotal adds none, which
        // also avoids a zero denominator.
        if (it->subtotal > Dinero())
            ivaElegido += it->iva.fraccion(sub.centavos(), it->subtotal.centavos());
    }
    if (!conMontos)
        return totalADevolver(compra, baseCostos.pesos());
    const auto monto = [&](const char *k) { return lectura::dinero(compra.value(QLatin1String(k))); };
    const Dinero subtotal = monto("total_compra");
    // Discount, freight and withholding are scaled by base over total_compra: base 250 of 1000
    // with a discount of 40 gives 10.
    const auto parte = [&](const char *k) { return subtotal > Dinero() ? monto(k).fraccion(base.centavos(), subtotal.centavos()) : Dinero(); };
    // The purchase's IVA is scaled by the chosen lines' IVA over all lines' IVA, so returning only
    // goods without IVA returns none.
    const Dinero iva = ivaLineas > Dinero() ? monto("impuesto_iva").fraccion(ivaElegido.centavos(), ivaLineas.centavos()) : Dinero();
    return base - parte("descuento") + parte("flete") + iva - parte("retencion_fuente");
}

QString DevolucionCompraController::notaEfectivo(const QJsonObject &compra)
{
    return lectura::esVerdadero(compra.value(QStringLiteral("pagada_con_caja")))
               ? QStringLiteral("Entra a tu caja abierta: la compra se pagó con su efectivo")
               : QStringLiteral("Registro informativo; no genera movimiento de caja");
}

QString DevolucionCompraController::textoCantidad(double q)
{
    // Within kResto of a whole number the quantity prints without decimals: 3.0000001 gives "3",
    // 2.5 gives "2.50".
    return std::abs(q - std::round(q)) < kResto ? QString::number(qint64(std::llround(q))) : QString::number(q, 'f', 2);
}

// Both steppers clamp into [0, maximo]: 0.4 minus one gives 0, and a value above maximo comes back
// as maximo.
double DevolucionCompraController::menos(double valor, double maximo) { return std::clamp(valor - 1, 0.0, maximo); }
double DevolucionCompraController::mas(double valor, double maximo) { return std::clamp(valor + 1, 0.0, maximo); }

bool DevolucionCompraController::esCredito(const QJsonObject &compra)
{
    // The comparison ignores case, so "Credito" matches; any other method is treated as
    // refundable.
    return lectura::texto(compra.value(QStringLiteral("metodo_pago"))).toLower() == QStringLiteral("credito");
}

Dinero DevolucionCompraController::costoDe(const QJsonObject &linea)
{
    return lectura::dinero(linea.value(QStringLiteral("costo_unitario_paquete")));
}

QString DevolucionCompraController::nombreDe(const QJsonObject &linea)
{
    QString n = lectura::texto(linea.value(QStringLiteral("nombre_producto")));
    // Falls back to "nombre", then to "Producto" when both are empty.
    if (n.isEmpty())
        n = lectura::texto(linea.value(QStringLiteral("nombre")), QStringLiteral("Producto"));
    return n;
}

// ---- the return ---------------------------------------------------------------------------------------------

QCoro::Task<> DevolucionCompraController::cargar()
{
    // QPointer notices if the controller is destroyed during an await; every resume checks it
    // before touching members.
    QPointer<DevolucionCompraController> yo(this);
    cargando_ = true;
    fallo_ = false;
    const std::optional<QJsonArray> motivos = co_await DevolucionCompraService::fetchMotivos();
    if (!yo)
        co_return;
    // What was returned before decides what is left: without it nothing can be offered.
    const qint64 idCompra = lectura::entero(compra_.value(QStringLiteral("id_compra"))).value_or(0);
    // Earlier returns are read only if the reasons arrived, so either failure leaves previas
    // empty.
    const std::optional<QJsonObject> previas = motivos ? co_await DevolucionCompraService::fetchDeCompra(idCompra) : std::nullopt;
    if (!yo)
        co_return;
    if (!previas) {
        // cargando_ stays true on failure; only a full success clears it, and the previous lineas_
        // remain.
        fallo_ = true;
        co_return;
    }
    motivos_ = *motivos;
    lineas_ = disponibles(compra_, previas->value(QStringLiteral("devuelto_por_producto")).toObject());
    // Old choices are dropped, then every line is preselected at all that is left, matching total_
    // starting true.
    elegidas_.clear();
    for (const Disponible &d : lineas_)
        elegidas_[d.idProducto] = d.disponible;
    cargando_ = false;
}

void DevolucionCompraController::elegirTotal(bool total)
{
    // Going partial clears quantities only when leaving a total return; partial to partial keeps
    // what was typed.
    if (total) {
        for (const Disponible &d : lineas_)
            elegidas_[d.idProducto] = d.disponible;
    } else if (total_) {
        for (const Disponible &d : lineas_)
            elegidas_[d.idProducto] = 0;
    }
    total_ = total;
    emit changed();
}

void DevolucionCompraController::setCantidad(qint64 idProducto, double cantidad)
{
    // No bound is applied here; the steppers menos and mas are what keep values in range.
    elegidas_[idProducto] = cantidad;
    emit changed();
}

void DevolucionCompraController::elegirReembolso(const QString &metodo)
{
    reembolso_ = metodo;
    emit changed();
}

double DevolucionCompraController::baseElegida() const
{
    double base = 0;
    // Uses each line's mean package cost from disponibles times the chosen quantity.
    for (const Disponible &d : lineas_)
        base += elegidas_.value(d.idProducto) * costoDe(d.linea).pesos();
    return base;
}

QJsonObject DevolucionCompraController::solicitud() const
{
    QJsonArray items;
    // Only quantities above kResto become items.
    for (const Disponible &d : lineas_)
        if (elegidas_.value(d.idProducto) > kResto)
            items.append(QJsonObject{{QStringLiteral("id_producto"), d.idProducto}, {QStringLiteral("cantidad"), elegidas_.value(d.idProducto)}});
    QJsonObject b{{QStringLiteral("id_negocio"), idNegocio_},
                  {QStringLiteral("id_compra"), compra_.value(QStringLiteral("id_compra"))},
                  {QStringLiteral("tipo"), total_ ? QStringLiteral("total") : QStringLiteral("parcial")},
                  {QStringLiteral("motivo_codigo"), motivo},
                  {QStringLiteral("motivo_descripcion"), observacion.trimmed()},
                  {QStringLiteral("reducir_inventario"), reducirInventario}};
    // Credit purchases send no refund method.
    if (!esCredito(compra_))
        b.insert(QStringLiteral("metodo_reembolso"), reembolso_);
    b.insert(QStringLiteral("items"), items);
    return b;
}

std::optional<QString> DevolucionCompraController::aviso() const
{
    // The full body is built just to see whether any item survived.
    if (solicitud().value(QStringLiteral("items")).toArray().isEmpty())
        return QStringLiteral("Selecciona al menos una línea a devolver");
    return std::nullopt;
}

QCoro::Task<ResultadoServicio> DevolucionCompraController::registrar()
{
    if (const std::optional<QString> a = aviso())
        co_return ResultadoServicio::fallo(*a, QStringLiteral("mensaje"));
    QPointer<DevolucionCompraController> yo(this);
    const QJsonObject cuerpo = solicitud();
    guardando_ = true;
    const ResultadoServicio r = co_await DevolucionCompraService::crear(cuerpo, intento_.clave(cuerpo));
    // If the controller is gone, the result is returned without touching its members.
    if (!yo)
        co_return r;
    guardando_ = false;
    // The key is concluded only on success, so a failed or lost answer is retried with the same
    // key.
    if (r.exito())
        intento_.concluir();
    co_return r;
}
