#pragma once
// The server's clock and the business clock.
//
// Every date the server writes or reasons about (a record's time, "today", the month of a close,
// the midnight close of a forgotten shift) is the wall-clock time of the business's time zone
// (operating setting `zona_horaria`, default America/Bogota), never the host's: on a host in UTC
// the day still turns at Colombian midnight. Times go to the wire and the database as naive local
// text ("2026-03-03T14:05:09"). Tests set the clock (`fijar`, `avanzar`) to cross day and month
// boundaries without waiting.
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <atomic>
#include <limits>
#include <optional>

// Read by every thread that serves requests; a test may set it from another.
class Reloj {
public:
    // The current instant: the one set by a test, else the system's.
    QDateTime ahoraUtc() const;
    qint64 segundos() const { return ahoraUtc().toSecsSinceEpoch(); }
    void fijar(const QDateTime &instante) { fijoMs_ = instante.toMSecsSinceEpoch(); }
    void avanzar(qint64 segundos);
    void soltar() { fijoMs_ = kSinFijar; }

private:
    static constexpr qint64 kSinFijar = std::numeric_limits<qint64>::min();
    std::atomic<qint64> fijoMs_{kSinFijar};
};

namespace zona {
inline const QString kPorDefecto = QStringLiteral("America/Bogota");
// The time zone of an IANA name ("America/Bogota"); nothing when the name is unknown.
std::optional<QTimeZone> deNombre(const QString &nombre);
// The zone of a business's setting, the default one when the setting is missing or unknown.
QTimeZone oDefecto(const QString &nombre);
// An instant as the wall-clock time of a zone, and that time as naive text.
QDateTime local(const QDateTime &instante, const QTimeZone &z);
QString iso(const QDateTime &local);
// Now as naive text in a zone named by its setting (the default zone when empty or unknown).
QString ahoraIso(const Reloj &reloj, const QString &nombre = {});
}
