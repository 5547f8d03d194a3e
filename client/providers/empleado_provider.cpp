/*
 * Loads pages of employees into EmpleadoNotifier's state. cargarEmpleados and irAPagina set the
 * loading flag (the first also clears the rows unless silent) and both hand off to fetch. fetch
 * numbers each request and applies only the newest answer through conRespuesta, a pure function of
 * the previous state and the answer. eliminarEmpleado deletes through the service and, on success,
 * reloads page 1 silently.
 */
#include "providers/empleado_provider.h"

#include "services/empleado_service.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {
// True for a JSON number with no fractional part: 20.0 passes, 20.5 does not, and the string "20"
// fails because isDouble is false.
bool esEntero(const QJsonValue &v)
{
    return v.isDouble() && std::floor(v.toDouble()) == v.toDouble();
}
}

EmpleadoState EmpleadoNotifier::conRespuesta(const EmpleadoState &previo, const std::optional<QJsonObject> &respuesta, int page)
{
    EmpleadoState s = previo;
    s.isLoading = false;
    if (!respuesta)
        return s;
    const QJsonObject &r = *respuesta;
    const QJsonValue empleados = r.value(QStringLiteral("empleados"));
    const QJsonValue total = r.value(QStringLiteral("total"));
    const QJsonValue paginas = r.value(QStringLiteral("total_pages"));
    const QJsonValue stats = r.value(QStringLiteral("stats"));
    // A present key of the wrong type rejects the whole answer, so the previous rows and figures
    // stay; an absent key is allowed and gets a fallback below.
    const bool malos = (!empleados.isUndefined() && !empleados.isArray()) || (!stats.isUndefined() && !stats.isObject())
                       || (!total.isUndefined() && !esEntero(total)) || (!paginas.isUndefined() && !esEntero(paginas));
    if (malos)
        return s;
    s.empleados = lectura::objetos(empleados.toArray());
    s.totalItems = total.isUndefined() ? 0 : qint64(total.toDouble());
    if (!paginas.isUndefined()) {
        s.totalPages = int(paginas.toDouble());
    } else {
        // Without total_pages the count is a ceiling division: 41 items at 20 per page give
        // (41+19)/20 = 3, and 0 items give 0, clamped up to 1.
        const qint64 n = (s.totalItems + EmpleadoState::kPorPagina - 1) / EmpleadoState::kPorPagina;
        s.totalPages = int(std::clamp<qint64>(n, 1, 9999));
    }
    if (stats.isObject())
        s.stats = stats.toObject();
    s.currentPage = page;
    return s;
}

QCoro::Task<> EmpleadoNotifier::cargarEmpleados(qint64 idNegocio, bool silent, FiltrosEmpleados filtros)
{
    if (!silent) {
        EmpleadoState s = state();
        s.empleados.clear();
        s.isLoading = true;
        setState(s);
    }
    co_await fetch(idNegocio, 1, std::move(filtros));
}

QCoro::Task<> EmpleadoNotifier::irAPagina(qint64 idNegocio, int page, FiltrosEmpleados filtros)
{
    EmpleadoState s = state();
    s.isLoading = true;
    setState(s);
    co_await fetch(idNegocio, page, std::move(filtros));
}

QCoro::Task<QJsonObject> EmpleadoNotifier::eliminarEmpleado(qint64 idEmpleado, qint64 idNegocio)
{
    QPointer<EmpleadoNotifier> yo(this);
    const ResultadoServicio r = co_await EmpleadoService::deleteEmpleado(idEmpleado);
    if (r.exito() && yo)
        co_await yo->cargarEmpleados(idNegocio, true);
    co_return QJsonObject(r.mapa());
}

QCoro::Task<> EmpleadoNotifier::fetch(qint64 idNegocio, int page, FiltrosEmpleados filtros)
{
    QPointer<EmpleadoNotifier> yo(this);
    const quint64 numero = ++ultimaCarga_;
    const std::optional<QJsonObject> r = co_await EmpleadoService::fetchEmpleados(
        idNegocio, filtros.filtroEstado, EmpleadoState::kPorPagina,
        {.page = page, .search = filtros.search, .sortBy = filtros.sortBy, .ascending = filtros.ascending});
    // If another fetch started while this one waited, ultimaCarga_ has moved past numero and this
    // answer is dropped; yo is null if the notifier was destroyed.
    if (!yo || numero != yo->ultimaCarga_)
        co_return;
    yo->setState(conRespuesta(yo->state(), r, page));
}
