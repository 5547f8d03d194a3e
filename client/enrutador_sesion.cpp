/*
 * Routes the navigator's pages so that no page builds another. Each page the navigator shows is
 * tagged once and has its signals wired to lambdas that replace or push the next page. The scope
 * of each start, welcome, super sign-in, console or workspace page is followed once. When that
 * scope's auth holder signals a change that leaves no session, the router finds the topmost
 * workspace on the stack. If that workspace belongs to the same scope, the whole stack gives way
 * to the welcome page. The lambdas reach the navigator through a guarded pointer and do nothing
 * once it is gone.
 */
#include "enrutador_sesion.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/espacio_trabajo.h"
#include "screens/pagina_bienvenida.h"
#include "screens/super_console_screen.h"
#include "screens/super_login_screen.h"
#include "widgets/navegador.h"
#include "widgets/pagina_arranque.h"

namespace {
// Dynamic property set on a page once it is wired, so a page that paginaCambiada reports again
// does not get its signals connected a second time.
const char *const kEnrutada = "enrutadaPorSesion";
}

EnrutadorSesion::EnrutadorSesion(Navegador &navegador, QObject *parent)
    : QObject(parent)
    , navegador_(&navegador)
{
    // Pages shown later arrive through paginaCambiada; the page already current was shown before
    // this connection existed, so it is wired by hand just below.
    connect(&navegador, &Navegador::paginaCambiada, this, &EnrutadorSesion::conectar);
    if (QWidget *actual = navegador.actual())
        conectar(actual);
}

void EnrutadorSesion::seguir(AmbitoRaiz &ambito)
{
    // Following a scope twice would connect its auth signal twice and route the same end of
    // session twice.
    if (seguidos_.contains(&ambito))
        return;
    seguidos_.insert(&ambito);
    AmbitoRaiz *a = &ambito;
    // The set holds raw pointers, so a destroyed scope is dropped from it here instead of
    // lingering.
    connect(&ambito, &QObject::destroyed, this, [this, a] { seguidos_.remove(a); });
    connect(&ambito.auth(), &NotificadorBase::changed, this, [this, a] { alCambiarSesion(a); });
}

void EnrutadorSesion::irABienvenida(AmbitoRaiz &ambito, ModoBienvenida modo)
{
    if (navegador_)
        navegador_->reemplazarTodo(new PaginaBienvenida(ambito, modo));
}

void EnrutadorSesion::alCambiarSesion(AmbitoRaiz *ambito)
{
    // A change that still leaves a session, such as one that sets it, needs no routing.
    if (!navegador_ || ambito->auth().haySesion())
        return;
    // The record was cleared: a workspace still on the stack belongs to a session that is over.
    // Signing out of the forced password change goes back to the two choices of the welcome page;
    // any other end of a session, to the sign-in form.
    EspacioTrabajo *espacio = nullptr;
    // Scans from the top of the stack downwards and stops at the first workspace, so only the
    // topmost one decides.
    for (int i = navegador_->count() - 1; i >= 0 && !espacio; --i)
        espacio = qobject_cast<EspacioTrabajo *>(navegador_->widget(i));
    // With no workspace, or one of another scope, the cleared session is not the one on screen and
    // the stack is left alone.
    if (!espacio || &espacio->ambito() != ambito)
        return;
    irABienvenida(*ambito, espacio->cambioPassword() ? ModoBienvenida::Welcome : ModoBienvenida::Login);
}

void EnrutadorSesion::conectar(QWidget *pagina)
{
    // Null pages and pages already tagged are skipped, so each page gets one set of connections.
    if (!pagina || pagina->property(kEnrutada).toBool())
        return;
    pagina->setProperty(kEnrutada, true);
    // The lambdas copy this guarded pointer rather than capturing this, so a signal arriving after
    // the navigator is gone is a no-op.
    QPointer<Navegador> nav = navegador_;
    if (auto *arranque = qobject_cast<PaginaArranque *>(pagina)) {
        AmbitoRaiz &ambito = arranque->ambito();
        seguir(ambito);
        connect(arranque, &PaginaArranque::decidido, this, [nav, &ambito](PaginaArranque::Destino destino) {
            if (!nav)
                return;
            switch (destino) {
            case PaginaArranque::Destino::ConsolaSuper:
                nav->reemplazar(new SuperConsoleScreen(ambito));
                break;
            case PaginaArranque::Destino::Espacio:
                nav->reemplazar(new EspacioTrabajo(ambito));
                break;
            case PaginaArranque::Destino::Bienvenida:
                nav->reemplazar(new PaginaBienvenida(ambito, ModoBienvenida::Welcome));
                break;
            }
        });
    } else if (auto *bienvenida = qobject_cast<PaginaBienvenida *>(pagina)) {
        AmbitoRaiz &ambito = bienvenida->ambito();
        seguir(ambito);
        connect(bienvenida, &PaginaBienvenida::sesionIniciada, this, [nav, &ambito] {
            if (nav)
                nav->reemplazar(new EspacioTrabajo(ambito));
        });
        // The super sign-in is pushed over the welcome page, unlike the other transitions from
        // this page, which go through reemplazar.
        connect(bienvenida, &PaginaBienvenida::accesoSuperPedido, this, [nav, &ambito] {
            if (nav)
                nav->push(new SuperLoginScreen(ambito));
        });
    } else if (auto *superLogin = qobject_cast<SuperLoginScreen *>(pagina)) {
        AmbitoRaiz &ambito = superLogin->ambito();
        seguir(ambito);
        connect(superLogin, &SuperLoginScreen::autenticado, this, [nav, &ambito] {
            if (nav)
                nav->reemplazar(new SuperConsoleScreen(ambito));
        });
    } else if (auto *consola = qobject_cast<SuperConsoleScreen *>(pagina)) {
        AmbitoRaiz &ambito = consola->ambito();
        seguir(ambito);
        // The business's workspace opens over the console, which "Volver a consola" uncovers.
        connect(consola, &SuperConsoleScreen::negocioElegido, this, [nav, &ambito] {
            if (nav)
                nav->push(new EspacioTrabajo(ambito));
        });
        connect(consola, &SuperConsoleScreen::salio, this, [nav, &ambito] {
            if (nav)
                nav->reemplazar(new SuperLoginScreen(ambito));
        });
    } else if (auto *espacio = qobject_cast<EspacioTrabajo *>(pagina)) {
        // The router answers no signal of a workspace; its scope is still followed so that
        // clearing the session from inside it routes back to the welcome page.
        seguir(espacio->ambito());
    }
}
