#pragma once
// The keys of the customer and supplier records, written once for both programs: the body the
// customer and supplier dialogs send, the server's reading of it and the record it answers with
// (lists, the saved record), which the client's FichaCliente and FichaProveedor read.
//
//   const QString nombre = fila.value(clave_cliente::kNombre).toString();
//   cuerpo.insert(clave_proveedor::kNit, nit);
//
// QLatin1StringView: QJsonObject looks it up, inserts and removes it without making a QString.
#include <QString>

namespace clave_cliente {
inline constexpr QLatin1StringView kIdCliente{"id_cliente"};
inline constexpr QLatin1StringView kIdNegocio{"id_negocio"};
inline constexpr QLatin1StringView kCodigoComercial{"codigo_comercial"};   // given by the server
inline constexpr QLatin1StringView kIdentificacion{"identificacion"};
inline constexpr QLatin1StringView kNombre{"nombre"};
inline constexpr QLatin1StringView kTipoPersona{"tipo_persona"};           // "juridica" or "natural"
inline constexpr QLatin1StringView kEmail{"email"};
inline constexpr QLatin1StringView kTelefono{"telefono"};
inline constexpr QLatin1StringView kDepartamento{"departamento"};
inline constexpr QLatin1StringView kCiudad{"ciudad"};
inline constexpr QLatin1StringView kDireccion{"direccion"};
inline constexpr QLatin1StringView kCupoCredito{"cupo_credito"};           // pesos
inline constexpr QLatin1StringView kSaldoPendiente{"saldo_pendiente"};     // pesos; answered only
inline constexpr QLatin1StringView kRetieneIva{"retiene_iva"};
inline constexpr QLatin1StringView kRetieneIca{"retiene_ica"};
inline constexpr QLatin1StringView kActivo{"activo"};
// A save's answer carries the saved record under this key; a list's rows come under kLista.
inline constexpr QLatin1StringView kRegistro{"cliente"};
inline constexpr QLatin1StringView kLista{"clientes"};
}

namespace clave_proveedor {
inline constexpr QLatin1StringView kIdProveedor{"id_proveedor"};
inline constexpr QLatin1StringView kIdNegocio{"id_negocio"};
inline constexpr QLatin1StringView kCodigoComercial{"codigo_comercial"};   // given by the server
inline constexpr QLatin1StringView kNit{"nit"};
inline constexpr QLatin1StringView kNombreEmpresa{"nombre_empresa"};
inline constexpr QLatin1StringView kTipoPersona{"tipo_persona"};           // "juridica" or "natural"
inline constexpr QLatin1StringView kDepartamento{"departamento_empresa"};
inline constexpr QLatin1StringView kCiudad{"ciudad_empresa"};
inline constexpr QLatin1StringView kDireccion{"direccion_empresa"};
inline constexpr QLatin1StringView kObligadoFacturar{"obligado_facturar"};
inline constexpr QLatin1StringView kVendedorNombre{"vendedor_nombre"};
inline constexpr QLatin1StringView kVendedorTelefono{"vendedor_telefono"};
inline constexpr QLatin1StringView kVendedorEmail{"vendedor_email"};
inline constexpr QLatin1StringView kActivo{"activo"};
inline constexpr QLatin1StringView kRegistro{"proveedor"};
inline constexpr QLatin1StringView kLista{"proveedores"};
}
