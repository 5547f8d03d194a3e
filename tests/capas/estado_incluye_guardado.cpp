// Compiles: the state holders see the data layers and the file saving (the download folder).
#include "services/api_client.h"
#include "utils/export/guardar_archivo_io.h"
