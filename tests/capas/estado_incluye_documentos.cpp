// Must not compile: the state holders build no document (they see only the file saving).
#include "utils/export/recibo_venta_pdf.h"
