#pragma once
// Text as a search compares it: lower case, without accents or extra blanks ("Bogotá  D.C." -> "bogota d.c."),
// so that typing "medellin" finds "Medellín".
#include <QString>

namespace texto_busqueda {
QString plegar(const QString &texto);
// `texto` starts with / contains what was typed, both folded.
bool empiezaCon(const QString &texto, const QString &tecleado);
bool contiene(const QString &texto, const QString &tecleado);
}
