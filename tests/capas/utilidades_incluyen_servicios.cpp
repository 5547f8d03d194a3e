// Must not compile: the utilities call no service.
#include "services/resultado_servicio.h"
