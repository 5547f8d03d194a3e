#pragma once
// The section host: the screen that serves each section code. One entry per code; every code
// without a screen of its own (TARIFAS_ICA included) shows the home panel.
#include <QString>
#include <QWidget>

#include <functional>

class AmbitoRaiz;

// A new screen for the section. `alSeleccionar` sets the host's current section (the home
// panel's shortcuts use it).
QWidget *construirSeccion(const QString &codigo, AmbitoRaiz &ambito, std::function<void(const QString &)> alSeleccionar);
// True when the code has a screen of its own (not the home panel in its place).
bool seccionConPantalla(const QString &codigo);
