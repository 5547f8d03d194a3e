#pragma once
// The page a signed-in user works in. It keeps the current section (first "INICIO"), shows only
// the forced password change while the session record asks for it, and otherwise the navigation
// shell around the current section's screen, which it swaps with a 320 ms fade and slide.
#include <QPointer>
#include <QWidget>

class AmbitoRaiz;
class AppShell;
class CambiarPasswordObligatorioScreen;
class ConmutadorAnimado;
class QStackedLayout;

class EspacioTrabajo : public QWidget {
    Q_OBJECT
public:
    explicit EspacioTrabajo(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    AmbitoRaiz &ambito() const { return ambito_; }
    QString seccionActual() const { return actual_; }
    // Sets the current section; the current one again changes nothing.
    void seleccionar(const QString &codigo);
    AppShell *shell() const;
    CambiarPasswordObligatorioScreen *cambioPassword() const;
    // The current section's screen.
    QWidget *pantallaActual() const;

protected:
    void showEvent(QShowEvent *) override;

private:
    void pintar();

    AmbitoRaiz &ambito_;
    QString actual_ = QStringLiteral("INICIO");
    QStackedLayout *pila_;
    QPointer<AppShell> shell_;
    QPointer<ConmutadorAnimado> contenido_;
    QPointer<CambiarPasswordObligatorioScreen> cambio_;
    bool primerCuadro_ = false;
};
