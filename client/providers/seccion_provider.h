#pragma once
// Which sections the signed-in user sees, and the navigation menu built from them.
//
// A section is visible when the user may open it (its permission key, see permisoDeSeccion) and
// the business mode lists it. The menu is a fixed table of entries (top, groups, bottom); the
// shell shows the visible entries, relabelled for the mode ("Carta" for SERVICIOS in
// "restaurante"), and drops the groups left empty.
#include "providers/auth_provider.h"

#include <QList>
#include <QString>

// The permission key of a section: ORDENES_SERVICIO for AGENDA_SERVICIOS (the agenda has no
// permission of its own), the code itself for every other one.
QString permisoDeSeccion(const QString &codigo);
// puedeAcceder(permission key) and the business mode lists the section.
bool seccionVisible(const SesionActual &s, const QString &codigo);

// One menu entry.
struct NavItem {
    QString codigo;
    QString icono;          // icon-font name (regular set)
    QString label;
    bool enGrupo = false;   // inside a group (indented) or a top/bottom entry
    bool operator==(const NavItem &) const = default;
};

// One menu group (its icon is not drawn: it lends itself to "Carta").
struct NavGroup {
    QString titulo;
    QString icono;
    QList<NavItem> items;
};

struct MenuNavegacion {
    QList<NavItem> superiores;
    QList<NavGroup> grupos;
    QList<NavItem> inferiores;
    // Every entry in display order.
    QList<NavItem> todas() const;
};

namespace menu_navegacion {
// The whole table, in display order, before filtering.
const MenuNavegacion &completo();
// The menu for a session: visible entries only, relabelled for the mode, empty groups dropped.
MenuNavegacion paraSesion(const SesionActual &s);
// The label the menu gives a section in a mode (the table's own, or "Carta"); empty for a code
// that has no entry.
QString etiquetaDe(const QString &codigo, const QString &modo);
// The icon of a section's entry ("squares-four" for a code without one).
QString iconoDe(const QString &codigo);
}
