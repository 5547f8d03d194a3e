/*
 * Only stores the root scope and the lifetime kind the holder was given.
 */
#include "providers/notificador.h"

NotificadorBase::NotificadorBase(AmbitoRaiz &ambito, Vida vida)
    : ambito_(ambito)
    , vida_(vida)
{
}
