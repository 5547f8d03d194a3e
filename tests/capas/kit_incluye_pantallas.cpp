// Must not compile: the interface kit sees no screen.
#include "screens/pantalla_lista.h"
