/*
 * Maps each section code to a factory that builds its screen over the given scope, grouped by
 * area. Every factory ignores the selection callback it receives and returns a new screen.
 * registrarTodas runs each area function in a fixed sequence. RegistroSecciones::programa fills
 * one shared registry with it on first use, and every later call returns that same filled
 * registry. The proveedores area also plugs the support-documents opener into the cash movements
 * screen through a hook that screen exposes.
 */
#include "screens/areas.h"

#include "screens/ajuste_inventario_screen.h"
#include "screens/auditoria_screen.h"
#include "screens/caja_movimientos_screen.h"
#include "screens/clientes_screen.h"
#include "screens/cocina_screen.h"
#include "screens/configuracion_screen.h"
#include "screens/contratos_screen.h"
#include "screens/cotizaciones_screen.h"
#include "screens/historial_cotizaciones_screen.h"
#include "screens/documentos_soporte_screen.h"
#include "screens/cuentas_por_cobrar_screen.h"
#include "screens/empleados_screen.h"
#include "screens/historial_cuentas_mesa_screen.h"
#include "screens/historial_ventas_screen.h"
#include "screens/inventario_screen.h"
#include "screens/nomina_screen.h"
#include "screens/notas_screen.h"
#include "screens/ordenes_servicio_screen.h"
#include "screens/agenda_servicios_screen.h"
#include "screens/productos_screen.h"
#include "screens/proveedores_screen.h"
#include "screens/reportes_screen.h"
#include "screens/roles_screen.h"
#include "screens/salon_screen.h"
#include "screens/servicios_screen.h"
#include "screens/usuarios_screen.h"
#include "screens/compras_screen.h"
#include "screens/cuentas_por_pagar_screen.h"
#include "screens/devoluciones_compra_screen.h"
#include "screens/historial_compras_screen.h"
#include "screens/ventas_screen.h"
#include "widgets/seccion_host.h"

void areas::catalogo(RegistroSecciones &r)
{
    // The catalogue area registers both products and services. Each lambda captures nothing and
    // builds its screen from the scope alone.
    r.registrar(QStringLiteral("PRODUCTOS"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new ProductosContent(a); });
    r.registrar(QStringLiteral("SERVICIOS"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new ServiciosContent(a); });
}

void areas::ventas(RegistroSecciones &r)
{
    // Each screen is tied to its code only by this literal. Renaming a code means changing it here
    // and wherever that code is requested.
    r.registrar(QStringLiteral("CLIENTES"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new ClientesScreen(a); });
    r.registrar(QStringLiteral("MOVIMIENTOS_CAJA"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new CajaMovimientosScreen(a); });
    r.registrar(QStringLiteral("VENTAS"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new VentasScreen(a); });
    r.registrar(QStringLiteral("HISTORIAL_VENTAS"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new HistorialVentasScreen(a); });
    r.registrar(QStringLiteral("NOTAS_CREDITO"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new NotasCreditoScreen(a); });
    r.registrar(QStringLiteral("NOTAS_DEBITO"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new NotasDebitoScreen(a); });
    r.registrar(QStringLiteral("CUENTAS_POR_COBRAR"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new CuentasPorCobrarScreen(a); });
    r.registrar(QStringLiteral("COTIZACIONES"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new CotizacionesScreen(a); });
    r.registrar(QStringLiteral("HISTORIAL_COTIZACIONES"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new HistorialCotizacionesScreen(a); });
    r.registrar(QStringLiteral("CONTRATOS"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new ContratosScreen(a); });
}

void areas::inventario(RegistroSecciones &r)
{
    r.registrar(QStringLiteral("INVENTARIO"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new InventarioScreen(a); });
    // AJUSTE_INVENTARIO is served by the paged adjustments list. The audit entity table also
    // points its AJUSTE rows at this same code.
    r.registrar(QStringLiteral("AJUSTE_INVENTARIO"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new AjusteInventarioScreen(a); });
}

void areas::personal(RegistroSecciones &r)
{
    r.registrar(QStringLiteral("EMPLEADOS"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new EmpleadosScreen(a); });
    r.registrar(QStringLiteral("USUARIOS"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new UsuariosScreen(a); });
    r.registrar(QStringLiteral("ROLES"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new RolesScreen(a); });
    r.registrar(QStringLiteral("NOMINA"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new NominaScreen(a); });
}

void areas::restaurante(RegistroSecciones &r)
{
    // CUENTAS_MESA is served by the table-accounts history screen, not by a screen of the same
    // name.
    r.registrar(QStringLiteral("SALON"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new SalonScreen(a); });
    r.registrar(QStringLiteral("COCINA"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new CocinaScreen(a); });
    r.registrar(QStringLiteral("CUENTAS_MESA"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new HistorialCuentasMesaScreen(a); });
}

void areas::reportes(RegistroSecciones &r)
{
    r.registrar(QStringLiteral("REPORTES"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new ReportesScreen(a); });
    r.registrar(QStringLiteral("AUDITORIA"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new AuditoriaScreen(a); });
}

void areas::configuracion(RegistroSecciones &r)
{
    r.registrar(QStringLiteral("CONFIGURACION"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new ConfiguracionScreen(a); });
}

void areas::ordenes(RegistroSecciones &r)
{
    r.registrar(QStringLiteral("ORDENES_SERVICIO"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new OrdenesServicioScreen(a); });
    r.registrar(QStringLiteral("AGENDA_SERVICIOS"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new AgendaServiciosScreen(a); });
}

void areas::compras(RegistroSecciones &r)
{
    r.registrar(QStringLiteral("COMPRAS"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new ComprasScreen(a); });
    r.registrar(QStringLiteral("HISTORIAL_COMPRAS"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new HistorialComprasScreen(a); });
    r.registrar(QStringLiteral("CUENTAS_POR_PAGAR"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new CuentasPorPagarScreen(a); });
    r.registrar(QStringLiteral("DEVOLUCIONES_COMPRA"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new DevolucionesCompraScreen(a); });
}

void areas::proveedores(RegistroSecciones &r)
{
    // Besides its own section, this area assigns the static hook that CajaMovimientosScreen
    // exposes. It takes effect when this function runs, that is, when the registry is filled.
    r.registrar(QStringLiteral("PROVEEDORES"), [](AmbitoRaiz &a, const AlSeleccionar &) { return new ProveedoresScreen(a); });
    // The support documents open over the cash movements, for administrators.
    CajaMovimientosScreen::abrirDocumentosSoporte() = &DocumentosSoporteScreen::abrir;
}

void areas::registrarTodas(RegistroSecciones &r)
{
    // The areas run in this sequence, with restaurante between personal and reportes, and each
    // call registers its own codes in r.
    catalogo(r);
    ventas(r);
    inventario(r);
    personal(r);
    restaurante(r);
    reportes(r);
    configuracion(r);
    ordenes(r);
    compras(r);
    proveedores(r);
}

// The program's registry is the one every area fills: it is built here, where the areas are known,
// so the host itself needs no list of them.
RegistroSecciones &RegistroSecciones::programa()
{
    // A function-local static is initialised once, on the first call, and the language makes that
    // initialisation thread-safe. The immediately invoked lambda fills the registry before it is
    // stored.
    static RegistroSecciones r = [] {
        RegistroSecciones nuevo;
        areas::registrarTodas(nuevo);
        return nuevo;
    }();
    return r;
}
