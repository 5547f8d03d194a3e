#include "providers/rol_provider.h"

#include "services/rol_service.h"

#include <QJsonArray>
#include <QPointer>

QCoro::Task<> RolNotifier::cargar(qint64 idNegocio, bool silent)
{
    QPointer<RolNotifier> yo(this);
    if (!silent) {
        RolState s = state();
        s.isLoading = true;
        setState(s);
    }
    if (state().catalogo.isEmpty()) {
        const std::optional<QJsonObject> c = co_await RolService::fetchCatalogo();
        if (!yo)
            co_return;
        if (c) {
            RolState s = yo->state();
            s.catalogo = lectura::objetos(c->value(QStringLiteral("secciones")).toArray());
            yo->setState(s);
        }
    }
    const std::optional<QJsonObject> r = co_await RolService::fetchRoles(idNegocio);
    if (!yo)
        co_return;
    RolState s = yo->state();
    if (r)
        s.roles = lectura::objetos(r->value(QStringLiteral("roles")).toArray());
    s.isLoading = false;
    yo->setState(s);
}

QCoro::Task<QJsonObject> RolNotifier::eliminar(qint64 idRol, qint64 idNegocio)
{
    QPointer<RolNotifier> yo(this);
    const ResultadoServicio r = co_await RolService::eliminarRol(idRol);
    if (r.exito() && yo)
        co_await yo->cargar(idNegocio, true);
    co_return QJsonObject(r.mapa());
}
