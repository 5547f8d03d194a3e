#pragma once
// The areas of the program and the sections each one serves. Each area's function registers its
// screens in the section registry (widgets/seccion_host.h); all of them sit in screens/areas.cpp,
// the one table of which screen serves which section code. A new screen joins its area's function
// there, and the shell never changes for it.
class RegistroSecciones;

namespace areas {
void catalogo(RegistroSecciones &r);        // PRODUCTOS
void ventas(RegistroSecciones &r);          // CLIENTES, MOVIMIENTOS_CAJA, VENTAS, HISTORIAL_VENTAS,
                                            // NOTAS_CREDITO, NOTAS_DEBITO, CUENTAS_POR_COBRAR
void inventario(RegistroSecciones &r);      // INVENTARIO, AJUSTE_INVENTARIO
void personal(RegistroSecciones &r);        // EMPLEADOS, USUARIOS, ROLES
void reportes(RegistroSecciones &r);        // REPORTES
void configuracion(RegistroSecciones &r);   // CONFIGURACION
void ordenes(RegistroSecciones &r);         // ORDENES_SERVICIO, AGENDA_SERVICIOS
void compras(RegistroSecciones &r);         // COMPRAS, HISTORIAL_COMPRAS, CUENTAS_POR_PAGAR, DEVOLUCIONES_COMPRA
void proveedores(RegistroSecciones &r);     // PROVEEDORES, and the support documents of the cash movements

// Every area, in the order above.
void registrarTodas(RegistroSecciones &r);
}
