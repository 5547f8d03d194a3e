#include "providers/cliente_provider.h"

#include "services/cliente_service.h"

#include <QJsonArray>
#include <QPointer>

#include <cmath>

namespace {
// An integer JSON number.
std::optional<qint64> entero(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.0e15)
        return std::nullopt;
    return qint64(d);
}
}

ClienteState ClienteState::copyWith(bool cargando, std::optional<QList<QJsonObject>> nuevosClientes,
                                    std::optional<QJsonObject> nuevosStats, std::optional<int> pagina,
                                    std::optional<int> paginas, std::optional<qint64> total) const
{
    ClienteState s = *this;
    s.isLoading = cargando;
    if (nuevosClientes)
        s.clientes = std::move(*nuevosClientes);
    if (nuevosStats)
        s.stats = std::move(*nuevosStats);
    if (pagina)
        s.currentPage = *pagina;
    if (paginas)
        s.totalPages = *paginas;
    if (total)
        s.totalItems = *total;
    s.pageSize = kPorPagina;
    return s;
}

ClienteState ClienteState::trasRespuesta(const std::optional<QJsonValue> &respuesta, int pagina) const
{
    const ClienteState fallo = copyWith(false);
    if (!respuesta || !respuesta->isObject())
        return fallo;
    const QJsonObject o = respuesta->toObject();

    QList<QJsonObject> filas;
    if (o.contains(QStringLiteral("clientes"))) {
        const QJsonValue v = o.value(QStringLiteral("clientes"));
        if (!v.isArray())
            return fallo;
        for (const QJsonValue &f : v.toArray())
            if (f.isObject())
                filas.append(f.toObject());
    }
    QJsonObject nuevosStats = stats;
    if (o.contains(QStringLiteral("stats"))) {
        if (!o.value(QStringLiteral("stats")).isObject())
            return fallo;
        nuevosStats = o.value(QStringLiteral("stats")).toObject();
    }
    qint64 total = 0;
    if (o.contains(QStringLiteral("total"))) {
        const auto t = entero(o.value(QStringLiteral("total")));
        if (!t)
            return fallo;
        total = *t;
    } else if (o.value(QStringLiteral("stats")).isObject()
               && o.value(QStringLiteral("stats")).toObject().contains(QStringLiteral("total_registros"))) {
        const auto t = entero(o.value(QStringLiteral("stats")).toObject().value(QStringLiteral("total_registros")));
        if (!t)
            return fallo;
        total = *t;
    }
    qint64 paginas = 0;
    if (o.contains(QStringLiteral("total_pages"))) {
        const auto p = entero(o.value(QStringLiteral("total_pages")));
        if (!p)
            return fallo;
        paginas = *p;
    } else {
        paginas = std::clamp<qint64>((total + kPorPagina - 1) / kPorPagina, 1, 9999);
    }
    return copyWith(false, filas, nuevosStats, pagina, int(std::clamp<qint64>(paginas, INT_MIN, INT_MAX)), total);
}

ClienteNotifier::ClienteNotifier(AmbitoRaiz &ambito) : Notificador(ambito) {}

QCoro::Task<void> ClienteNotifier::cargarClientes(qint64 idNegocio, bool ascending, QString estado, QString saldo, QString search,
                                                  bool silent, QString sortBy)
{
    if (!silent)
        setState(state().copyWith(true, QList<QJsonObject>{}));
    co_await fetchData(idNegocio, 1, ascending, std::move(estado), std::move(saldo), std::move(search), std::move(sortBy));
}

QCoro::Task<void> ClienteNotifier::irAPagina(qint64 idNegocio, int page, bool ascending, QString estado, QString saldo,
                                             QString search, QString sortBy)
{
    setState(state().copyWith(true));
    co_await fetchData(idNegocio, page, ascending, std::move(estado), std::move(saldo), std::move(search), std::move(sortBy));
}

QCoro::Task<void> ClienteNotifier::fetchData(qint64 idNegocio, int page, bool ascending, QString estado, QString saldo,
                                             QString search, QString sortBy)
{
    QPointer<ClienteNotifier> yo(this);
    const int turno = peticiones_.iniciar();
    const std::optional<QJsonValue> r = co_await ClienteService::fetchClientes(
        idNegocio, estado, ClienteState::kPorPagina, page, search,
        {.sortBy = sortBy, .ascending = ascending, .filtroSaldo = saldo});
    // A request started after this one (typing, paging, sorting) owns the list now.
    if (!yo || !yo->peticiones_.vigente(turno))
        co_return;
    yo->setState(yo->state().trasRespuesta(r, page));
    emit yo->respondido();
}
