#pragma once
// The keys of the product record, written once for both programs: the body the product editor
// sends, the server's reading of it and the record it answers with (lists, barcode search, the
// saved record), which the client's FichaProducto reads; the entries of the selling catalogue
// (products and services, ItemCatalogo) and of a product's stock history (MovimientoKardex).
//
//   const Dinero precio = lectura::dinero(fila.value(clave_producto::kPrecioVenta));
//
// QLatin1StringView: QJsonObject looks it up, inserts and removes it without making a QString.
#include <QString>

namespace clave_producto {
inline constexpr QLatin1StringView kIdProducto{"id_producto"};
inline constexpr QLatin1StringView kIdNegocio{"id_negocio"};
inline constexpr QLatin1StringView kCodigoComercial{"codigo_comercial"};
inline constexpr QLatin1StringView kReferencia{"referencia"};
inline constexpr QLatin1StringView kCodigoBarras{"codigo_barras"};
inline constexpr QLatin1StringView kNombre{"nombre"};
inline constexpr QLatin1StringView kUnidadMedida{"unidad_medida"};
inline constexpr QLatin1StringView kUnidadMedidaBase{"unidad_medida_base"};
inline constexpr QLatin1StringView kPrecioVenta{"precio_venta"};               // pesos
inline constexpr QLatin1StringView kPermiteMenudeo{"permite_menudeo"};
inline constexpr QLatin1StringView kUnidadesPorEmpaque{"unidades_por_empaque"};
inline constexpr QLatin1StringView kIvaRate{"iva_rate"};                       // 0.19
inline constexpr QLatin1StringView kTributeId{"tribute_id"};                   // 1 IVA, 4 INC
inline constexpr QLatin1StringView kIvaCompraRate{"iva_compra_rate"};          // null: the sale's
inline constexpr QLatin1StringView kActivo{"activo"};
// Costs, pesos: the average unit cost and the last purchase's, net and with its IVA.
inline constexpr QLatin1StringView kCostoUnitario{"costo_unitario"};
inline constexpr QLatin1StringView kUltimoCostoNeto{"ultimo_costo_neto"};
inline constexpr QLatin1StringView kUltimoCostoIva{"ultimo_costo_iva"};
inline constexpr QLatin1StringView kCostoNetoBase{"costo_neto_base"};
// Answered only: the stock and the figures the server derives.
inline constexpr QLatin1StringView kStockActual{"stock_actual"};
inline constexpr QLatin1StringView kStockEmpaquetado{"stock_empaquetado"};
inline constexpr QLatin1StringView kStockMenudeo{"stock_menudeo"};
inline constexpr QLatin1StringView kMargen{"margen"};
inline constexpr QLatin1StringView kValorTotal{"valor_total"};
// A save's answer carries the saved record under this key.
inline constexpr QLatin1StringView kRegistro{"producto"};
}

// An entry of the selling catalogue: a product (the keys above) or a service, told apart by
// kTipoItem; these are the service's own.
namespace clave_item {
inline constexpr QLatin1StringView kTipoItem{"tipo_item"};                     // "producto" or "servicio"
inline constexpr QLatin1StringView kIdServicio{"id_servicio"};
inline constexpr QLatin1StringView kRequiereOrden{"requiere_orden"};
inline constexpr QLatin1StringView kRequiereAgenda{"requiere_agenda"};
inline constexpr QLatin1StringView kEjecutableEnSitio{"ejecutable_en_sitio"};
inline constexpr QLatin1StringView kConceptoRetencionDefault{"concepto_retencion_default"};
}

// One entry of a product's stock history.
namespace clave_movimiento {
inline constexpr QLatin1StringView kTipo{"tipo"};
inline constexpr QLatin1StringView kReferencia{"referencia"};
inline constexpr QLatin1StringView kFecha{"fecha"};
inline constexpr QLatin1StringView kCantidad{"cantidad"};      // without its sign
inline constexpr QLatin1StringView kCosto{"costo"};
inline constexpr QLatin1StringView kEsPositivo{"es_positivo"}; // the sign: an entry
inline constexpr QLatin1StringView kNeutro{"neutro"};
}
