#pragma once
// The request log: one line per request answered, so an operator can see what the server does.
//
//   2026-03-02T14:05:09.123Z POST /api/ventas/registrar 201 12.4ms negocio=3
//   2026-03-02T14:05:10.004Z GET /api/ventas/<id_venta> 404 0.8ms negocio=3
//
// The time (UTC), the method, the route's pattern (its ids as <names>, never the values; "-" when
// no route matched), the status, the milliseconds from the request read to its answer handed to
// the connection, and the caller's business (0: none). Never a token, a query, a body or a name.
//
// Used by the server's own thread only (no lock). The lines of one turn of its event loop are
// kept in memory and written together when the turn ends (a timer of no delay), in one write
// instead of one per request; sooner when they pass kMaxPendiente bytes, and whatever is pending
// when the log is destroyed (the server stopping), so no line is lost on a clean stop.
#include <QByteArray>
#include <QString>
#include <QTimer>

#include <cstdio>

class RegistroSolicitudes {
public:
    // `destino`: "-" for standard error, a file's path (appended to, created readable by the
    // owner only), or empty for no log.
    explicit RegistroSolicitudes(const QString &destino);
    ~RegistroSolicitudes();
    RegistroSolicitudes(const RegistroSolicitudes &) = delete;
    RegistroSolicitudes &operator=(const RegistroSolicitudes &) = delete;

    bool activo() const { return salida_ != nullptr; }
    // Why the file could not be opened (empty when it was, or when there is none to open).
    const QString &error() const { return error_; }
    void anotar(const QString &metodo, const QString &patron, int status, qint64 nanosegundos, qint64 idNegocio);
    // Writes the lines kept so far.
    void volcar();

    static constexpr qsizetype kMaxPendiente = 64 * 1024;

private:
    std::FILE *salida_ = nullptr;
    bool propio_ = false;
    QString error_;
    QByteArray pendiente_;
    qint64 segundo_ = -1;       // the second textoSegundo_ tells
    QByteArray textoSegundo_;
    QTimer turno_;
};
