#pragma once
// The customer dialog: the one dialog in which a customer is created or edited (the data that
// electronic invoicing needs, the location, a credit limit and the two withholding flags).
//
//   ClienteModal::show(this, [this](const QJsonObject &cuerpo) { recargar(); }, ambito);          // new
//   ClienteModal::show(this, [this](const QJsonObject &) { recargar(); }, ambito, fila);          // edit
//
// show() returns at once. `onSaved` runs after a successful save, once the dialog has closed,
// with the body that was sent (a new customer's body has no `id_cliente`: look the customer up
// again by `identificacion` when the server's record is needed). It also runs when the dialog
// was closed with "Cancelar" while the save was on its way, but not when the view that opened
// the dialog has gone away. A refusal shows the server's text in an error toast and leaves the
// dialog as it was.
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

#include "services/intento_escritura.h"
#include "widgets/dialogos/ficha_tercero.h"

class AmbitoRaiz;
class AppSwitch;
class AppTextField;

class ClienteModal : public QWidget {
    Q_OBJECT
public:
    using AlGuardar = std::function<void(const QJsonObject &cuerpo)>;

    static void show(QWidget *contexto, AlGuardar onSaved, AmbitoRaiz &ambito,
                     std::optional<QJsonObject> cliente = std::nullopt);

    bool esEdicion() const { return cliente_.has_value(); }
    QString tipoPersona() const { return identidad_.tipoPersona; }
    QString departamento() const { return identidad_.ubicacion.departamento; }
    QString ciudad() const { return identidad_.ubicacion.ciudad; }
    bool retieneIva() const { return retieneIva_; }
    bool retieneIca() const { return retieneIca_; }
    // The body a save would send now.
    QJsonObject cuerpo() const;
    // The labels of the required fields left blank, in the order the warning lists them.
    QStringList faltantes() const;
    // "Faltan datos obligatorios: a, b. La facturación electrónica los exige."
    static QString textoFaltantes(const QStringList &faltantes);

private:
    ClienteModal(AmbitoRaiz &ambito, std::optional<QJsonObject> cliente, QWidget *parent = nullptr);
    // The save of the primary button; by value, as the dialog may close while it runs.
    static QCoro::Task<> guardar(QPointer<ClienteModal> modal, QPointer<QWidget> contexto, AlGuardar onSaved);
    static QCoro::Task<> abrir(QPointer<QWidget> contexto, AlGuardar onSaved, QPointer<AmbitoRaiz> ambito,
                               std::optional<QJsonObject> cliente);
    QString titulo() const;
    QString subtitulo() const;

    QPointer<AmbitoRaiz> ambito_;
    std::optional<QJsonObject> cliente_;
    IntentoEscritura intento_;
    ficha_tercero::Identidad identidad_;
    bool retieneIva_ = false, retieneIca_ = false;

    AppTextField *cupo_, *telefono_, *email_;
    AppSwitch *iva_, *ica_;
};
