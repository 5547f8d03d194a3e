#pragma once
// One entry of the selling catalogue ("/api/catalogo"): a product or a service, as the point of
// sale, quotations, table accounts, service orders and contracts list them. JSON kept whole; the
// accessors apply each key's default.
//
//   const ItemCatalogo it = ItemCatalogo::fromJson(o);
//   carrito[it.clave()] = ...;                    // "producto:12" / "servicio:3"
#include <QJsonObject>

#include "common/dinero.h"
#include <QString>

#include <optional>

struct ItemCatalogo {
    QJsonObject json;

    static ItemCatalogo fromJson(const QJsonObject &o) { return ItemCatalogo{o}; }
    // A row of a list answer (ListaRemota's reader).
    static std::optional<ItemCatalogo> leer(const QJsonObject &o) { return ItemCatalogo{o}; }
    QJsonObject toJson() const { return json; }

    QString tipoItem() const;                       // "producto" when missing
    bool esServicio() const { return tipoItem() == QLatin1String("servicio"); }
    std::optional<qint64> idProducto() const;
    std::optional<qint64> idServicio() const;
    // tipo_item + ":" + the id (`id_servicio` for services, else `id_producto`).
    QString clave() const;
    QString nombre() const;                         // empty when missing
    std::optional<QString> codigoComercial() const; // "-" on screen when missing
    QString referencia() const;
    QString codigoBarras() const;
    QString unidadMedida() const;                   // "Unidad" when missing or empty
    QString unidadMedidaBase() const;               // unidadMedida() when missing or empty
    Dinero precioVenta() const;                     // 0 when missing
    double ivaRate() const;                         // 0.19 when missing
    int tributeId() const;                          // 1 when missing
    bool permiteMenudeo() const;                    // only the boolean true
    int unidadesPorEmpaque() const;                 // 1 when missing, 0 or less
    double stockActual() const;
    double stockEmpaquetado() const;
    double stockMenudeo() const;
    double costoNetoUnitario() const;               // costoNetoUnitarioDe (ficha_producto.h)
    bool requiereOrden() const;                     // each flag: only the boolean true
    bool requiereAgenda() const;
    bool ejecutableEnSitio() const;
    std::optional<QString> conceptoRetencionDefault() const;

    bool operator==(const ItemCatalogo &o) const { return json == o.json; }
};
