#include "modulos/registro.h"
#include "core/configuracion.h"
#include "modulos/nomina_calculo.h"
#include "modulos/roles_sistema.h"

Modulos modulosDelServidor()
{
    return {
        {"auth", registrarAuth},
        {"sedes", registrarSedes},
        {"negocio", registrarNegocio},
        {"documentos", registrarDocumentos},
        {"productos", registrarProductos},
        {"catalogo", registrarCatalogo},
        {"retenciones", registrarRetenciones},
        {"stock_sedes", registrarStockSedes},
        {"usuarios", registrarUsuarios},
        // The system roles that later versions add reach the businesses made before them.
        {"roles", registrarRoles, [](BaseDatos &db, const Configuracion &) { roles_sistema::completarNegociosExistentes(db); }},
        {"negocio_ficha", registrarNegocioFicha},
        {"superadmin", registrarSuperadmin},
        {"caja", registrarCaja},
        {"clientes", registrarClientes},
        {"tarifas_ica", registrarTarifasIca},
        {"contabilidad", registrarContabilidad},
        {"empleados", registrarEmpleados},
        {"ajustes", registrarAjustes},
        {"facturacion_electronica", registrarFacturacionElectronica},
        {"certificados_retencion", registrarCertificadosRetencion},
        {"importacion", registrarImportacion},
        {"ventas", registrarVentas},
        {"cartera", registrarCartera},
        {"notas", registrarNotas},
        {"servicios", registrarServicios},
        {"ordenes_servicio", registrarOrdenesServicio},
        {"cotizaciones", registrarCotizaciones},
        {"contratos", registrarContratos},
        {"compras", registrarCompras},
        {"cuentas_por_pagar", registrarCuentasPorPagar},
        {"compras_devoluciones", registrarDevolucionesCompra},
        {"proveedores", registrarProveedores},
        {"documentos_soporte", registrarDocumentosSoporte},
        {"restaurante", registrarRestaurante},
        // The minimum wage and transport allowance of the years the settings name.
        {"nomina", registrarNomina, [](BaseDatos &db, const Configuracion &c) { nomina::fijarCifrasAnios(db, c.nominaAnios); }},
        {"reportes", registrarReportes},
        {"panel", registrarPanel},
        {"auditoria", registrarAuditoria},
    };
}
