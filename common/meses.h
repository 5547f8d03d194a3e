#pragma once
// The Spanish names of the months, as both programs print them.
//
//   meses::nombre(3)   -> "Marzo"
#include <QString>

namespace meses {
// "Enero" ... "Diciembre" for 1 to 12; the empty text for any other number.
QString nombre(int mes);
}
