#pragma once
// The whole selling catalogue of the signed-in business (products and services, unpaged), for
// the table account and the service-order and contract forms, with their search text and the
// filtered list derived from both.
//
//   CatalogoNotifier &cat = ambito.de<CatalogoNotifier>();        // catalogoProvider
//   connect(&cat, &NotificadorBase::changed, this, &Form::pintar);
//   ambito.de<FiltroBusquedaCatalogoNotifier>().setTexto(caja->text());
//   const QList<ItemCatalogo> visibles = catalogoFiltrado(ambito);  // catalogoFiltradoProvider
//
// The catalogue reloads by itself whenever the session record changes; forms call refresh()
// when they open, after registering a product and from their retry button.
#include "models/item_catalogo.h"
#include "providers/notificador.h"
#include "utils/peticion_vigente.h"

#include <QList>
#include <QString>
#include <QCoroTask>

struct CatalogoState {
    QList<ItemCatalogo> items;   // every entry, in the server's order
    bool cargando = false;
    bool error = false;          // the last load failed

    // Same items and error, loading.
    CatalogoState copyWith() const { return {items, true, error}; }
};

class CatalogoNotifier : public Notificador<CatalogoState> {
public:
    explicit CatalogoNotifier(AmbitoRaiz &ambito);
    // Back to what the session record gives (and a new load when signed in).
    void reset() override { build(); }
    // Reloads keeping the entries on screen; nothing without a session record.
    QCoro::Task<void> refresh();

private:
    // Without a session record: empty, not loading. With one: starts a load and gives empty,
    // loading.
    void build();
    QCoro::Task<void> cargar(qint64 idNegocio);
    // Only the last load started publishes (a sign-out drops the one in flight).
    PeticionVigente peticiones_;
};

// The search text of the forms' catalogue box; kept for the whole run, not tied to the session.
class FiltroBusquedaCatalogoNotifier : public Notificador<QString> {
public:
    explicit FiltroBusquedaCatalogoNotifier(AmbitoRaiz &ambito) : Notificador(ambito, Vida::Ejecucion) {}
    void setTexto(const QString &texto) { setState(texto); }
};

// The entries whose `nombre` or `codigo_comercial` contains the text (lower case, trimmed; no
// word splitting), in order; every entry for an empty text; nothing while loading or failed.
QList<ItemCatalogo> filtrarCatalogo(const CatalogoState &catalogo, const QString &texto);
// filtrarCatalogo over the scope's catalogue and search text.
QList<ItemCatalogo> catalogoFiltrado(AmbitoRaiz &ambito);
