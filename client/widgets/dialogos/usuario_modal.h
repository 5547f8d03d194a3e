#pragma once
// The account dialog: creates a login account (free, or linked to an employee) or edits one
// (name, role, active flag, optional new password; the user name is fixed once created).
//
//   UsuarioModal::show(this, [this] { recargar(); }, ambito, roles);                   // new
//   UsuarioModal::show(this, [this] { recargar(); }, ambito, roles, fila);             // edit
//   UsuarioModal::show(this, [this] { recargar(); }, ambito, roles, {}, empleado);     // linked
//
// show() returns at once; `onSaved` runs after a successful save, once the dialog has closed.
// No success toast; a refusal shows the server's text and the dialog keeps what was typed.
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

#include "models/estado_carga.h"
#include "services/intento_escritura.h"

class AmbitoRaiz;
class AppDropdownField;
class AppSwitch;
class AppTextField;
class QLabel;

class UsuarioModal : public QWidget {
    Q_OBJECT
public:
    static void show(QWidget *contexto, std::function<void()> onSaved, AmbitoRaiz &ambito, QList<QJsonObject> rolesAsignables,
                     std::optional<QJsonObject> usuario = std::nullopt, std::optional<QJsonObject> empleado = std::nullopt);
    // The same dialog as a coroutine: true when it closed after a successful save.
    static QCoro::Task<bool> abrir(QWidget *contexto, AmbitoRaiz &ambito, QList<QJsonObject> rolesAsignables,
                                   std::optional<QJsonObject> usuario = std::nullopt,
                                   std::optional<QJsonObject> empleado = std::nullopt);

    bool esEdicion() const { return usuario_.has_value(); }
    std::optional<qint64> rolSeleccionado() const { return idRol_; }
    bool activo() const { return activo_; }
    std::optional<qint64> empleadoVinculado() const { return idEmpleado_; }
    // The body a save would send now (create or update).
    QJsonObject cuerpo() const;

private:
    UsuarioModal(AmbitoRaiz &ambito, QList<QJsonObject> roles, std::optional<QJsonObject> usuario,
                 std::optional<QJsonObject> empleado, QWidget *parent = nullptr);
    QCoro::Task<> guardar();
    // Free create: the active employees without an account, offered in "VINCULAR EMPLEADO (opcional)".
    QCoro::Task<> cargarEmpleados();
    void pintarEmpleados();
    void elegirEmpleado(const QVariant &valor);
    void setActivo(bool activo);
    void alternarVisibilidad();
    QString titulo() const;
    QString subtitulo() const;

    QPointer<AmbitoRaiz> ambito_;
    IntentoEscritura intento_;
    QList<QJsonObject> roles_;
    std::optional<QJsonObject> usuario_, empleado_;
    std::optional<qint64> idRol_, idEmpleado_;
    bool activo_ = true;
    bool visible_ = false;

    AppTextField *nombre_, *username_, *password_;
    AppDropdownField *rol_;
    AppDropdownField *empleadoCampo_ = nullptr;
    QList<QJsonObject> empleados_;
    // The staff read for the link field; a failed one says so instead of offering no one.
    EstadoCarga empleados_carga_ = EstadoCarga::cargada();
    AppSwitch *activoSwitch_ = nullptr;
    QLabel *tituloActivo_ = nullptr, *subtituloActivo_ = nullptr;
    class OrvanePressable *ojo_;
};
