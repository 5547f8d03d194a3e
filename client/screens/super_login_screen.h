#pragma once
// The super administrator's sign-in: a full page in the dark theme, pushed over the start page
// when the access keyword is accepted. A successful sign-in is announced (the console takes its
// place); "Cerrar" closes it.
#include <QCoroTask>
#include <QWidget>

class AmbitoRaiz;
class AppButton;
class AppTextField;
class ErrorLinea;
class QLabel;
class QSpacerItem;
class OrvanePressable;

class SuperLoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit SuperLoginScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    AppTextField *campoUsuario() const { return usuario_; }
    AppTextField *campoPassword() const { return password_; }
    AppButton *botonAutenticar() const { return autenticar_; }
    // The error line's text (empty while none is shown).
    QString error() const;
    bool entrando() const { return entrando_; }
    bool passwordOculta() const { return oculta_; }

    // The violet that marks the super administrator's screens.
    static QColor violeta();
    AmbitoRaiz &ambito() const { return ambito_; }

signals:
    // The super administrator signed in.
    void autenticado();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QCoro::Task<void> entrar();
    void setError(const QString &texto);
    void setEntrando(bool entrando);

    AmbitoRaiz &ambito_;
    AppTextField *usuario_ = nullptr;
    AppTextField *password_ = nullptr;
    AppButton *autenticar_ = nullptr;
    OrvanePressable *ojo_ = nullptr;
    ErrorLinea *error_ = nullptr;
    QSpacerItem *espacioError_ = nullptr;
    bool entrando_ = false;
    bool oculta_ = true;
};

// The 56 px violet square with a white icon at the top of the super sign-in.
class MarcaSuper : public QWidget {
    Q_OBJECT
public:
    explicit MarcaSuper(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {56, 56}; }

protected:
    void paintEvent(QPaintEvent *) override;
};
