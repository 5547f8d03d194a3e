#pragma once
// How the kit's tables share their width. Every column gets at least its minimum (what its header and
// its figures, codes and badges need, so that none is cut). When every column's whole content fits,
// the flexible columns share what is left by their flex. When it does not, the columns of names
// (those whose content wants more than their minimum) take the room first: the others keep their
// minimum, and only names elide. When even the minimums do not fit, the columns keep them and the
// total exceeds the room: the table scrolls sideways instead of cutting.
//
//   const QList<int> w = anchos_columnas::repartir({{.minimo = 90}, {.minimo = 150, .deseado = 380, .flex = 3}, {.minimo = 110}}, 800);
#include <QList>

namespace anchos_columnas {
struct Columna {
    int minimo = 0;    // never narrower
    int deseado = 0;   // the width its whole content needs (a column of names); at most `minimo`: none
    int flex = 0;      // > 0: takes a share of the room left; 0: keeps `fijo` (or its minimum)
    int fijo = 0;      // the width a screen asks for a column that does not flex (at least `minimo`)
};

QList<int> repartir(const QList<Columna> &columnas, int disponible);
}
