// Compiles: each data layer sees the ones under it, and the utilities the file saving of export/.
#include "models/linea_escaneada.h"
#include "services/resultado_servicio.h"
#include "utils/export/guardar_archivo_io.h"
#include "utils/moneda.h"
