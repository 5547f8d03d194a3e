// Compiles: the interface kit sees the core layer.
#include "utils/moneda.h"
#include "widgets/shared/app_table_view.h"
