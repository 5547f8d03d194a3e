#pragma once
// The Tab walk of a form in reading order: top to bottom, and left to right within a row, whatever the
// order in which the form created its widgets (a dialog that builds its buttons before its fields still
// reaches the fields first).
//
//   orden_foco::ordenarPorLectura(dialogo);   // AppModal does it for every dialog it shows
//
// Positions are taken in the form's own document: a widget scrolled out of view keeps its place.
#include <QRect>

class QWidget;

namespace orden_foco {
// The box of `w` in the coordinates of its window with every scroll area scrolled to its top.
QRect enDocumento(const QWidget *w);
// Sets the Tab order of the widgets under `raiz` that Tab reaches, in reading order.
void ordenarPorLectura(QWidget *raiz);
// The first control under `raiz`, in reading order, where the user types (a line, a text box, a
// spin box) and Tab reaches; nullptr when there is none. Where a form or a step starts its focus.
QWidget *primerCampo(QWidget *raiz);
}
