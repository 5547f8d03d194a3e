#pragma once
// The keys of a sale, written once for both programs: the preview and registration request the
// point of sale sends (with its lines and payment parts), the server's reading of it, and the
// answers (the preview's figures, the stored sale with its lines), which the client's
// VistaPreviaCobro, ResultadoCobro, DocumentoVenta and DetalleVenta read.
//
//   cuerpo.insert(clave_venta::kTipoVenta, QStringLiteral("Contado"));
//   linea.insert(clave_linea::kTotalLinea, total.aJson());
//
// QLatin1StringView: QJsonObject looks it up, inserts and removes it without making a QString.
#include <QString>

namespace clave_venta {
// The request (a preview takes the first four and kProductos).
inline constexpr QLatin1StringView kIdNegocio{"id_negocio"};
inline constexpr QLatin1StringView kIdCliente{"id_cliente"};                     // null: the final consumer
inline constexpr QLatin1StringView kConceptoRetencion{"concepto_retencion"};     // null: none
inline constexpr QLatin1StringView kPropina{"propina"};
inline constexpr QLatin1StringView kProductos{"productos"};                      // the lines (clave_linea)
inline constexpr QLatin1StringView kIdUsuario{"id_usuario"};                     // sent; the caller's own counts
inline constexpr QLatin1StringView kTipoVenta{"tipo_venta"};                     // "Contado" or "Crédito"
inline constexpr QLatin1StringView kMetodoPago{"metodo_pago"};
inline constexpr QLatin1StringView kPagos{"pagos"};                              // the parts (clave_pago)
inline constexpr QLatin1StringView kDiasCredito{"dias_credito"};
inline constexpr QLatin1StringView kEfectivoRecibido{"efectivo_recibido"};
inline constexpr QLatin1StringView kCambio{"cambio"};
inline constexpr QLatin1StringView kFacturarElectronicamente{"facturar_electronicamente"};

// The figures of a preview, also those of the stored sale.
inline constexpr QLatin1StringView kSubtotal{"subtotal"};
inline constexpr QLatin1StringView kIva{"iva"};
inline constexpr QLatin1StringView kTotal{"total"};
inline constexpr QLatin1StringView kTarifaRetencion{"tarifa_retencion"};         // percent
inline constexpr QLatin1StringView kValorRetencion{"valor_retencion"};
inline constexpr QLatin1StringView kValorReteiva{"valor_reteiva"};
inline constexpr QLatin1StringView kValorReteica{"valor_reteica"};
inline constexpr QLatin1StringView kRetenciones{"retenciones"};
inline constexpr QLatin1StringView kImpuestos{"impuestos"};                      // taxes other than IVA (clave_impuesto)
inline constexpr QLatin1StringView kTotalFinal{"total_final"};                   // what is charged
inline constexpr QLatin1StringView kDetalles{"detalles"};                        // the lines as priced (clave_linea)

// The stored sale.
inline constexpr QLatin1StringView kIdVenta{"id_venta"};
inline constexpr QLatin1StringView kCodigoComercial{"codigo_comercial"};
inline constexpr QLatin1StringView kFecha{"fecha"};
inline constexpr QLatin1StringView kEstado{"estado"};
inline constexpr QLatin1StringView kNombreCliente{"nombre_cliente"};
inline constexpr QLatin1StringView kIdentificacionCliente{"identificacion_cliente"};
inline constexpr QLatin1StringView kNombreUsuario{"nombre_usuario"};
inline constexpr QLatin1StringView kSaldoPorCobrar{"saldo_por_cobrar"};
inline constexpr QLatin1StringView kFechaVencimiento{"fecha_vencimiento"};
inline constexpr QLatin1StringView kEstadoDian{"estado_dian"};
inline constexpr QLatin1StringView kTipoDocumentoDian{"tipo_documento_dian"};
inline constexpr QLatin1StringView kNumeroDian{"numero_dian"};
inline constexpr QLatin1StringView kCufe{"cufe"};
inline constexpr QLatin1StringView kQrUrl{"qr_url"};

// The registration's answer: the stored sale under kVenta, the charge's figures under
// kConsolidado; a refusal says why with these flags.
inline constexpr QLatin1StringView kVenta{"venta"};
inline constexpr QLatin1StringView kConsolidado{"consolidado"};
inline constexpr QLatin1StringView kRequiereCaja{"requiere_caja"};              // no open register shift
inline constexpr QLatin1StringView kClienteIncompleto{"cliente_incompleto"};    // the customer lacks invoicing data...
inline constexpr QLatin1StringView kCamposFaltantes{"campos_faltantes"};        // ...these keys of clave_cliente
}

// One line of a sale: as the request sends it, and as the preview and the stored sale give it back.
namespace clave_linea {
inline constexpr QLatin1StringView kTipoItem{"tipo_item"};                       // "producto" (when missing) or "servicio"
inline constexpr QLatin1StringView kIdProducto{"id_producto"};
inline constexpr QLatin1StringView kIdServicio{"id_servicio"};
inline constexpr QLatin1StringView kCantidad{"cantidad"};
inline constexpr QLatin1StringView kPrecioUnitario{"precio_unitario"};
inline constexpr QLatin1StringView kTotalLinea{"total_linea"};                   // the request's line amount, IVA included
inline constexpr QLatin1StringView kIvaRate{"iva_rate"};                         // sent; the catalogue's rate counts
inline constexpr QLatin1StringView kEsMenudeo{"es_menudeo"};
inline constexpr QLatin1StringView kModificadores{"modificadores"};              // clave_modificador
// Answered only.
inline constexpr QLatin1StringView kNombre{"nombre"};
inline constexpr QLatin1StringView kSubtotal{"subtotal"};                        // the line amount as stored
inline constexpr QLatin1StringView kBaseGravable{"base_gravable"};
inline constexpr QLatin1StringView kValorImpuesto{"valor_impuesto"};
inline constexpr QLatin1StringView kTributo{"tributo"};                          // "IVA" or "INC"
}

// A menu option chosen on a line.
namespace clave_modificador {
inline constexpr QLatin1StringView kNombre{"nombre"};
inline constexpr QLatin1StringView kDeltaPrecio{"delta_precio"};
inline constexpr QLatin1StringView kIdModificador{"id_modificador"};
}

// One payment part.
namespace clave_pago {
inline constexpr QLatin1StringView kMetodo{"metodo"};
inline constexpr QLatin1StringView kMonto{"monto"};
inline constexpr QLatin1StringView kReferencia{"referencia"};
}

// A tax other than IVA on a sale.
namespace clave_impuesto {
inline constexpr QLatin1StringView kTributo{"tributo"};
inline constexpr QLatin1StringView kValor{"valor"};
inline constexpr QLatin1StringView kBase{"base"};
}
