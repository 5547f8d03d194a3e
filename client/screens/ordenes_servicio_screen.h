#pragma once
// Service orders (section ORDENES_SERVICIO): the business's orders, 50 a page, newest first, with
// four figures on top (this month's orders, pending execution, awaiting invoicing, all records), a
// search that reloads on every change, a state filter and sortable columns (a new column starts
// with the highest values). A row opens the order's detail with the actions its state and the
// user's rights allow: the withholding certificate, edit, the next working step, void, and invoice
// (preview, the shared charge dialog ModalCobro, then the invoicing, which handles a closed
// register, a customer lacking invoicing data and an order invoiced before). "Nueva orden" and
// "Editar" put the order editor (OrdenServicioFormScreen) in place of the list; the list comes back
// as it was, reloaded only after a save.
//
// AbrirNuevaOrdenNotifier (the root scope's one-shot flag): a shortcut elsewhere sets it before it
// switches to this section, and the screen opens a new order once, on its first frame:
//   ambito.de<AbrirNuevaOrdenNotifier>().pedir();  alSeleccionar("ORDENES_SERVICIO");
#include "providers/notificador.h"
#include "screens/cobro_documento.h"
#include "screens/orden_servicio_form_screen.h"
#include "screens/pantalla_lista.h"
#include "widgets/shared/app_card.h"
#include "widgets/ventas/modal_cobro.h"

#include <QJsonObject>
#include <QPointer>
#include <QCoroTask>

class AmbitoRaiz;
class AppButton;
class AppKpiCard;

class AbrirNuevaOrdenNotifier : public Notificador<bool> {
    Q_OBJECT
public:
    explicit AbrirNuevaOrdenNotifier(AmbitoRaiz &ambito) : Notificador(ambito) {}
    void pedir() { setState(true); }
    // True once after pedir(): the flag is false again.
    bool consumir();
};

// The badge of an order's state: its label in the colour role of the state (muted text for a draft,
// a voided order or an unknown code).
Insignia estadoOrdenServicio(const QString &estado);

// The whole order as the detail dialog and the agenda show it (read-only).
class OrdenDetalleView : public QWidget {
    Q_OBJECT
public:
    explicit OrdenDetalleView(const QJsonObject &orden, QWidget *parent = nullptr);
    // The summary lines as shown: label and value ("Subtotal", "IVA", withholdings, "TOTAL").
    QList<QPair<QString, QString>> desglose() const { return desglose_; }

private:
    void fila(const QString &etiqueta, const QString &valor, RolColor color = nullptr);
    QList<QPair<QString, QString>> desglose_;
    class QVBoxLayout *col_;
};

class OrdenesServicioScreen : public PantallaLista<QJsonObject> {
    Q_OBJECT
public:
    explicit OrdenesServicioScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    static const QList<AppTableColumn> &columnas();
    // The title of an order's dialogs: its code, else "Orden #" + id.
    static QString tituloOrden(const QJsonObject &orden);

    // What the detail offers, by the order's state and the rights held now: "certificado",
    // "editar", "avanzar", "anular", "facturar", in that order.
    QStringList accionesDisponibles(const QJsonObject &orden) const;
    QCoro::Task<> verDetalle(QJsonObject orden);
    QCoro::Task<> cambiarEstado(QJsonObject orden, QString destino);
    QCoro::Task<> confirmarAnular(QJsonObject orden);
    QCoro::Task<> editarOrden(QJsonObject orden);
    QCoro::Task<> facturar(QJsonObject orden);
    QCoro::Task<> ejecutarFacturacion(QJsonObject orden, DatosCobro datos);

    void nuevaOrden();
    void cerrarFormulario(bool guardado);
    OrdenServicioFormScreen *editor() const { return editor_; }
    AppButton *botonNueva() const { return nueva_; }
    // Electronic invoicing as read when the screen opened (the charge dialog's two inputs).
    bool feDisponible() const { return fe_->disponible(); }
    bool feSinLeer() const { return fe_->sinLeer(); }

signals:
    // The electronic-invoicing settings were read (or could not be).
    void configFeLeida();

private:
    AppCelda celda(const QJsonObject &o, int columna) const;
    void pintarCifras(const EstadoLista<QJsonObject> &s);
    void abrirEditor(std::optional<QJsonObject> orden);
    QCoro::Task<> cargarDisponibilidadFe();
    QCoro::Task<> corregirClienteYReintentar(DatosCobro datos, QString mensaje, QJsonObject orden);

    AppKpiCard *kpiMes_, *kpiPendientes_, *kpiPorFacturar_, *kpiTotal_;
    AppButton *nueva_;
    QPointer<OrdenServicioFormScreen> editor_;
    cobro_documento::DisponibilidadFe *fe_ = new cobro_documento::DisponibilidadFe(this);
};
