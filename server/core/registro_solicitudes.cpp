/*
 * Buffers one text line per answered request and writes the buffer to a file or standard error.
 * anotar formats the line, reusing the date-and-second prefix while the second is unchanged. It
 * then writes at once when the buffer reaches kMaxPendiente, or starts a zero-delay single-shot
 * timer so that volcar runs once control returns to the event loop. The destructor also calls
 * volcar.
 */
#include "core/registro_solicitudes.h"
#include "core/json_salida.h"
#include "core/privado.h"

#include <QFile>
#include <ctime>

namespace {
// The text as UTF-8, without a copy of its own when it is ASCII (methods and route patterns are).
void anadirTexto(QByteArray &l, const QString &t)
{
    for (const QChar ch : t)
        if (ch.unicode() >= 0x80)
            return void(l += t.toUtf8());
    for (const QChar ch : t)
        l += char(ch.unicode());
}
}

RegistroSolicitudes::RegistroSolicitudes(const QString &destino)
{
    turno_.setSingleShot(true);
    turno_.setInterval(0);
    QObject::connect(&turno_, &QTimer::timeout, &turno_, [this] { volcar(); });
    if (destino.isEmpty())
        return;
    if (destino == QStringLiteral("-")) {
        salida_ = stderr;
        return;
    }
    // Created owner-only before being opened for append; on failure salida_ stays null, so anotar
    // writes nothing and activo is false.
    if (!privado::crearArchivo(destino) || !(salida_ = std::fopen(QFile::encodeName(destino).constData(), "a"))) {
        error_ = QStringLiteral("cannot open the request log %1").arg(destino);
        return;
    }
    propio_ = true;
}

RegistroSolicitudes::~RegistroSolicitudes()
{
    volcar();
    if (propio_)
        std::fclose(salida_);
}

void RegistroSolicitudes::anotar(const QString &metodo, const QString &patron, int status, qint64 nanosegundos, qint64 idNegocio)
{
    if (!salida_)
        return;
    timespec ahora {};
    ::clock_gettime(CLOCK_REALTIME, &ahora);
    const int ms = int(ahora.tv_nsec / 1'000'000);
    // Three digits, then "Z ": 7 ms gives "007Z ".
    const char milesimas[] = {char('0' + ms / 100), char('0' + ms / 10 % 10), char('0' + ms % 10), 'Z', ' '};
    if (ahora.tv_sec != segundo_) {
        // "2026-03-02T14:05:09.", written once a second.
        segundo_ = ahora.tv_sec;
        struct tm t {};
        gmtime_r(&ahora.tv_sec, &t);
        char b[40];
        const int n = std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d.", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                                    t.tm_min, t.tm_sec);
        textoSegundo_ = QByteArray(b, n);
    }
    QByteArray &l = pendiente_;
    l += textoSegundo_;
    l.append(milesimas, sizeof milesimas);
    anadirTexto(l, metodo);
    l += ' ';
    if (patron.isEmpty())
        l += '-';
    else
        anadirTexto(l, patron);
    l += ' ';
    json_salida::entero(l, status);
    l += ' ';
    // Milliseconds to one decimal, rounded.
    const qint64 decimas = (std::max<qint64>(0, nanosegundos) + 50'000) / 100'000;
    json_salida::entero(l, decimas / 10);
    l += '.';
    l += char('0' + decimas % 10);
    l += "ms negocio=";
    json_salida::entero(l, idNegocio);
    l += '\n';
    if (l.size() >= kMaxPendiente)
        volcar();
    else if (!turno_.isActive())
        turno_.start();
}

void RegistroSolicitudes::volcar()
{
    turno_.stop();
    if (!salida_ || pendiente_.isEmpty())
        return;
    std::fwrite(pendiente_.constData(), 1, size_t(pendiente_.size()), salida_);
    std::fflush(salida_);
    pendiente_.resize(0); // keeps its room for the next turn
}
