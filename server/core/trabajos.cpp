#include "core/trabajos.h"
#include "core/base_datos.h"

#include <QDebug>
#include <QRandomGenerator>

namespace {
// Jobs kept at most (finished ones go first, oldest first, once there are more).
constexpr int kMaxTrabajos = 256;

QString nuevoId()
{
    quint64 partes[2];
    QRandomGenerator::system()->fillRange(partes);
    return QStringLiteral("%1%2").arg(partes[0], 16, 16, QLatin1Char('0')).arg(partes[1], 16, 16, QLatin1Char('0'));
}

QString textoEstado(Trabajo::Estado e)
{
    switch (e) {
    case Trabajo::Estado::enCola: return QStringLiteral("en_cola");
    case Trabajo::Estado::enCurso: return QStringLiteral("en_curso");
    case Trabajo::Estado::terminado: break;
    }
    return QStringLiteral("terminado");
}
}

Trabajo::Estado Trabajo::estado() const
{
    std::lock_guard bloqueo(mutex_);
    return estado_;
}

std::optional<Respuesta> Trabajo::resultado() const
{
    std::lock_guard bloqueo(mutex_);
    return resultado_;
}

QJsonObject Trabajo::json() const
{
    std::lock_guard bloqueo(mutex_);
    const qint64 total = std::max(total_.load(), hechas_.load());
    QJsonObject o = datos;
    for (const auto &[clave, valor] : std::initializer_list<std::pair<QString, QJsonValue>>{
             {QStringLiteral("id_trabajo"), id},
             {QStringLiteral("tipo"), tipo},
             {QStringLiteral("estado"), textoEstado(estado_)},
             {QStringLiteral("procesadas"), estado_ == Estado::terminado ? total : hechas_.load()},
             {QStringLiteral("total"), total}})
        o.insert(clave, valor);
    if (resultado_) {
        o.insert(QStringLiteral("status"), resultado_->status);
        o.insert(QStringLiteral("resultado"), resultado_->cuerpo);
    }
    return o;
}

Trabajos::Trabajos(Abrir abrir, Reloj reloj, int vigenciaSeg)
    : abrir_(std::move(abrir)), reloj_(std::move(reloj)), vigenciaSeg_(vigenciaSeg)
{
    hilo_ = std::thread(&Trabajos::bucle, this);
}

Trabajos::~Trabajos()
{
    {
        std::lock_guard bloqueo(mutex_);
        parar_ = true;
        cola_.clear();
        if (enCurso_)
            enCurso_->detener_ = true;
    }
    hayTrabajo_.notify_all();
    if (hilo_.joinable())
        hilo_.join();
}

std::shared_ptr<Trabajo> Trabajos::iniciar(const QString &tipo, qint64 negocio, qint64 usuario, const QJsonObject &datos, Tarea tarea)
{
    const qint64 ahora = reloj_();
    auto t = std::make_shared<Trabajo>(nuevoId(), tipo, negocio, usuario, datos, ahora);
    {
        std::lock_guard bloqueo(mutex_);
        purgar(ahora);
        trabajos_.append(t);
        cola_.emplace_back(t, std::move(tarea));
    }
    hayTrabajo_.notify_one();
    return t;
}

std::shared_ptr<Trabajo> Trabajos::buscar(const QString &id, qint64 negocio, qint64 usuario) const
{
    std::lock_guard bloqueo(mutex_);
    for (const auto &t : trabajos_)
        if (t->id == id)
            return t->negocio == negocio && t->usuario == usuario ? t : nullptr;
    return nullptr;
}

std::shared_ptr<Trabajo> Trabajos::ultimo(const QString &tipo, qint64 negocio, qint64 usuario) const
{
    std::lock_guard bloqueo(mutex_);
    for (auto it = trabajos_.crbegin(); it != trabajos_.crend(); ++it)
        if ((*it)->tipo == tipo && (*it)->negocio == negocio && (*it)->usuario == usuario)
            return *it;
    return nullptr;
}

void Trabajos::retener(qint64 negocio, bool retenido)
{
    std::lock_guard bloqueo(mutex_);
    if (retenido)
        ++retenidos_[negocio];
    else if (--retenidos_[negocio] <= 0)
        retenidos_.remove(negocio);
}

bool Trabajos::retenido(qint64 negocio) const
{
    std::lock_guard bloqueo(mutex_);
    return retenidos_.contains(negocio);
}

void Trabajos::ceder() const
{
    for (int i = 0; i < 1000 && escrituras_.load() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Trabajos::purgar(qint64 ahora)
{
    const auto vencido = [&](const std::shared_ptr<Trabajo> &t) {
        std::lock_guard b(t->mutex_);
        return t->estado_ == Trabajo::Estado::terminado && ahora - t->terminadoEn_ > vigenciaSeg_;
    };
    trabajos_.removeIf(vencido);
    for (qsizetype i = 0; i < trabajos_.size() && trabajos_.size() >= kMaxTrabajos;) {
        if (trabajos_.at(i)->estado() == Trabajo::Estado::terminado)
            trabajos_.removeAt(i);
        else
            ++i;
    }
}

void Trabajos::ejecutar(BaseDatos *db, const std::shared_ptr<Trabajo> &t, const Tarea &tarea)
{
    {
        std::lock_guard b(t->mutex_);
        t->estado_ = Trabajo::Estado::enCurso;
    }
    Respuesta r;
    if (!db) {
        r = {503, cuerpoError(QStringLiteral("El servidor no puede procesar el archivo en este momento. Inténtalo de nuevo"))};
    } else {
        try {
            r = tarea(*db, *t);
        } catch (const ErrorApi &e) {
            r = {e.status(), cuerpoError(e.mensaje(), e.extra())};
        } catch (const std::exception &e) {
            qWarning().noquote() << "job failed:" << t->tipo << e.what();
            r = {500, cuerpoError(QStringLiteral("Error interno del servidor"))};
        }
        if (db->enTransaccion())
            db->revertir();
    }
    std::lock_guard b(t->mutex_);
    t->resultado_ = std::move(r);
    t->estado_ = Trabajo::Estado::terminado;
    t->terminadoEn_ = reloj_();
}

void Trabajos::bucle()
{
    std::unique_ptr<BaseDatos> db;
    while (true) {
        std::shared_ptr<Trabajo> t;
        Tarea tarea;
        {
            std::unique_lock bloqueo(mutex_);
            enCurso_.reset();
            hayTrabajo_.wait(bloqueo, [this] { return parar_ || !cola_.empty(); });
            if (parar_)
                break;
            t = cola_.front().first;
            tarea = std::move(cola_.front().second);
            cola_.pop_front();
            enCurso_ = t;
        }
        if (!db) {
            try {
                db = abrir_();
            } catch (const std::exception &e) {
                qWarning().noquote() << "the job connection could not be opened:" << e.what();
            }
        }
        ejecutar(db.get(), t, tarea);
    }
    db.reset(); // closed on the thread that opened it
}
