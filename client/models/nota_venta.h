#pragma once
// Credit and debit notes as the note endpoints return them (NotaCredito, NotaDebito: the rows of
// the note lists, which their detail dialogs read too), the DIAN correction concepts (MotivoNota),
// the quantities already credited on one sale (NotasDeVenta) and the bodies that create a note
// (SolicitudNotaCredito, SolicitudNotaDebito). Records stay JSON; the accessors apply each key's
// default and read money into the shared money type.
//
//   const NotaCredito n = NotaCredito::fromJson(fila);
//   celda->setText(n.codigoVenta().value_or("—"));  total->setText(moneda::formatoMoneda(n.total()));
//   for (const LineaNota &l : n.detalles()) ... l.texto ... l.cantidad ... l.subtotal ...
#include "common/dinero.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

enum class ClaseNota { credito, debito };

// One line of a note: the item's name (a credit note) or the charge's concept (a debit note).
struct LineaNota {
    QString texto;
    double cantidad = 0;
    Dinero subtotal;
};

// What both kinds of note carry.
class NotaVenta {
public:
    QJsonObject json;

    static NotaVenta fromJson(ClaseNota clase, const QJsonObject &o) { return NotaVenta(clase, o); }
    QJsonObject toJson() const { return json; }
    ClaseNota clase() const { return clase_; }

    // `id_nota_credito` or `id_nota_debito`, by the kind.
    std::optional<qint64> idNota() const;
    std::optional<QString> codigoComercial() const;     // a text or a number, as text; nothing when missing
    QJsonValue fecha() const { return json.value(QStringLiteral("fecha")); }
    std::optional<QString> codigoVenta() const;
    std::optional<QString> nombreCliente() const;       // nothing for the final consumer
    // `estado_dian` when it is a text: "pendiente", "emitida", "rechazada"; anything else is an
    // internal document.
    std::optional<QString> estadoDian() const;
    bool rechazada() const { return estadoDian() == QStringLiteral("rechazada"); }
    Dinero subtotal() const;                            // 0 when missing
    Dinero iva() const;
    Dinero total() const;
    std::optional<QString> motivoNombre() const;
    std::optional<QString> motivoDescripcion() const;   // nothing when missing or blank
    std::optional<QString> numeroDian() const;
    std::optional<QString> cude() const;
    std::optional<QString> dianMensaje() const;         // nothing when missing or blank
    // A debit note's collection: "efectivo", "no_efectivo", "cxc"; empty when missing.
    QString metodoCobro() const;
    QList<LineaNota> detalles() const;

protected:
    NotaVenta(ClaseNota clase, QJsonObject o) : json(std::move(o)), clase_(clase) {}

private:
    ClaseNota clase_;
};

struct NotaCredito : NotaVenta {
    static NotaCredito fromJson(const QJsonObject &o) { return NotaCredito(o); }
    std::optional<qint64> idNotaCredito() const { return idNota(); }

private:
    explicit NotaCredito(QJsonObject o) : NotaVenta(ClaseNota::credito, std::move(o)) {}
};

struct NotaDebito : NotaVenta {
    static NotaDebito fromJson(const QJsonObject &o) { return NotaDebito(o); }
    std::optional<qint64> idNotaDebito() const { return idNota(); }

private:
    explicit NotaDebito(QJsonObject o) : NotaVenta(ClaseNota::debito, std::move(o)) {}
};

// A DIAN correction concept.
struct MotivoNota {
    QString codigo;
    QString nombre;

    // An entry with a text `codigo`; nothing otherwise.
    static std::optional<MotivoNota> fromJson(const QJsonObject &o);
    QJsonObject toJson() const { return {{QStringLiteral("codigo"), codigo}, {QStringLiteral("nombre"), nombre}}; }
    bool operator==(const MotivoNota &) const = default;
};

// The credit situation of one sale: its credit notes and the quantities of each product and
// service that earlier notes credited already.
struct NotasDeVenta {
    QJsonObject json;

    static NotasDeVenta fromJson(const QJsonObject &o) { return NotasDeVenta{o}; }
    QJsonObject toJson() const { return json; }

    QJsonArray notas() const { return json.value(QStringLiteral("notas")).toArray(); }
    // The quantity already credited of a product or a service (0 when the map or the id is missing).
    double acreditadoProducto(qint64 idProducto) const;
    double acreditadoServicio(qint64 idServicio) const;
};

// The body that creates a credit note.
struct SolicitudNotaCredito {
    struct Item {
        QString tipoItem;        // "producto" or "servicio"
        qint64 id = 0;           // `id_producto` or `id_servicio`, by the kind
        double cantidad = 0;     // above 0
    };
    qint64 idNegocio = 0;
    QJsonValue idVenta;                      // as read from the sale record
    QString tipo;                            // "total" or "parcial"
    QString motivoCodigo;
    QString motivoDescripcion;               // sent trimmed, may be empty
    QList<Item> items;
    std::optional<QString> reembolsoAbonos;  // "efectivo" or "otro"; only when payments had been received

    QJsonObject toJson() const;
};

// The body that creates a debit note.
struct SolicitudNotaDebito {
    struct Item {
        QString concepto;        // sent trimmed
        double cantidad = 0;     // above 0
        Dinero valorTotal;       // the line's value with its tax, above 0
        QString tributo;         // "INC" or "IVA"
        double ivaRate = 0;      // the rate as a fraction
    };
    qint64 idNegocio = 0;
    QJsonValue idVenta;
    QString motivoCodigo;
    QString motivoDescripcion;
    QString metodoCobro;                     // "efectivo", "no_efectivo" or "cxc" (always "cxc" on a credit sale)
    QList<Item> items;

    QJsonObject toJson() const;
};
