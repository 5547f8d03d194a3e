#pragma once
// The product record as the product endpoints answer it and the product editor writes it, and
// one entry of a product's stock history. Records stay JSON (keys unknown here pass through);
// the accessors apply each key's default.
//
//   const FichaProducto p = FichaProducto::fromJson(fila);
//   celda->setText(p.codigoComercial().value_or("-"));
//   if (!p.activo()) fila->setOpacidad(0.55);
#include <QJsonObject>

#include "common/claves_producto.h"
#include "common/dinero.h"
#include <QList>
#include <QString>

#include <optional>

struct FichaProducto {
    QJsonObject json;

    static FichaProducto fromJson(const QJsonObject &o) { return FichaProducto{o}; }
    // The row reader of lists (every object reads).
    static std::optional<FichaProducto> leer(const QJsonObject &o) { return FichaProducto{o}; }
    QJsonObject toJson() const { return json; }
    bool operator==(const FichaProducto &) const = default;

    std::optional<qint64> idProducto() const;          // when it is an integer
    // Texts: nothing when missing or not a text ("-" on screen for the two codes).
    std::optional<QString> codigoComercial() const;
    std::optional<QString> referencia() const;
    QString codigoBarras() const;                      // empty when missing
    QString nombre() const;                            // empty when missing
    QString unidadMedida() const;                      // "Unidad" when missing or empty
    QString unidadMedidaBase() const;                  // unidadMedida() when missing or empty
    Dinero precioVenta() const;                        // 0 when missing
    bool permiteMenudeo() const;                       // only the boolean true
    int unidadesPorEmpaque() const;                    // 1 when missing, 0 or less
    double ivaRate() const;                            // 0.19 when missing
    int tributeId() const;                             // 1 when missing
    std::optional<double> ivaCompraRate() const;       // nothing when missing or null
    bool activo() const;                               // true unless the boolean false
    double stockActual() const;
    double stockEmpaquetado() const;
    double stockMenudeo() const;
    double costoUnitario() const;
    double margen() const;
    // The record says the product has no cost: the server's margin is 0 then, which says nothing;
    // it is shown as none ("—", with kAyudaSinCosto as its tooltip). A record without the cost key
    // says nothing about it.
    bool sinCosto() const { return json.contains(clave_producto::kCostoUnitario) && !(costoUnitario() > 0); }
    static inline const QString kAyudaSinCosto = QStringLiteral("Sin costo registrado: no hay margen que calcular");
    double valorTotal() const;
    // The net unit cost: the first present of `ultimo_costo_neto`, `costo_unitario`,
    // `costo_neto_base` when it is above 0; else `ultimo_costo_iva` without its IVA (as it is at
    // rate 0).
    double costoNetoUnitario() const;
};

// The net unit cost rule over any record that carries the cost keys (products, catalogue entries).
double costoNetoUnitarioDe(const QJsonObject &registro);

// One entry of a product's stock history, in the order the server sends them (newest first).
struct MovimientoKardex {
    QJsonObject json;

    static MovimientoKardex fromJson(const QJsonObject &o) { return MovimientoKardex{o}; }
    QJsonObject toJson() const { return json; }

    QString tipo() const;              // "MOVIMIENTO" when missing
    QString referencia() const;        // empty when missing
    QString fecha() const;             // as the server sends it
    QJsonValue cantidad() const;       // shown as sent
    Dinero costo() const;              // 0 when missing
    bool esPositivo() const;           // an entry; true unless the boolean false
    bool neutro() const;               // neither entry nor exit; only the boolean true
};
