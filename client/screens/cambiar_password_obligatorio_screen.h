#pragma once
// Shown instead of the navigation shell while the session record says `debe_cambiar_password`:
// the user sets a new password (the temporary one and a new one, twice) or signs out.
#include <QWidget>
#include <QCoroTask>

class AmbitoRaiz;
class AppButton;
class AppTextField;
class EnlaceTexto;

class CambiarPasswordObligatorioScreen : public QWidget {
    Q_OBJECT
public:
    explicit CambiarPasswordObligatorioScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    AppTextField *campoTemporal() const { return temporal_; }
    AppTextField *campoNueva() const { return nueva_; }
    AppTextField *campoConfirmacion() const { return confirmacion_; }
    AppButton *botonGuardar() const { return guardar_; }
    bool ocupado() const { return ocupado_; }

    // "GUARDAR Y CONTINUAR": validate, send, and on success clear the flag.
    QCoro::Task<void> guardar();
    // "Cerrar sesión": signs out (the welcome page follows).
    void cerrarSesion();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void setOcupado(bool ocupado);
    AmbitoRaiz &ambito_;
    AppTextField *temporal_;
    AppTextField *nueva_;
    AppTextField *confirmacion_;
    AppButton *guardar_;
    EnlaceTexto *salir_;
    bool ocupado_ = false;
};
