#include "providers/caja_provider.h"
#include "services/caja_service.h"

#include <QPointer>

CajaState CajaState::copyWith(std::optional<SesionCaja> nuevaCaja, std::optional<bool> cargando, bool limpiarCaja,
                              OpcionMes mes) const
{
    CajaState s;
    s.caja = limpiarCaja ? std::nullopt : (nuevaCaja ? nuevaCaja : caja);
    s.isLoading = cargando.value_or(isLoading);
    if (auto *dado = std::get_if<std::optional<MesPendiente>>(&mes))
        s.mesPendiente = *dado;
    else
        s.mesPendiente = mesPendiente;
    return s;
}

void CajaNotifier::reset()
{
    ++generacion_;
    Notificador::reset();
}

Dinero CajaNotifier::saldoEsperado(const SesionCaja &caja)
{
    const QJsonValue e = caja.value(QStringLiteral("saldo_esperado_actual"));
    if (e.isDouble())
        return lectura::dinero(e);
    const QJsonValue base = caja.value(QStringLiteral("base_inicial"));
    return base.isDouble() ? lectura::dinero(base) : Dinero();
}

QCoro::Task<void> CajaNotifier::cargar(qint64 idNegocio)
{
    // The holder may be gone when an answer comes (its scope closed): nothing is touched then.
    QPointer<CajaNotifier> yo(this);
    const quint64 gen = generacion_;
    setState(state().copyWith(std::nullopt, true));
    const std::optional<QJsonObject> caja = co_await CajaService::cajaActual(idNegocio);
    if (!yo)
        co_return;
    const std::optional<QJsonObject> mes = co_await CajaService::mesPendiente(idNegocio);
    if (!yo || gen != yo->generacion_)
        co_return;
    CajaState s;
    s.caja = caja;
    s.isLoading = false;
    s.mesPendiente = mes;
    setState(s);
}

QCoro::Task<ResultadoServicio> CajaNotifier::abrir(QJsonObject cuerpo, QString clave)
{
    QPointer<CajaNotifier> yo(this);
    const quint64 gen = generacion_;
    const ResultadoServicio r = co_await CajaService::abrir(std::move(cuerpo), std::move(clave));
    if (!yo || gen != generacion_)
        co_return r;
    if (r.exito()) {
        const QJsonValue c = r.data().value(QStringLiteral("caja"));
        CajaState s = state().copyWith(std::nullopt, false);
        s.caja = c.isObject() ? std::optional<SesionCaja>(c.toObject()) : state().caja;
        setState(s);
    } else if (r.contiene(QStringLiteral("data"))) {
        const QJsonValue m = r.data().value(QStringLiteral("mes_pendiente"));
        if (m.isObject())
            setState(state().copyWith(std::nullopt, std::nullopt, false, std::optional<MesPendiente>(m.toObject())));
    }
    co_return r;
}

QCoro::Task<ResultadoServicio> CajaNotifier::registrarMovimiento(qint64 idCajaSesion, qint64 idNegocio, QJsonObject cuerpo, QString clave)
{
    QPointer<CajaNotifier> yo(this);
    const quint64 gen = generacion_;
    const ResultadoServicio r = co_await CajaService::registrarMovimiento(idCajaSesion, std::move(cuerpo), std::move(clave));
    if (yo && r.exito() && gen == yo->generacion_)
        co_await yo->cargar(idNegocio);
    co_return r;
}

QCoro::Task<ResultadoServicio> CajaNotifier::cerrar(qint64 idCajaSesion, QJsonObject cuerpo, QString clave)
{
    QPointer<CajaNotifier> yo(this);
    const quint64 gen = generacion_;
    const ResultadoServicio r = co_await CajaService::cerrar(idCajaSesion, std::move(cuerpo), std::move(clave));
    if (yo && r.exito() && gen == yo->generacion_)
        yo->setState(yo->state().copyWith(std::nullopt, false, true));
    co_return r;
}
