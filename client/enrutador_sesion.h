#pragma once
// The session router: the one place that decides which page the window shows as the session
// comes and goes. The pages only announce what happened (the start page decided, a sign-in
// succeeded, the access keyword was typed, the console chose a business or signed out) and the
// router answers with the next page; when the session record of a page it shows is cleared (a
// sign-out from the shell or the forced password change, an expired session), it takes the whole
// stack back to the welcome page. No page builds another.
#include <QObject>
#include <QPointer>
#include <QSet>

class AmbitoRaiz;
class Navegador;
class QWidget;
enum class ModoBienvenida;

class EnrutadorSesion : public QObject {
    Q_OBJECT
public:
    // Follows every page the navigator shows from now on (and the one it shows already).
    explicit EnrutadorSesion(Navegador &navegador, QObject *parent = nullptr);

    // Also follows the session holder of this scope (the pages' own scopes are followed as they
    // appear).
    void seguir(AmbitoRaiz &ambito);
    // The whole stack gives way to the welcome page in `modo`.
    void irABienvenida(AmbitoRaiz &ambito, ModoBienvenida modo);

private:
    void conectar(QWidget *pagina);
    void alCambiarSesion(AmbitoRaiz *ambito);

    QPointer<Navegador> navegador_;
    QSet<AmbitoRaiz *> seguidos_;
};
