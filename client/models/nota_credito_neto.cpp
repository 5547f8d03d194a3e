/*
 * Works out what a credit note on a stored sale can still return and what it is worth.
 * itemsAcreditables merges the sale's lines by item and subtracts what earlier notes credited.
 * valorDe prices a chosen quantity of one of those items, and retencionesDeLaNota takes the sale's
 * withholdings in proportion to a note's value.
 */
#include "models/nota_credito_neto.h"

#include <algorithm>

namespace nota_credito {

QList<ItemAcreditable> itemsAcreditables(const DocumentoVenta &venta, const NotasDeVenta &notas)
{
    QList<ItemAcreditable> items;
    for (const DetalleVenta &d : venta.detalles()) {
        const bool servicio = d.tipoItem() == QStringLiteral("servicio");
        const std::optional<qint64> id = servicio ? d.idServicio() : d.idProducto();
        if (!id)
            continue;
        // Services and products share one id space in `items`, so a service is keyed by its
        // negated id, the same key ItemAcreditable::clave() gives.
        const qint64 clave = servicio ? -*id : *id;
        auto it = std::find_if(items.begin(), items.end(), [clave](const ItemAcreditable &i) { return i.clave() == clave; });
        if (it == items.end()) {
            items.append({servicio ? QStringLiteral("servicio") : QStringLiteral("producto"), *id, d.nombre()});
            // The new entry is the last one, so the quantity and amount of the line are added to
            // it just below.
            it = items.end() - 1;
        }
        it->vendido += d.cantidad();
        it->valor += d.montoLinea();
    }
    QList<ItemAcreditable> quedan;
    for (ItemAcreditable &i : items) {
        const double acreditado = i.esServicio() ? notas.acreditadoServicio(i.id) : notas.acreditadoProducto(i.id);
        // `disponible` may come out at or below zero when earlier notes credited everything; such
        // items stay out of the result.
        i.disponible = i.vendido - acreditado;
        if (i.disponible > kTolerancia)
            quedan.append(i);
    }
    return quedan;
}

Dinero valorDe(const ItemAcreditable &item, double cantidad)
{
    // The negated test also returns 0 for a NaN quantity, so the division below never runs with
    // zero or NaN.
    if (!(item.vendido > 0))
        return {};
    // Worked case: vendido 4, valor 10000 and cantidad 1 give a rate of 0.25 and a value of 2500.
    return item.valor.porTasa(cantidad / item.vendido);
}

Dinero retencionesDeLaNota(const DocumentoVenta &venta, Dinero valorNota)
{
    const Dinero retenido = venta.valorRetencion() + venta.valorReteiva() + venta.valorReteica();
    Dinero lineas;
    for (const DetalleVenta &d : venta.detalles())
        lineas += d.subtotal().value_or(Dinero());
    if (retenido <= Dinero() || valorNota <= Dinero() || lineas <= Dinero())
        return {};
    const double parte = std::min(1.0, double(valorNota.centavos()) / double(lineas.centavos()));
    return retenido.porTasa(parte);
}
}
