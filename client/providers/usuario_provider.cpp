#include "providers/usuario_provider.h"

#include "services/usuario_service.h"

#include <QJsonArray>
#include <QPointer>

#include <cmath>

namespace {
bool esEntero(const QJsonValue &v)
{
    return v.isDouble() && std::floor(v.toDouble()) == v.toDouble();
}
}

UsuarioState UsuarioNotifier::conRespuesta(const UsuarioState &previo, const std::optional<QJsonObject> &respuesta, int page)
{
    UsuarioState s = previo;
    s.isLoading = false;
    if (!respuesta)
        return s;
    const QJsonObject &r = *respuesta;
    const QJsonValue usuarios = r.value(QStringLiteral("usuarios"));
    const QJsonValue total = r.value(QStringLiteral("total"));
    const QJsonValue paginas = r.value(QStringLiteral("total_pages"));
    const QJsonValue roles = r.value(QStringLiteral("roles_asignables"));
    const bool malos = (!usuarios.isUndefined() && !usuarios.isArray()) || (!roles.isUndefined() && !roles.isArray())
                       || (!total.isUndefined() && !esEntero(total)) || (!paginas.isUndefined() && !esEntero(paginas));
    if (malos)
        return s;
    s.usuarios = lectura::objetos(usuarios.toArray());
    s.totalItems = total.isUndefined() ? 0 : qint64(total.toDouble());
    if (!paginas.isUndefined()) {
        s.totalPages = int(paginas.toDouble());
    } else {
        const qint64 n = (s.totalItems + UsuarioState::kPorPagina - 1) / UsuarioState::kPorPagina;
        s.totalPages = int(std::clamp<qint64>(n, 1, 9999));
    }
    if (!roles.isUndefined())
        s.rolesAsignables = lectura::objetos(roles.toArray());
    s.currentPage = page;
    return s;
}

QCoro::Task<> UsuarioNotifier::cargarUsuarios(qint64 idNegocio, bool silent, FiltrosUsuarios filtros)
{
    if (!silent) {
        UsuarioState s = state();
        s.usuarios.clear();
        s.isLoading = true;
        setState(s);
    }
    co_await fetch(idNegocio, 1, std::move(filtros));
}

QCoro::Task<> UsuarioNotifier::irAPagina(qint64 idNegocio, int page, FiltrosUsuarios filtros)
{
    UsuarioState s = state();
    s.isLoading = true;
    setState(s);
    co_await fetch(idNegocio, page, std::move(filtros));
}

QCoro::Task<QJsonObject> UsuarioNotifier::eliminarUsuario(qint64 idUsuario, qint64 idNegocio)
{
    QPointer<UsuarioNotifier> yo(this);
    const ResultadoServicio r = co_await UsuarioService::eliminarUsuario(idUsuario);
    if (r.exito() && yo)
        co_await yo->cargarUsuarios(idNegocio, true);
    co_return QJsonObject(r.mapa());
}

QCoro::Task<> UsuarioNotifier::fetch(qint64 idNegocio, int page, FiltrosUsuarios filtros)
{
    QPointer<UsuarioNotifier> yo(this);
    const std::optional<QJsonObject> r = co_await UsuarioService::fetchUsuarios(
        idNegocio, filtros.filtroEstado, UsuarioState::kPorPagina,
        {.page = page, .search = filtros.search, .sortBy = filtros.sortBy, .ascending = filtros.ascending});
    if (!yo)
        co_return;
    yo->setState(conRespuesta(yo->state(), r, page));
}
