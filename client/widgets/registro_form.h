#pragma once
// The business sign-up: a three-step form (business, owner, access) that sends everything in one
// request, the branding side that follows its progress, and the NIT formatter.
#include "services/auth_service.h"
#include "utils/formato_entrada.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>

class AppButton;
class AppDropdownField;
class AppSegmented;
class AppTextField;
class ConmutadorAnimado;
class DepartamentoDropdown;
class MunicipioDropdown;
class QLabel;
class QVariantAnimation;
namespace form_fields {
class AppDateField;
}

// The NIT of a legal entity as it is typed: digits only, at most 10, and a dash before the tenth
// (the check digit): "900.123.456-7" -> "900123456-7". The caret goes to the end.
struct NitFormatter {
    static EdicionTexto formatEditUpdate(const EdicionTexto &anterior, const EdicionTexto &nuevo);
    EdicionTexto operator()(const EdicionTexto &anterior, const EdicionTexto &nuevo) const
    {
        return formatEditUpdate(anterior, nuevo);
    }
};

// The legal acceptance box: its frame is accent while ticked, border otherwise.
class CasillaLegal : public QAbstractButton {
    Q_OBJECT
public:
    explicit CasillaLegal(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *) override;
};

class RegistroForm : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> alVolver;           // to the welcome pane
        std::function<void()> alRegistrado;       // to the sign-in pane, after a successful sign-up
        std::function<void(int)> alCambiarPaso;   // the current step, 0 to 2
    };
    explicit RegistroForm(Callbacks cb, QWidget *parent = nullptr);

    int paso() const { return paso_; }
    // The body the form would send now.
    SolicitudRegistro solicitud() const;
    // The buttons under the step (left: "Cancelar"/"Anterior"; right: "Siguiente"/"Registrar empresa").
    AppButton *botonIzquierdo() const;
    AppButton *botonDerecho() const;
    bool ocupado() const { return ocupado_; }

    static QString titulo(int paso);
    static QString subtitulo(int paso);

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The focus in the first field of the step shown (tried again while the step slides in).
    static constexpr int kIntentosFoco = 40;
    void enfocarPaso(int intentos = kIntentosFoco);
    QWidget *construirPaso0();
    QWidget *construirPaso1();
    QWidget *construirPaso2();
    QWidget *encabezado(int paso, QWidget *padre);
    void irAPaso(int paso);
    void siguiente();
    void anterior();
    QCoro::Task<> registrar();
    bool paso0Completo() const;
    bool paso1Completo() const;
    void actualizarTipoPersona();
    void actualizarBotones();

    Callbacks cb_;
    int paso_ = 0;
    bool ocupado_ = false;
    QList<QWidget *> pasos_;
    ConmutadorAnimado *conmutador_ = nullptr;
    class QScrollArea *scroll_ = nullptr;
    AppButton *cancelar_ = nullptr, *anterior_ = nullptr, *siguiente_ = nullptr, *registrar_ = nullptr;

    // First step
    AppSegmented *tipoPersona_ = nullptr;
    AppTextField *nombreNegocio_ = nullptr, *nit_ = nullptr, *emailNegocio_ = nullptr, *telefonoNegocio_ = nullptr,
                 *direccion_ = nullptr;
    AppDropdownField *tipoNegocio_ = nullptr, *numSedes_ = nullptr;
    QLabel *descripcionTipo_ = nullptr;
    DepartamentoDropdown *departamento_ = nullptr;
    MunicipioDropdown *ciudad_ = nullptr;
    // Second step
    AppTextField *nombres_ = nullptr, *apellidos_ = nullptr, *numeroDocumento_ = nullptr, *email_ = nullptr,
                 *celular_ = nullptr, *direccionEmpleado_ = nullptr, *cargo_ = nullptr, *salarioBase_ = nullptr,
                 *eps_ = nullptr, *afp_ = nullptr, *arl_ = nullptr, *cajaCompensacion_ = nullptr, *banco_ = nullptr,
                 *numeroCuenta_ = nullptr;
    AppDropdownField *tipoDocumento_ = nullptr, *genero_ = nullptr, *tipoContrato_ = nullptr, *tipoCuenta_ = nullptr;
    form_fields::AppDateField *fechaNacimiento_ = nullptr, *fechaIngreso_ = nullptr;
    DepartamentoDropdown *departamentoEmpleado_ = nullptr;
    MunicipioDropdown *ciudadEmpleado_ = nullptr;
    // Third step
    AppTextField *username_ = nullptr, *password_ = nullptr;
    CasillaLegal *acepta_ = nullptr;
};

// The branding side while signing up: back link, title and the three-step indicator.
class RegistroBrandingContent : public QWidget {
    Q_OBJECT
public:
    RegistroBrandingContent(int paso, std::function<void()> alVolver, QWidget *parent = nullptr);
    void setPaso(int paso);
    int paso() const;

private:
    class IndicadorPasos;
    IndicadorPasos *indicador_;
};
