#pragma once
// The section host: which screen serves each section code. The table is a registry that each area
// of the program fills with its own sections (screens/areas.h); the shell only asks it. A code no
// area registered (TARIFAS_ICA, a section still to come) shows the home panel.
//
// An area adds a screen in its registration function (screens/areas.cpp):
//
//   void areas::inventario(RegistroSecciones &r)
//   {
//       r.registrar(QStringLiteral("INVENTARIO"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new InventarioScreen(a); });
//   }
#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>

class AmbitoRaiz;

// Sets the host's current section (the home panel's shortcuts use it).
using AlSeleccionar = std::function<void(const QString &codigo)>;

class RegistroSecciones {
public:
    using Fabrica = std::function<QWidget *(AmbitoRaiz &ambito, const AlSeleccionar &alSeleccionar)>;

    // The program's registry, filled by every area (screens/areas.cpp) the first time it is asked for.
    static RegistroSecciones &programa();

    // The screen of a section; a second registration of the code replaces the first.
    void registrar(const QString &codigo, Fabrica fabrica);
    bool tiene(const QString &codigo) const { return fabricas_.contains(codigo); }
    QStringList codigos() const { return fabricas_.keys(); }
    // A new screen for the section; the home panel for a code without one.
    QWidget *construir(const QString &codigo, AmbitoRaiz &ambito, AlSeleccionar alSeleccionar) const;

private:
    QHash<QString, Fabrica> fabricas_;
};

// The program's registry: a new screen for the section.
QWidget *construirSeccion(const QString &codigo, AmbitoRaiz &ambito, AlSeleccionar alSeleccionar);
// True when the code has a screen of its own (not the home panel in its place).
bool seccionConPantalla(const QString &codigo);
