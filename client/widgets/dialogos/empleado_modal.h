#pragma once
// The employee form: registers a new employee or edits one, in five groups (identity, contact,
// employment, social security and payment, employer contributions). One save serves both.
//
//   EmpleadoModal::show(this, std::nullopt, [this](const QJsonObject &cuerpo) { recargar(); }, ambito);   // new
//   EmpleadoModal::show(this, fila, [this](const QJsonObject &) { recargar(); }, ambito);                 // edit
//
// show() returns at once; `onSaved` runs after a successful save, once the dialog has closed, with
// the body that was sent. No success toast; a refusal shows the server's text and the dialog
// keeps what was typed.
#include <QDate>
#include <QJsonObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

#include "services/intento_escritura.h"
#include "widgets/dialogos/ficha_tercero.h"

class AmbitoRaiz;
class AppDropdownField;
class AppSwitch;
class AppTextField;
class QCheckBox;
class QLabel;
namespace form_fields {
class AppDateField;
}

class EmpleadoModal : public QWidget {
    Q_OBJECT
public:
    using AlGuardar = std::function<void(const QJsonObject &cuerpo)>;

    static void show(QWidget *contexto, std::optional<QJsonObject> empleado, AlGuardar onSaved, AmbitoRaiz &ambito);
    // The body sent when the employee was saved; nothing when the dialog closed without saving.
    static QCoro::Task<std::optional<QJsonObject>> abrir(QWidget *contexto, AmbitoRaiz &ambito,
                                                         std::optional<QJsonObject> empleado = std::nullopt);

    // A date as sent: the day at local midnight, "2026-03-02T00:00:00.000".
    static QString textoFecha(const QDate &d);
    // A record's date text as a day (ISO date or date-time); invalid when it does not parse.
    static QDate leerFecha(const QJsonValue &v);

    bool esEdicion() const { return empleado_.has_value(); }
    bool multisede() const { return multisede_; }
    std::optional<bool> auxilioTransporte() const { return auxilio_; }
    // The body a save would send now.
    QJsonObject cuerpo() const;

private:
    EmpleadoModal(AmbitoRaiz &ambito, std::optional<QJsonObject> empleado, QWidget *parent = nullptr);
    QCoro::Task<> guardar();
    void setAuxilio(std::optional<bool> v);
    QString fechaEnviada(const QString &clave, const QDate &actual) const;

    QPointer<AmbitoRaiz> ambito_;
    std::optional<QJsonObject> empleado_;
    bool multisede_ = false;
    std::optional<bool> auxilio_;
    QJsonValue idSede_;            // null: none assigned
    bool supernumerario_ = false;
    QHash<QString, bool> aportes_;
    QHash<QString, QString> opciones_;   // chosen values of the fixed drop-downs
    ficha_tercero::Ubicacion ubicacion_;
    QDate nacimiento_, ingreso_;

    QHash<QString, AppTextField *> textos_;
    AppTextField *salario_;
    IntentoEscritura intento_;
    QCheckBox *auxilioCheck_;
    QLabel *auxilioCaption_;
};
