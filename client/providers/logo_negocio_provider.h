#pragma once
// The logo of the signed-in user's business (logoNegocioProvider): the stored logo's bytes with
// their empty margins trimmed, or nothing. It loads on first use (a document printing, the
// settings screen), stays while the business is the same, reloads when the business changes or
// after `invalidar` (the settings screen calls it after a logo save), and is nothing when the
// session ends. A failed load is nothing too: documents then print without a logo.
//
//   const std::optional<QByteArray> logo = co_await logoParaImprimir(ambito);   // at most 4 s
//   LogoNegocioNotifier &l = ambito.de<LogoNegocioNotifier>();  l.asegurar();
//   connect(&l, &NotificadorBase::changed, this, [&] { ... l.state().bytes ... });
#include "providers/notificador.h"

#include <QByteArray>
#include <QCoroTask>

#include <chrono>
#include <optional>

struct LogoNegocioState {
    enum class Fase { SinCargar, Cargando, Listo, Error };
    Fase fase = Fase::SinCargar;
    qint64 idNegocio = 0;                  // the business the value belongs to
    std::optional<QByteArray> bytes;       // the trimmed logo; nothing without one
};

class LogoNegocioNotifier : public Notificador<LogoNegocioState> {
public:
    explicit LogoNegocioNotifier(AmbitoRaiz &ambito);
    // Starts loading when the value is not loaded (or loading) for the session's business.
    void asegurar();
    // Loads again (after the logo changed).
    void invalidar();
    void reset() override;

private:
    void alCambiarSesion();
    QCoro::Task<void> cargar(qint64 idNegocio, int generacion);
    int generacion_ = 0;
};

// The value of the holder, waiting for a load in progress at most `espera`; nothing on a
// time-out, a failure or no logo. Never throws.
QCoro::Task<std::optional<QByteArray>> logoParaImprimir(AmbitoRaiz &ambito,
                                                       std::chrono::milliseconds espera = std::chrono::milliseconds(4000));
