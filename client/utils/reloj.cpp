#include "utils/reloj.h"

#include <QList>
#include <QPointer>
#include <QTimeZone>

namespace {
std::optional<QDateTime> &momentoFijo()
{
    static std::optional<QDateTime> m;
    return m;
}

std::chrono::milliseconds &desfase()
{
    static std::chrono::milliseconds d{0};
    return d;
}

struct EstadoManual {
    bool activo = false;
    QList<QPointer<Espera>> pendientes;
};

std::optional<QTimeZone> &zonaNegocio()
{
    static std::optional<QTimeZone> z;
    return z;
}

EstadoManual &manual()
{
    static EstadoManual e;
    return e;
}
}

namespace reloj {
QDateTime ahora()
{
    return momentoFijo() ? *momentoFijo() : QDateTime::currentDateTime();
}

QDate hoy()
{
    return ahora().date();
}

void fijar(std::optional<QDateTime> momento)
{
    momentoFijo() = std::move(momento);
}

QDateTime ahoraServidor()
{
    if (momentoFijo() || !zonaNegocio())
        return ahora().addMSecs(desfaseServidor().count());
    // The instant by the server's clock, told as the plain local time of the business's zone, the
    // way the server writes its own times.
    const QDateTime enZona = QDateTime::currentDateTimeUtc().addMSecs(desfaseServidor().count()).toTimeZone(*zonaNegocio());
    return QDateTime(enZona.date(), enZona.time());
}

void fijarZonaNegocio(const QString &nombre)
{
    const QTimeZone z(nombre.toUtf8());
    if (nombre.isEmpty() || !z.isValid())
        zonaNegocio().reset();
    else
        zonaNegocio() = z;
}

QDate hoyServidor()
{
    return ahoraServidor().date();
}

std::chrono::milliseconds desfaseServidor()
{
    return desfase();
}

qint64 microsegundosServidor()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch() + desfase()).count();
}

void anotarHoraServidor(const QDateTime &servidor, const QDateTime &recibida)
{
    if (servidor.isValid() && recibida.isValid())
        desfase() = std::chrono::milliseconds(recibida.msecsTo(servidor));
}
}

Espera::Espera(std::chrono::milliseconds intervalo, QObject *parent) : QObject(parent), intervalo_(intervalo)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &Espera::vencida);
}

Espera::~Espera()
{
    manual().pendientes.removeAll(QPointer<Espera>(this));
}

void Espera::reiniciar()
{
    cancelar();
    if (intervalo_.count() <= 0) {
        emit vencida();
        return;
    }
    if (manual().activo) {
        pendienteManual_ = true;
        manual().pendientes.append(this);
        return;
    }
    timer_.start(intervalo_);
}

void Espera::cancelar()
{
    timer_.stop();
    if (pendienteManual_) {
        pendienteManual_ = false;
        manual().pendientes.removeAll(QPointer<Espera>(this));
    }
}

bool Espera::pendiente() const
{
    return timer_.isActive() || pendienteManual_;
}

void Espera::modoManual(bool activo)
{
    manual().activo = activo;
    if (!activo)
        vencerPendientes();
}

int Espera::vencerPendientes()
{
    int n = 0;
    while (!manual().pendientes.isEmpty()) {
        const QPointer<Espera> e = manual().pendientes.takeFirst();
        if (!e || !e->pendienteManual_)
            continue;
        e->pendienteManual_ = false;
        ++n;
        emit e->vencida();
    }
    return n;
}
