// Must not compile: the interface kit draws no document and prints nothing.
#include "utils/export/impresion.h"
