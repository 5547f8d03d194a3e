// Compiles: the models see the utilities.
#include "models/documento_venta.h"
#include "utils/fechas.h"
