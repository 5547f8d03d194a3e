#pragma once
// The scrolling page body of list and settings screens: a frameless vertical scroll area whose
// viewport and canvas let the page background through, with one column on the canvas.
//
//   auto [scroll, lienzo, colLienzo] = lienzoDesplazable(this, {28, 20, 28, 28});
//   colLienzo->addWidget(...);
//   col->addWidget(scroll, 1);
#include <QMargins>

class QScrollArea;
class QVBoxLayout;
class QWidget;

struct LienzoDesplazable {
    QScrollArea *scroll;
    QWidget *lienzo;
    QVBoxLayout *columna;
};

// `espaciado` is the column's spacing (-1: the style's default).
LienzoDesplazable lienzoDesplazable(QWidget *padre, const QMargins &margenes, int espaciado = 0);
