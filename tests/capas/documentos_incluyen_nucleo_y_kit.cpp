// Compiles: the documents see the data layers, the layout engine and the interface kit.
#include "models/reporte_data.h"
#include "pdf/documento_pdf.h"
#include "services/api_client.h"
#include "utils/export/impresion.h"
#include "widgets/shared/espera_dialogo.h"
