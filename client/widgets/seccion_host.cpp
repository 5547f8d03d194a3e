/*
 * Keeps a table of screen factories keyed by section code and builds a section's screen from it,
 * with the home panel as the fallback; the two free functions forward to the program-wide
 * registry.
 */
#include "widgets/seccion_host.h"

#include "screens/panel_inicio.h"

void RegistroSecciones::registrar(const QString &codigo, Fabrica fabrica)
{
    // QHash::insert overwrites an existing key, so the last registration of a code wins.
    fabricas_.insert(codigo, std::move(fabrica));
}

QWidget *RegistroSecciones::construir(const QString &codigo, AmbitoRaiz &ambito, AlSeleccionar alSeleccionar) const
{
    const auto it = fabricas_.constFind(codigo);
    if (it != fabricas_.constEnd())
        return (*it)(ambito, alSeleccionar);
    return new PanelInicio(ambito, std::move(alSeleccionar));
}

QWidget *construirSeccion(const QString &codigo, AmbitoRaiz &ambito, AlSeleccionar alSeleccionar)
{
    return RegistroSecciones::programa().construir(codigo, ambito, std::move(alSeleccionar));
}

bool seccionConPantalla(const QString &codigo)
{
    return RegistroSecciones::programa().tiene(codigo);
}
