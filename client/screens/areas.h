#pragma once
// The areas of the program and the sections each one serves. Every area registers its own
// screens in the section registry (widgets/seccion_host.h) from its own code; a new screen joins
// its area's function, and the shell never changes for it.
class RegistroSecciones;

namespace areas {
void catalogo(RegistroSecciones &r);        // PRODUCTOS                        (screens/productos_screen.cpp)
void ventas(RegistroSecciones &r);          // CLIENTES, MOVIMIENTOS_CAJA, VENTAS, HISTORIAL_VENTAS,
                                            // NOTAS_CREDITO, NOTAS_DEBITO, CUENTAS_POR_COBRAR
                                            // (screens/clientes_screen.cpp)
void inventario(RegistroSecciones &r);      // INVENTARIO, AJUSTE_INVENTARIO    (screens/inventario_screen.cpp)
void personal(RegistroSecciones &r);        // EMPLEADOS, USUARIOS, ROLES       (screens/empleados_screen.cpp)
void reportes(RegistroSecciones &r);        // REPORTES                         (screens/reportes_screen.cpp)
void configuracion(RegistroSecciones &r);   // CONFIGURACION                    (screens/configuracion_screen.cpp)

// Every area, in the order above.
void registrarTodas(RegistroSecciones &r);
}
