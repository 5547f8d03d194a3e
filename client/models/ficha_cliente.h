#pragma once
// The customer record as the customer endpoints list it and the customer dialog writes it.
// Records stay JSON (keys unknown here pass through); the accessors apply each key's default.
//
//   const FichaCliente c = FichaCliente::fromJson(fila);
//   celda->setText(c.codigoComercial().value_or("-"));
//   if (c.debe()) boton->setEnabled(false);
#include <QJsonObject>
#include <QString>

#include "common/dinero.h"

#include <optional>

struct FichaCliente {
    QJsonObject json;

    static FichaCliente fromJson(const QJsonObject &o) { return FichaCliente{o}; }
    QJsonObject toJson() const { return json; }

    std::optional<qint64> idCliente() const;            // when it is an integer
    std::optional<QString> codigoComercial() const;     // nothing when missing or not a text
    std::optional<QString> identificacion() const;      // nothing when missing or not a text
    QString nombre() const;                             // empty when missing
    QString tipoPersona() const;                        // "juridica" when missing or empty
    std::optional<QString> email() const;
    QString telefono() const;
    std::optional<QString> departamento() const;        // nothing when missing, null or empty
    std::optional<QString> ciudad() const;
    QString direccion() const;
    Dinero cupoCredito() const;                         // 0 when missing
    Dinero saldoPendiente() const;                      // 0 when missing
    bool retieneIva() const;                            // only the boolean true
    bool retieneIca() const;
    bool activo() const;                                // true unless the boolean false
    // The customer owes money: a balance above 0.
    bool debe() const { return saldoPendiente() > Dinero(); }
};
