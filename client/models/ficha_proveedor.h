#pragma once
// The supplier record as the supplier endpoints list it and the supplier dialog writes it; the
// purchase entry and the support-document form read the same keys. Records stay JSON (keys
// unknown here pass through); the accessors apply each key's default.
//
//   const FichaProveedor p = FichaProveedor::fromJson(fila);
//   celda->setText(p.codigoComercial().value_or("-"));
//   if (!p.obligadoFacturar()) ...   // the business issues a support document for its purchases
#include <QJsonObject>
#include <QString>

#include <optional>

struct FichaProveedor {
    QJsonObject json;

    static FichaProveedor fromJson(const QJsonObject &o) { return FichaProveedor{o}; }
    QJsonObject toJson() const { return json; }

    std::optional<qint64> idProveedor() const;          // when it is an integer
    std::optional<QString> codigoComercial() const;     // nothing when missing or empty
    std::optional<QString> nit() const;                 // nothing when missing or empty
    QString nombreEmpresa() const;                      // empty when missing
    QString tipoPersona() const;                        // "juridica" unless "natural"
    std::optional<QString> departamento() const;        // nothing when missing, null or empty
    std::optional<QString> ciudad() const;
    QString direccion() const;
    // Only the boolean true or false counts: the support-document form offers the suppliers
    // whose value is exactly false.
    std::optional<bool> obligadoFacturarValor() const;
    bool obligadoFacturar() const { return obligadoFacturarValor().value_or(true); }
    std::optional<QString> vendedorNombre() const;      // nothing when missing or empty
    std::optional<QString> vendedorTelefono() const;
    QString vendedorEmail() const;
    bool activo() const;                                // true unless the boolean false
};
