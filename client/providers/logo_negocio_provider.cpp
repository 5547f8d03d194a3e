/*
 * Keeps the logo of the session's business as a state value and loads it through the cargar
 * coroutine, which asegurar or invalidar starts. Each load gets a generation number, and reset or
 * any new invalidar bumps generacion_, so an answer from an older generation is dropped. Auth
 * changes reach alCambiarSesion. logoParaImprimir asks for the value and waits on changed until a
 * deadline.
 */
#include "providers/logo_negocio_provider.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/negocio_service.h"
#include "utils/logo_negocio.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <qcorosignal.h>

namespace {
qint64 negocioDeSesion(AmbitoRaiz &a)
{
    // No business in session reads as 0, which the callers test with n <= 0.
    return a.auth().idNegocio().value_or(0);
}
}

LogoNegocioNotifier::LogoNegocioNotifier(AmbitoRaiz &ambito) : Notificador(ambito, Vida::Sesion)
{
    connect(&ambito.auth(), &NotificadorBase::changed, this, &LogoNegocioNotifier::alCambiarSesion);
}

void LogoNegocioNotifier::alCambiarSesion()
{
    // Only a change of business matters; a value never used stays unloaded.
    const qint64 n = negocioDeSesion(ambito());
    if (state().fase == LogoNegocioState::Fase::SinCargar || n == state().idNegocio)
        return;
    if (n <= 0) {
        reset();
        return;
    }
    invalidar();
}

void LogoNegocioNotifier::asegurar()
{
    const LogoNegocioState &s = state();
    if (s.fase != LogoNegocioState::Fase::SinCargar && s.idNegocio == negocioDeSesion(ambito()))
        return;
    invalidar();
}

void LogoNegocioNotifier::invalidar()
{
    const qint64 n = negocioDeSesion(ambito());
    // The generation grows even when there is no business, so a load still running for the
    // previous business cannot overwrite this state.
    const int g = ++generacion_;
    if (n <= 0) {
        // No business: no logo, and nothing is asked.
        setState({LogoNegocioState::Fase::Listo, 0, std::nullopt});
        return;
    }
    // A reload of the same business keeps its old bytes visible while Cargando; a different
    // business starts with none.
    setState({LogoNegocioState::Fase::Cargando, n, state().idNegocio == n ? state().bytes : std::nullopt});
    cargar(n, g);
}

void LogoNegocioNotifier::reset()
{
    ++generacion_;
    Notificador::reset();
}

QCoro::Task<void> LogoNegocioNotifier::cargar(qint64 idNegocio, int generacion)
{
    QPointer<LogoNegocioNotifier> yo(this);
    std::optional<QString> uri;
    bool fallo = false;
    try {
        uri = co_await NegocioService::fetchLogo(idNegocio);
    } catch (...) {
        fallo = true;
    }
    // The check goes through yo, because the notifier may have been destroyed while fetchLogo was
    // pending.
    if (!yo || generacion != yo->generacion_)
        co_return;   // overtaken by a newer load, a change of business or the end of the session
    std::optional<QByteArray> bytes = logo_negocio::bytesDeLogo(uri);
    if (bytes)
        bytes = logo_negocio::recortarMargenes(*bytes);
    yo->setState({fallo ? LogoNegocioState::Fase::Error : LogoNegocioState::Fase::Listo, idNegocio, fallo ? std::nullopt : bytes});
}

QCoro::Task<std::optional<QByteArray>> logoParaImprimir(AmbitoRaiz &ambito, std::chrono::milliseconds espera)
{
    try {
        QPointer<LogoNegocioNotifier> n(&ambito.de<LogoNegocioNotifier>());
        n->asegurar();
        const QDeadlineTimer plazo(espera);
        // changed may fire while the load is still running, so each wait uses only the time left:
        // with 4000 ms and a change at 1500 ms, the next wait is 2500 ms.
        while (n && n->state().fase == LogoNegocioState::Fase::Cargando) {
            const qint64 queda = plazo.remainingTime();
            if (queda <= 0)
                co_return std::nullopt;
            co_await qCoro(n.data(), &NotificadorBase::changed, std::chrono::milliseconds(queda));
        }
        if (!n || n->state().fase != LogoNegocioState::Fase::Listo)
            co_return std::nullopt;
        co_return std::optional<QByteArray>(n->state().bytes);
    } catch (...) {
        co_return std::nullopt;
    }
}
