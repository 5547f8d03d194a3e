// Compiles: the screens see every layer under them.
#include "providers/lista_remota.h"
#include "screens/pantalla_lista.h"
#include "services/intento_escritura.h"
#include "widgets/dialogos/cliente_modal.h"
#include "widgets/seccion_host.h"
#include "widgets/shared/app_list_page.h"
