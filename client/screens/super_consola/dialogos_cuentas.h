#pragma once
// The dialogs of the super administrator's accounts: a super-administrator account, the access
// keyword, and the confirmation of one business account's password reset.
#include "screens/super_consola/piezas_consola.h"

#include <QJsonObject>
#include <QList>
#include <QVariant>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppTextField;
class QVBoxLayout;
class ResultadoServicio;

// What the account dialogs' bodies share: a column of fields, the error line under them, Cancel and
// the dialog's own button, and the request that is out (fields and Cancel off, the button turning).
class CuerpoCuentaConsola : public QWidget {
    Q_OBJECT
public:
    // The error line's text while it shows, else empty.
    QString error() const;

protected:
    CuerpoCuentaConsola(const QString &nombre, QWidget *parent);
    QVBoxLayout *columna() const { return col_; }
    // The error line (with a `margen` px gap above it while it shows) and the gap to the buttons.
    void agregarLineaError(int margen);
    // Cancel, which closes the dialog with nothing.
    AppButton *nuevoCancelar();
    // The fields turned off and the button that turns while a request is out.
    void setControles(QList<QWidget *> campos, AppButton *cancelar, AppButton *principal);
    bool ocupado() const { return ocupado_; }
    void setOcupado(bool ocupado);
    // An empty text hides the line and its gap.
    void mostrarError(const QString &texto);
    // After the answer: on success closes with `alCerrar`, else turns the controls back on and shows the
    // answer's text (`porDefecto` when it has none).
    void tras(const ResultadoServicio &r, const QVariant &alCerrar, const QString &porDefecto);

private:
    QVBoxLayout *col_;
    QWidget *margenError_ = nullptr;
    ErrorLinea *error_ = nullptr;
    QList<QWidget *> campos_;
    AppButton *cancelar_ = nullptr, *principal_ = nullptr;
    bool ocupado_ = false;
};

// The super-administrator account dialog's body (new account, or the one given).
class DialogoSuperusuario : public CuerpoCuentaConsola {
    Q_OBJECT
public:
    DialogoSuperusuario(AmbitoRaiz &ambito, std::optional<QJsonObject> cuenta, QWidget *parent = nullptr);
    AppTextField *campoNombre() const { return nombre_; }
    AppTextField *campoUsuario() const { return usuario_; }
    AppTextField *campoPassword() const { return password_; }
    AppButton *botonGuardar() const { return guardar_; }
    QCoro::Task<void> guardar();

private:
    AmbitoRaiz &ambito_;
    std::optional<QJsonObject> cuenta_;
    AppTextField *nombre_, *usuario_, *password_;
    AppButton *guardar_;
};

// The access-keyword dialog's body.
class DialogoClaveAcceso : public CuerpoCuentaConsola {
    Q_OBJECT
public:
    explicit DialogoClaveAcceso(AmbitoRaiz &ambito, QWidget *parent = nullptr);
    AppTextField *campo() const { return campo_; }
    AppButton *botonGuardar() const { return guardar_; }
    QCoro::Task<void> guardar();

private:
    AmbitoRaiz &ambito_;
    AppTextField *campo_;
    AppButton *guardar_;
};

// The confirmation of one account's password reset; closes with the service's answer.
class ConfirmacionReset : public CuerpoCuentaConsola {
    Q_OBJECT
public:
    ConfirmacionReset(qint64 idNegocio, QJsonObject cuenta, QWidget *parent = nullptr);
    AppTextField *campo() const { return campo_; }
    AppButton *botonRestablecer() const { return restablecer_; }
    QCoro::Task<void> restablecer();

private:
    qint64 idNegocio_;
    QJsonObject cuenta_;
    AppTextField *campo_;
    AppButton *restablecer_;
};
