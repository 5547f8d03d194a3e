#include "screens/areas.h"

void areas::registrarTodas(RegistroSecciones &r)
{
    catalogo(r);
    ventas(r);
    inventario(r);
    personal(r);
    reportes(r);
    configuracion(r);
}
