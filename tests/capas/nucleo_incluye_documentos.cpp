// Must not compile: the documents, exports and printing sit above the data layers.
#include "utils/export/reporte_pdf.h"
