#pragma once
// The start page for whoever is not signed in. On wide windows (860 px or more) a branding side
// on the left and, on the right, one of three panes: welcome (two choices), login (the sign-in
// form) or registro (the business sign-up). Narrow windows show only the right pane.
#include <QPointer>
#include <QWidget>

class AmbitoRaiz;
class BrandingPanel;
class ConmutadorAnimado;
class FondoMarca;
class LoginForm;
class QVariantAnimation;
class RegistroBrandingContent;
class RegistroForm;

enum class ModoBienvenida { Welcome, Login, Registro };

class PaginaBienvenida : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAnchoMinimoAmplio = 860;
    static constexpr int kAnchoPanelRegistro = 540;
    static constexpr int kAnchoPanel = 460;

    PaginaBienvenida(AmbitoRaiz &ambito, ModoBienvenida modo, QWidget *parent = nullptr);
    ModoBienvenida modo() const { return modo_; }
    // Changes the pane (only a change of mode animates).
    void irA(ModoBienvenida modo);
    AmbitoRaiz &ambito() const { return ambito_; }
    bool amplio() const { return amplio_; }
    int pasoRegistro() const { return pasoRegistro_; }

    // The panes shown now (nothing for those of other modes).
    LoginForm *loginForm() const;
    RegistroForm *registroForm() const;
    BrandingPanel *brandingPanel() const;
    RegistroBrandingContent *registroBranding() const;
    QWidget *panelDerecho() const { return derecha_; }
    QWidget *ladoMarca() const;

signals:
    // From the sign-in form: the access keyword was typed; a sign-in succeeded.
    void accesoSuperPedido();
    void sesionIniciada();

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *construirPanel(ModoBienvenida modo);
    void actualizarMarca();
    void actualizarDisposicion(bool animarAncho);
    static QString clave(ModoBienvenida modo);

    AmbitoRaiz &ambito_;
    ModoBienvenida modo_;
    int pasoRegistro_ = 0;
    bool amplio_ = false;
    bool dispuesto_ = false;
    FondoMarca *izquierda_ = nullptr;
    ConmutadorAnimado *marca_ = nullptr;
    QWidget *derecha_ = nullptr;
    ConmutadorAnimado *panel_ = nullptr;
    QPointer<QVariantAnimation> animAncho_;
};
