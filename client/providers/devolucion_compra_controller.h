#pragma once
// The purchase return being prepared in "Devolución de compra" and everything the dialog does with
// it short of drawing: the reads it opens with (the reasons, and what the purchase has already
// returned, without which nothing can be offered), the lines still to return with the quantities
// chosen (all that is left, or chosen ones), the reason, the note, whether the stock goes down, how
// a cash purchase is refunded, the estimated total, and the registration with the dialog's
// IntentoEscritura. It touches no widget, so it is tested alone; the dialog
// (widgets/dialogos/devolucion_compra_modal.h) draws it.
//
//   DevolucionCompraController c(compra, idNegocio);
//   co_await c.cargar();                      // c.fallo(): the reads failed ("Reintentar")
//   c.elegirTotal(false);  c.setCantidad(idProducto, 2);
//   if (const auto a = c.aviso()) avisar(*a); else { const ResultadoServicio r = co_await c.registrar(); }
#include "common/dinero.h"
#include "services/intento_escritura.h"
#include "services/resultado_servicio.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QCoroTask>

#include <optional>

class DevolucionCompraController : public QObject {
    Q_OBJECT
public:
    DevolucionCompraController(QJsonObject compra, qint64 idNegocio, QObject *parent = nullptr);

    // A purchase line still to return: the line and what is left of it.
    struct Disponible {
        qint64 idProducto = 0;
        QJsonObject linea;
        double disponible = 0;
    };
    // The products of `compra` with more than 0.000001 left after `devueltoPorProducto` (product id
    // in decimal → quantity), in the order of their first line. A product bought on several lines
    // is one entry, as the server counts it: the quantities add up and its unit cost is their
    // weighted mean, so all that was bought of it can be returned.
    static QList<Disponible> disponibles(const QJsonObject &compra, const QJsonObject &devueltoPorProducto);
    // `total_final` × (chosen base ÷ `total_compra`); 0 when the purchase has no subtotal.
    static Dinero totalADevolver(const QJsonObject &compra, double baseElegida);
    // What returning `elegidas` (product id → quantity) gives back, as the server computes it: each
    // product's share of the amount and the IVA of its lines (so goods without IVA carry none), the
    // purchase's discount, freight and withholding in the share of its subtotal returned, and its
    // IVA in the share of its lines' IVA returned. A purchase whose lines lack their amounts
    // (`subtotal`, `iva`) falls back to `totalADevolver` on the chosen base.
    static Dinero estimado(const QJsonObject &compra, const QHash<qint64, double> &elegidas);
    // The note under the cash refund: it enters the open register when the purchase was paid from it.
    static QString notaEfectivo(const QJsonObject &compra);
    // A quantity without decimals when whole, else two ("2.50").
    static QString textoCantidad(double q);
    // The stepper: one less (not below 0) and one more (not above the maximum).
    static double menos(double valor, double maximo);
    static double mas(double valor, double maximo);
    static bool esCredito(const QJsonObject &compra);
    // A line's unit cost (a package's) and name.
    static Dinero costoDe(const QJsonObject &linea);
    static QString nombreDe(const QJsonObject &linea);

    const QJsonObject &compra() const { return compra_; }
    // The reads: on their way; failed (the dialog offers "Reintentar").
    bool cargando() const { return cargando_; }
    bool fallo() const { return fallo_; }
    bool guardando() const { return guardando_; }
    const QJsonArray &motivos() const { return motivos_; }
    const QList<Disponible> &lineas() const { return lineas_; }
    // Reads the reasons and what was returned before; every line starts with all that is left.
    QCoro::Task<> cargar();

    // ---- The user's choices.
    QString motivo = QStringLiteral("1");
    QString observacion;
    bool reducirInventario = true;
    bool total() const { return total_; }
    // All that is left of every line, or (from a total return) nothing of any.
    void elegirTotal(bool total);
    void setCantidad(qint64 idProducto, double cantidad);
    double cantidad(qint64 idProducto) const { return elegidas_.value(idProducto); }
    QString metodoReembolso() const { return reembolso_; }
    void elegirReembolso(const QString &metodo);

    // ---- Figures and registration.
    double baseElegida() const;
    Dinero totalEstimado() const { return estimado(compra_, elegidas_); }
    // The body a registration would send now.
    QJsonObject solicitud() const;
    // What stops a registration now, or nothing.
    std::optional<QString> aviso() const;
    // Sends the return with the dialog's key (the same while the body is the same).
    QCoro::Task<ResultadoServicio> registrar();

signals:
    // A choice or a figure changed.
    void changed();

private:
    QJsonObject compra_;
    qint64 idNegocio_;
    bool cargando_ = true;
    bool fallo_ = false;
    bool guardando_ = false;
    bool total_ = true;
    QString reembolso_ = QStringLiteral("no_efectivo");
    QJsonArray motivos_;
    QList<Disponible> lineas_;
    QHash<qint64, double> elegidas_;
    IntentoEscritura intento_;
};
