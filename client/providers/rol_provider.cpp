#include "providers/rol_provider.h"

#include "services/rol_service.h"

#include <QJsonArray>
#include <QPointer>

QCoro::Task<> CatalogoRolesNotifier::cargar()
{
    if (!state().isEmpty())
        co_return;
    QPointer<CatalogoRolesNotifier> yo(this);
    const std::optional<QJsonObject> c = co_await RolService::fetchCatalogo();
    if (yo && c)
        yo->setState(lectura::objetos(c->value(QStringLiteral("secciones")).toArray()));
}
