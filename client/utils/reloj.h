#pragma once
// The client's clock and its timed waits, in one place so that tests can drive them instead of
// waiting for real time.
//
//   reloj::ahora(), reloj::hoy()          the local date-time and date (a test may fix them)
//   reloj::ahoraServidor(), hoyServidor() the same by the server's clock, as its last answer told it:
//                                         what is measured against the server's dates (due, overdue,
//                                         "today" of its figures); dates the user types stay local
//
//   Espera espera(300ms);                 the debounce of a search: restarted on every keystroke,
//   connect(&espera, &Espera::vencida, this, [this] { buscar(); });   it ends 300 ms after the last
//   espera.reiniciar();                   one; an interval of 0 ends at once, inside reiniciar()
//
// In tests: Espera::modoManual(true) keeps every wait pending until Espera::vencerPendientes() (so
// "typing three keys sends one request" never depends on how fast the machine types), and
// reloj::fijar(QDateTime(...)) fixes the clock.
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

namespace reloj {
QDateTime ahora();
QDate hoy();
// Fixes the clock at a moment; nothing gives the system clock back.
void fijar(std::optional<QDateTime> momento);

// The server's clock, for what is measured against the server's own times ("hace 5m"): ahora()
// moved by how far the server's clock was from this one at its latest answer (by that answer's
// `Date`, which ApiClient notes here); ahora() itself until an answer brought one.
QDateTime ahoraServidor();
QDate hoyServidor();
std::chrono::milliseconds desfaseServidor();
// The business's time zone (an IANA name from the session, "America/Bogota"): the server writes
// the business's times as plain local date-times of that zone, so ahoraServidor() is told in it
// too, whatever zone this machine is set to. An empty or unknown name goes back to this machine's
// zone. A clock fixed by a test is taken as already told in the business's zone.
void fijarZonaNegocio(const QString &nombre);
// The server's clock now in microseconds since the epoch: this machine's clock (never a moment
// fixed by a test) moved by desfaseServidor(). Idempotency keys are dated by it, since the server
// measures their age by its own clock.
qint64 microsegundosServidor();
// The server said it was `servidor` when this clock read `recibida`. The `Date` names a whole
// second: pass its middle.
void anotarHoraServidor(const QDateTime &servidor, const QDateTime &recibida);
}

class Espera : public QObject {
    Q_OBJECT
public:
    explicit Espera(std::chrono::milliseconds intervalo, QObject *parent = nullptr);
    ~Espera() override;

    std::chrono::milliseconds intervalo() const { return intervalo_; }
    void setIntervalo(std::chrono::milliseconds intervalo) { intervalo_ = intervalo; }
    // (Re)starts the wait. With an interval of 0 it ends at once, before this returns.
    void reiniciar();
    void cancelar();
    bool pendiente() const;

    // Tests: waits stay pending until vencerPendientes(), which ends them all (in the order they
    // were started) and returns how many ended.
    static void modoManual(bool manual);
    static int vencerPendientes();

signals:
    void vencida();

private:
    std::chrono::milliseconds intervalo_;
    QTimer timer_;
    bool pendienteManual_ = false;
};
