#pragma once
// The dialogs of the super administrator's accounts: a super-administrator account, the access
// keyword, and the confirmation of one business account's password reset.
#include "screens/super_consola/piezas_consola.h"

#include <QJsonObject>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppTextField;

// The super-administrator account dialog's body (new account, or the one given).
class DialogoSuperusuario : public QWidget {
    Q_OBJECT
public:
    DialogoSuperusuario(AmbitoRaiz &ambito, std::optional<QJsonObject> cuenta, QWidget *parent = nullptr);
    AppTextField *campoNombre() const { return nombre_; }
    AppTextField *campoUsuario() const { return usuario_; }
    AppTextField *campoPassword() const { return password_; }
    AppButton *botonGuardar() const { return guardar_; }
    QString error() const;
    QCoro::Task<void> guardar();

private:
    void setGuardando(bool guardando);
    AmbitoRaiz &ambito_;
    std::optional<QJsonObject> cuenta_;
    AppTextField *nombre_, *usuario_, *password_;
    AppButton *cancelar_, *guardar_;
    ErrorLinea *error_;
    bool guardando_ = false;
};

// The access-keyword dialog's body.
class DialogoClaveAcceso : public QWidget {
    Q_OBJECT
public:
    explicit DialogoClaveAcceso(AmbitoRaiz &ambito, QWidget *parent = nullptr);
    AppTextField *campo() const { return campo_; }
    AppButton *botonGuardar() const { return guardar_; }
    QString error() const;
    QCoro::Task<void> guardar();

private:
    void setGuardando(bool guardando);
    AmbitoRaiz &ambito_;
    AppTextField *campo_;
    AppButton *cancelar_, *guardar_;
    ErrorLinea *error_;
    bool guardando_ = false;
};

// The confirmation of one account's password reset; closes with the service's answer.
class ConfirmacionReset : public QWidget {
    Q_OBJECT
public:
    ConfirmacionReset(qint64 idNegocio, QJsonObject cuenta, QWidget *parent = nullptr);
    AppTextField *campo() const { return campo_; }
    AppButton *botonRestablecer() const { return restablecer_; }
    QString error() const;
    QCoro::Task<void> restablecer();

private:
    void setEnviando(bool enviando);
    qint64 idNegocio_;
    QJsonObject cuenta_;
    AppTextField *campo_;
    AppButton *cancelar_, *restablecer_;
    ErrorLinea *error_;
    bool enviando_ = false;
};
