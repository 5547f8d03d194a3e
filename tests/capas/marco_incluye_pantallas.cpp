// Must not compile: the shell sees no screen; the pages it shows come from the router above it.
#include "screens/espacio_trabajo.h"
