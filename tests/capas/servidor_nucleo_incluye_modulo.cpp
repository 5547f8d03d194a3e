// Must not compile: the server's core knows no module (they register through core/modulos.h).
#include "modulos/productos.h"
