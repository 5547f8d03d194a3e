#pragma once
// The supplier dialog: the one dialog in which a supplier is created or edited (tax data, the
// location, whether it invoices electronically, and its sales contact). The directory opens it,
// and so do the purchase entry's supplier search and the support-document form.
//
//   ProveedorModal::show(this, [this](const QJsonObject &cuerpo) { recargar(); }, ambito);          // new
//   ProveedorModal::show(this, [this](const QJsonObject &) { recargar(); }, ambito,
//                        {.proveedor = fila});                                                       // edit
//   ProveedorModal::show(this, alGuardar, ambito, {.tipoPersonaInicial = "natural",
//                        .obligadoFacturarInicial = false});                                         // a payee of a support document
//
// show() returns at once. `onSaved` runs after a successful save, once the dialog has closed,
// with the body that was sent (a new supplier's body has no `id_proveedor`: find it again by its
// `nit`); not when the view that opened the dialog has gone away. A refusal shows the server's
// text in an error toast and leaves the dialog as it was.
#include "services/intento_escritura.h"
#include "widgets/dialogos/ficha_tercero.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

class AmbitoRaiz;
class AppSwitch;
class AppTextField;
class QLabel;
class PanelResaltable;

// What the opener gives the dialog.
struct OpcionesProveedorModal {
    std::optional<QJsonObject> proveedor;                  // the supplier to edit; none for a new one
    QString tipoPersonaInicial = QStringLiteral("juridica");
    bool obligadoFacturarInicial = true;
};

class ProveedorModal : public QWidget {
    Q_OBJECT
public:
    using AlGuardar = std::function<void(const QJsonObject &cuerpo)>;
    using Opciones = OpcionesProveedorModal;

    static void show(QWidget *contexto, AlGuardar onSaved, AmbitoRaiz &ambito, Opciones opciones = {});

    bool esEdicion() const { return proveedor_.has_value(); }
    QString tipoPersona() const { return identidad_.tipoPersona; }
    bool obligadoFacturar() const { return obligado_; }
    // The body a save would send now (keys in the form's order).
    QJsonObject cuerpo() const;

private:
    ProveedorModal(AmbitoRaiz &ambito, Opciones opciones, QWidget *parent = nullptr);
    static QCoro::Task<> guardar(QPointer<ProveedorModal> modal, QPointer<QWidget> contexto, AlGuardar onSaved);
    static QCoro::Task<> abrir(QPointer<QWidget> contexto, AlGuardar onSaved, QPointer<AmbitoRaiz> ambito, Opciones opciones);
    void setObligado(bool obligado);

    QPointer<AmbitoRaiz> ambito_;
    std::optional<QJsonObject> proveedor_;
    IntentoEscritura intento_;
    ficha_tercero::Identidad identidad_;
    bool obligado_ = true;

    AppTextField *vendedor_, *telefono_, *email_;
    PanelResaltable *panelObligado_;
    QLabel *explicacion_;
    AppSwitch *obligadoSwitch_;
};
