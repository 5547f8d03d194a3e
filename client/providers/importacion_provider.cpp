/*
 * Drives the migration state through publicar, which replaces the state and moves version on every
 * change except progress reports. Each step that starts or abandons work increments generacion_.
 * retomar, subir and seguir capture it and stop after any co_await once it has changed, so a
 * restart or a newer upload silences older followers. seguir polls a job until it ends or is given
 * up, and aplicar turns the final result into the report or result step, or into an aviso.
 */
#include "providers/importacion_provider.h"

#include "services/importacion_service.h"

#include <QCryptographicHash>
#include <QJsonObject>

#include <QPointer>
#include <QCoroTimer>

void ImportacionNotifier::reset()
{
    // The generation moves before the base reset, so a follower still polling stops at its next
    // check; clearing descartado_ lets retomar show a dismissed job's result again.
    ++generacion_;
    descartado_.clear();
    Notificador::reset();
}

void ImportacionNotifier::publicar(ImportacionState n, bool soloAvance)
{
    // With soloAvance the version stays put: a state at version 4 stays at 4 after a progress
    // report, and any other publish makes it 5.
    n.version = state().version + (soloAvance ? 0 : 1);
    setState(std::move(n));
}

void ImportacionNotifier::elegido(const QString &nombre, const QByteArray &bytes)
{
    ImportacionState s = state();
    s.bytes = bytes;
    s.nombre = nombre;
    publicar(std::move(s));
}

void ImportacionNotifier::reiniciar()
{
    ++generacion_;
    // The abandoned job is remembered so retomar does not bring it back; the new state keeps only
    // the business.
    if (!state().trabajo.isEmpty())
        descartado_ = state().trabajo;
    publicar(ImportacionState{state().negocio});
}

QCoro::Task<> ImportacionNotifier::retomar(qint64 negocio)
{
    if (negocio <= 0)
        co_return;
    // Another business starts from an empty state and a new generation, so followers of the
    // previous business stop.
    if (state().negocio != negocio) {
        ++generacion_;
        publicar(ImportacionState{negocio});
    }
    const ImportacionState &s = state();
    // Only an idle first step with no file chosen asks the server; anything else is already what
    // the page should show.
    if (s.subiendo || s.paso != PasoImportacion::inicio || s.bytes)
        co_return;
    const int generacion = generacion_;
    QPointer<ImportacionNotifier> yo(this);
    const std::optional<EstadoImportacion> e = co_await ImportacionService::ultimo(negocio);
    // Anything the user started meanwhile wins.
    if (!yo || generacion != generacion_ || !e || e->idTrabajo == descartado_ || state().subiendo || state().bytes)
        co_return;
    ImportacionState n = state();
    n.nombre = e->archivo;
    n.trabajo = e->idTrabajo;
    // An unfinished job is followed as if this run had started it, with its progress so far. A
    // finished one is shown only if it was a confirmed import that succeeded and imported; a past
    // validation or failure leaves the first step as it is.
    if (!e->terminado) {
        n.subiendo = true;
        n.confirmando = e->confirmar;
        n.procesadas = e->procesadas;
        n.total = e->total;
        publicar(std::move(n));
        co_await seguir(negocio, e->idTrabajo, e->confirmar, generacion);
    } else if (e->confirmar && e->resultado && e->resultado->ok && e->resultado->importado) {
        n.importacion = e->resultado;
        n.paso = PasoImportacion::resultado;
        publicar(std::move(n));
    }
}

QCoro::Task<> ImportacionNotifier::subir(qint64 negocio, bool confirmar)
{
    if (state().subiendo || !state().bytes || negocio <= 0)
        co_return;
    // Incrementing here makes any earlier follower stop at its next generation check.
    const int generacion = ++generacion_;
    ImportacionState s = state();
    s.negocio = negocio;
    s.subiendo = true;
    s.confirmando = confirmar;
    s.procesadas = s.total = 0;
    const QByteArray bytes = *s.bytes;
    const QString nombre = s.nombre;
    publicar(std::move(s));
    // An import's key comes from the file: importing the same file again after an answer that never
    // came gets the job already started (a validation stores nothing and sends no key).
    const QString clave = confirmar ? intento_.clave({{QStringLiteral("archivo"), nombre},
                                                      {QStringLiteral("huella"),
                                                       QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())}})
                                    : QString();
    QPointer<ImportacionNotifier> yo(this);
    const ResultadoImportacion r = co_await ImportacionService::subirExcel(negocio, bytes, nombre, confirmar, clave);
    if (!yo || generacion != generacion_)
        co_return;
    // An answer without a job id is final and applied directly; with one, the id is stored and the
    // job followed.
    if (!r.idTrabajo)
        co_return aplicar(confirmar, r);
    ImportacionState n = state();
    n.trabajo = *r.idTrabajo;
    publicar(std::move(n));
    co_await seguir(negocio, *r.idTrabajo, confirmar, generacion);
}

QCoro::Task<> ImportacionNotifier::seguir(qint64 negocio, QString trabajo, bool confirmar, int generacion)
{
    QPointer<ImportacionNotifier> yo(this);
    // Unread polls in a row: one successful read resets the count. Five failures in a row
    // (kMaxFallos), or a single not-found, end the following with an aviso, and the file and the
    // report stay.
    int fallos = 0;
    for (;;) {
        const EstadoImportacion e = co_await ImportacionService::estado(negocio, trabajo);
        if (!yo || generacion != generacion_)
            co_return;
        // A finished job with no result is applied as a failure with a generic message.
        if (e.leido && e.terminado)
            co_return aplicar(confirmar, e.resultado.value_or(ResultadoImportacion::fallo(QStringLiteral("Respuesta inesperada del servidor"))));
        if (!e.leido && (e.noEncontrado || ++fallos >= kMaxFallos)) {
            ImportacionState n = state();
            n.subiendo = false;
            publicar(std::move(n));
            emit aviso(e.noEncontrado ? QStringLiteral("El servidor ya no tiene esa importación: revisa los datos del negocio y, si "
                                                       "falta algo, vuelve a subir el archivo")
                                      : e.message.value_or(QStringLiteral("No se pudo consultar el avance de la importación")));
            co_return;
        }
        if (e.leido) {
            fallos = 0;
            // Progress is published only when it changed, and as soloAvance, so the version does
            // not move.
            if (e.procesadas != state().procesadas || e.total != state().total) {
                ImportacionState n = state();
                n.procesadas = e.procesadas;
                n.total = e.total;
                publicar(std::move(n), true);
            }
        }
        // The generation is checked again after the sleep, so a reset during the wait ends the
        // loop without another read.
        co_await QCoro::sleepFor(kSondeo);
        if (!yo || generacion != generacion_)
            co_return;
    }
}

void ImportacionNotifier::aplicar(bool confirmar, const ResultadoImportacion &r)
{
    ImportacionState n = state();
    n.subiendo = false;
    // A validation succeeds on ok alone; an import also needs importado. Only a successful import
    // calls intento_.concluir().
    const bool bien = r.ok && (!confirmar || r.importado);
    if (bien && confirmar)
        intento_.concluir();
    if (bien) {
        (confirmar ? n.importacion : n.validacion) = r;
        n.paso = confirmar ? PasoImportacion::resultado : PasoImportacion::reporte;
    }
    publicar(std::move(n));
    // On failure only subiendo drops: the step and earlier reports stay, and the message goes out
    // as aviso, with a default that depends on whether it was an import or a validation.
    if (!bien)
        emit aviso(r.message.value_or(confirmar ? QStringLiteral("No se pudo completar la importación")
                                                : QStringLiteral("No se pudo validar el archivo")));
}
