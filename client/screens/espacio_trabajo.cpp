/*
 * Holds the signed-in workspace in a stacked layout that shows either the forced password change
 * or the application shell. pintar, run at construction and on each auth change, builds the one
 * needed, makes it current, then removes and deletes the other. The shell's content is an animated
 * switcher: seleccionar records the section, tells the shell and swaps in the screen that
 * construirSeccion builds. The greeting toast comes once, after the first show.
 */
#include "screens/espacio_trabajo.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/cambiar_password_obligatorio_screen.h"
#include "widgets/app_shell.h"
#include "widgets/conmutador_animado.h"
#include "widgets/seccion_host.h"
#include "widgets/shared/orvane_toast.h"

#include <QStackedLayout>
#include <QTimer>

EspacioTrabajo::EspacioTrabajo(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("dashboardScreen"));
    pila_ = new QStackedLayout(this);
    pila_->setContentsMargins(0, 0, 0, 0);
    // Every change of the auth state runs pintar again, so a password change or a new session
    // switches what is shown.
    connect(&ambito_.auth(), &NotificadorBase::changed, this, &EspacioTrabajo::pintar);
    pintar();
}

AppShell *EspacioTrabajo::shell() const
{
    return shell_;
}

CambiarPasswordObligatorioScreen *EspacioTrabajo::cambioPassword() const
{
    return cambio_;
}

QWidget *EspacioTrabajo::pantallaActual() const
{
    return contenido_ ? contenido_->actual() : nullptr;
}

void EspacioTrabajo::pintar()
{
    const SesionActual &s = ambito_.auth().usuario();
    // Signing out clears the record just before this page goes: keep what is shown.
    if (!s)
        return;
    if (s->debeCambiarPassword()) {
        // Nothing else can be reached until the password is changed.
        if (!cambio_) {
            cambio_ = new CambiarPasswordObligatorioScreen(ambito_, this);
            pila_->addWidget(cambio_);
        }
        // The new page is made current before the shell is taken out of the stack, so the stack is
        // never left showing nothing.
        pila_->setCurrentWidget(cambio_);
        if (shell_) {
            pila_->removeWidget(shell_);
            shell_->hide();
            shell_->deleteLater();
            shell_ = nullptr;
        }
        return;
    }
    if (!shell_) {
        auto *conmutador = new ConmutadorAnimado({.duracionMs = 320, .fraccion = 0.04});
        conmutador->setObjectName(QStringLiteral("contenidoSeccion"));
        QPointer<EspacioTrabajo> yo(this);
        // Passed to the section screens and the shell; guarded because they may call it after this
        // page is gone.
        auto alSeleccionar = [yo](const QString &c) {
            if (yo)
                yo->seleccionar(c);
        };
        // The first screen is the one for actual_, so the shell opens on the section already
        // recorded.
        conmutador->mostrar(construirSeccion(actual_, ambito_, alSeleccionar), actual_);
        contenido_ = conmutador;
        shell_ = new AppShell(ambito_, conmutador, actual_, alSeleccionar, this);
        pila_->addWidget(shell_);
    }
    pila_->setCurrentWidget(shell_);
    if (cambio_) {
        pila_->removeWidget(cambio_);
        cambio_->hide();
        cambio_->deleteLater();
        cambio_ = nullptr;
    }
}

void EspacioTrabajo::seleccionar(const QString &codigo)
{
    // Before the shell exists there is no switcher, and the call does nothing.
    if (codigo == actual_ || !contenido_)
        return;
    actual_ = codigo;
    if (shell_)
        shell_->setSeccionActual(codigo);
    QPointer<EspacioTrabajo> yo(this);
    contenido_->mostrar(construirSeccion(codigo, ambito_,
                                         [yo](const QString &c) {
                                             if (yo)
                                                 yo->seleccionar(c);
                                         }),
                        codigo);
}

void EspacioTrabajo::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Only the first show greets; later shows (after hiding) don't.
    if (primerCuadro_)
        return;
    primerCuadro_ = true;
    // After the first frame: the greeting, unless the password must be changed first.
    QPointer<EspacioTrabajo> yo(this);
    // A zero timer runs after the current event, once the first frame is up. The session is read
    // again at that point because it may have changed.
    QTimer::singleShot(0, this, [yo] {
        if (!yo)
            return;
        const SesionActual &s = yo->ambito_.auth().usuario();
        if (s && !s->debeCambiarPassword())
            OrvaneToast::success(yo, yo->ambito_.auth().saludo());
    });
}
