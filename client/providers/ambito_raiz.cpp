/*
 * Implements the root scope's holders kept by name, the reset of the session's data and the
 * sign-out. porNombre and de<T>() both parent each new holder to the scope and append it to
 * orden_, so reiniciarDatosDeSesion can reset the session holders in creation order. cerrarSesion
 * raises cerrando_ while the tokens are deleted, then clears the session record and resets the
 * session's data.
 */
#include "providers/ambito_raiz.h"

#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "providers/preferencias_provider.h"
#include "providers/sede_provider.h"
#include "services/token_service.h"

AmbitoRaiz::AmbitoRaiz(QObject *parent)
    : QObject(parent)
{
}

AmbitoRaiz::~AmbitoRaiz() = default;

AuthNotifier &AmbitoRaiz::auth()
{
    return de<AuthNotifier>();
}

PreferenciasNotifier &AmbitoRaiz::preferencias()
{
    return de<PreferenciasNotifier>();
}

SedeNotifier &AmbitoRaiz::sede()
{
    return de<SedeNotifier>();
}

CajaNotifier &AmbitoRaiz::caja()
{
    return de<CajaNotifier>();
}

NotificadorBase &AmbitoRaiz::porNombre(const QString &nombre, const std::function<NotificadorBase *(AmbitoRaiz &)> &crear)
{
    // A name seen before returns its stored holder, and `crear` is not called again for it.
    if (NotificadorBase *h = porNombre_.value(nombre))
        return *h;
    NotificadorBase *nuevo = crear(*this);
    nuevo->setParent(this);
    porNombre_.insert(nombre, nuevo);
    orden_.append(nuevo);
    return *nuevo;
}

void AmbitoRaiz::reiniciarDatosDeSesion()
{
    // The register and the branches always exist, so a screen can watch them before first use.
    caja();
    sede();
    // orden_ holds QPointers, so a holder already deleted reads as null and is skipped; holders
    // whose Vida is not Sesion keep their state.
    for (const QPointer<NotificadorBase> &h : std::as_const(orden_)) {
        if (h && h->vida() == NotificadorBase::Vida::Sesion)
            h->reset();
    }
}

QCoro::Task<void> AmbitoRaiz::cerrarSesion()
{
    // The coroutine resumes after the token deletion, possibly once the scope is gone; the guard
    // makes it stop instead of touching a freed object.
    QPointer<AmbitoRaiz> yo(this);
    // A count rather than a flag, so overlapping sign-outs keep cerrandoSesion() true until each
    // one has passed its deletion.
    ++cerrando_;
    try {
        co_await TokenService::deleteToken();
    } catch (...) {
        // The session ends all the same.
    }
    if (!yo)
        co_return;
    --yo->cerrando_;
    yo->auth().limpiar();
    yo->reiniciarDatosDeSesion();
}
