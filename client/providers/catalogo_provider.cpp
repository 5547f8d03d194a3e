#include "providers/catalogo_provider.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/catalogo_service.h"

#include <QPointer>

CatalogoNotifier::CatalogoNotifier(AmbitoRaiz &ambito) : Notificador(ambito, Vida::Sesion)
{
    connect(&ambito.auth(), &NotificadorBase::changed, this, &CatalogoNotifier::build);
    build();
}

void CatalogoNotifier::build()
{
    const auto id = ambito().auth().idNegocio();
    peticiones_.iniciar();
    if (!ambito().auth().haySesion() || !id) {
        setState({});
        return;
    }
    setState({{}, true, false});
    cargar(*id);
}

QCoro::Task<void> CatalogoNotifier::refresh()
{
    const auto id = ambito().auth().idNegocio();
    if (!ambito().auth().haySesion() || !id)
        co_return;
    setState(state().copyWith());
    co_await cargar(*id);
}

QCoro::Task<void> CatalogoNotifier::cargar(qint64 idNegocio)
{
    QPointer<CatalogoNotifier> yo(this);
    const int turno = peticiones_.iniciar();
    const CatalogoCompleto r = co_await CatalogoService::fetchCatalogo(idNegocio);
    if (!yo || !yo->peticiones_.vigente(turno))
        co_return;
    yo->setState({r.items, false, r.error});
}

QList<ItemCatalogo> filtrarCatalogo(const CatalogoState &catalogo, const QString &texto)
{
    if (catalogo.cargando || catalogo.error)
        return {};
    const QString t = texto.toLower().trimmed();
    if (t.isEmpty())
        return catalogo.items;
    QList<ItemCatalogo> out;
    for (const ItemCatalogo &it : catalogo.items) {
        if (it.nombre().toLower().contains(t) || it.codigoComercial().value_or(QString()).toLower().contains(t))
            out.append(it);
    }
    return out;
}

QList<ItemCatalogo> catalogoFiltrado(AmbitoRaiz &ambito)
{
    return filtrarCatalogo(ambito.de<CatalogoNotifier>().state(), ambito.de<FiltroBusquedaCatalogoNotifier>().state());
}
