// Must not compile: the layout engine knows nothing of the program's data and formats.
#include "utils/moneda.h"
