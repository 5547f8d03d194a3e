#pragma once
// Every module of the server, as the program's start hands them to the core (core/modulos.h).
#include "core/modulos.h"

class Enrutador;

// The routes of each resource family.
void registrarAuth(Enrutador &r);
void registrarSedes(Enrutador &r);
void registrarNegocio(Enrutador &r);
void registrarDocumentos(Enrutador &r);
void registrarProductos(Enrutador &r);
void registrarCatalogo(Enrutador &r);
void registrarRetenciones(Enrutador &r);
void registrarStockSedes(Enrutador &r);
void registrarUsuarios(Enrutador &r);
void registrarRoles(Enrutador &r);
void registrarNegocioFicha(Enrutador &r);
void registrarSuperadmin(Enrutador &r);
void registrarCaja(Enrutador &r);
void registrarClientes(Enrutador &r);
void registrarTarifasIca(Enrutador &r);
void registrarContabilidad(Enrutador &r);
void registrarEmpleados(Enrutador &r);
void registrarAjustes(Enrutador &r);
void registrarFacturacionElectronica(Enrutador &r);
void registrarCertificadosRetencion(Enrutador &r);
void registrarImportacion(Enrutador &r);
void registrarVentas(Enrutador &r);
void registrarCartera(Enrutador &r);
void registrarNotas(Enrutador &r);
void registrarServicios(Enrutador &r);
void registrarOrdenesServicio(Enrutador &r);
void registrarCotizaciones(Enrutador &r);
void registrarContratos(Enrutador &r);
// Purchasing: purchases, payables, purchase returns.
void registrarCompras(Enrutador &r);
void registrarCuentasPorPagar(Enrutador &r);
void registrarDevolucionesCompra(Enrutador &r);
// Suppliers and support documents.
void registrarProveedores(Enrutador &r);
void registrarDocumentosSoporte(Enrutador &r);
void registrarRestaurante(Enrutador &r);
void registrarNomina(Enrutador &r);
void registrarReportes(Enrutador &r);
void registrarPanel(Enrutador &r);
void registrarAuditoria(Enrutador &r);

// All of them, in the order the server takes them: routes are declared in this order (the first
// declared wins a tie between patterns) and the start-up work runs in it.
Modulos modulosDelServidor();
