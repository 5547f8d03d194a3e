// Must not compile: the utilities know no record; a helper that reads a model lives in models/.
#include "models/lectura_json.h"
