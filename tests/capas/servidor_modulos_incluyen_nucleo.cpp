// Must compile: a module sees the core and the other modules.
#include "core/http.h"
#include "core/modulos.h"
#include "modulos/productos.h"
