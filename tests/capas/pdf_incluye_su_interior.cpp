// Compiles: the layout engine sees its own headers and the error it throws.
#include "pdf/documento_pdf.h"
#include "utils/export/error_exportacion.h"
