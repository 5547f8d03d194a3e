#pragma once
// The sign-in pane of the start page: user name and password, the access-keyword door to the
// super sign-in, the password help and the legal links.
#include <QWidget>
#include <QCoroTask>

#include <functional>

class AmbitoRaiz;
class AppButton;
class AppTextField;

class LoginForm : public QWidget {
    Q_OBJECT
public:
    LoginForm(AmbitoRaiz &ambito, std::function<void()> alRegistro, std::function<void()> alVolver,
              QWidget *parent = nullptr);

    AppTextField *campoUsuario() const { return usuario_; }
    AppTextField *campoPassword() const { return password_; }
    AppButton *botonIngresar() const { return ingresar_; }
    // A sign-in attempt is running (from the keyword check to the answer).
    bool intentando() const { return intentando_; }
    // The sign-in call itself is running (the button shows it).
    bool ocupado() const { return ocupado_; }

    // "INGRESAR" or Enter: keyword check first, then validation and sign-in.
    QCoro::Task<void> ingresar();
    // The password help dialog.
    QCoro::Task<void> mostrarAyudaPassword();

    // The legal links under the form: (label, slug).
    static const QList<QPair<QString, QString>> &enlacesLegales();

signals:
    // The user name typed was the super administrator's access keyword.
    void accesoSuperPedido();
    // The server accepted the credentials; the session holder has the user's record.
    void sesionIniciada();

private:
    void setOcupado(bool ocupado);
    AmbitoRaiz &ambito_;
    AppTextField *usuario_;
    AppTextField *password_;
    AppButton *ingresar_;
    bool ocupado_ = false;
    bool intentando_ = false;
};
