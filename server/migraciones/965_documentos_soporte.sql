-- Support documents: what the business pays to people not obliged to invoice electronically
-- (rent, fees, services), issued by the business before DIAN, with their lines and the adjustment
-- notes that annul transmitted ones. Money columns are integer cents; flags hold 0/1; date-times
-- are local ISO text on the business's clock. Numbers come from the business's series
-- "documento_soporte" (core/numeracion.h).
-- total is the document's amount (the sum of its lines); retencion the withholding at source;
-- total_pagado and saldo_pendiente split total - retencion between what was paid and what is owed.
-- estado: 'vigente' | 'anulado'. estado_dian: 'pendiente' | 'emitida' | 'rechazada'.
CREATE TABLE documentos_soporte (
  id_documento_soporte {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_proveedor BIGINT NOT NULL REFERENCES proveedores (id_proveedor),
  nombre_proveedor TEXT NOT NULL,
  nit_proveedor TEXT NOT NULL,
  id_usuario BIGINT REFERENCES usuarios (id_usuario),
  nombre_usuario TEXT NOT NULL DEFAULT '',
  numero BIGINT NOT NULL,
  codigo_comercial TEXT NOT NULL,
  fecha TEXT NOT NULL,
  observacion TEXT NOT NULL DEFAULT '',
  tipo_gasto TEXT NOT NULL,
  metodo_pago TEXT NOT NULL,
  dias_credito INTEGER NOT NULL DEFAULT 0,
  fecha_vencimiento TEXT,
  pagado_con_caja INTEGER NOT NULL DEFAULT 0,
  id_caja_sesion BIGINT REFERENCES caja_sesiones (id_caja_sesion),
  retencion_concepto TEXT,
  proveedor_declarante INTEGER NOT NULL DEFAULT 1,
  total {{DINERO}} NOT NULL,
  retencion {{DINERO}} NOT NULL DEFAULT 0,
  total_pagado {{DINERO}} NOT NULL DEFAULT 0,
  saldo_pendiente {{DINERO}} NOT NULL DEFAULT 0,
  estado TEXT NOT NULL DEFAULT 'vigente',
  motivo_anulacion TEXT,
  anulado_en TEXT,
  estado_dian TEXT NOT NULL DEFAULT 'pendiente',
  numero_dian TEXT,
  cuds TEXT,
  dian_mensaje TEXT NOT NULL DEFAULT '',
  creado_en TEXT NOT NULL
);
CREATE UNIQUE INDEX documentos_soporte_numero ON documentos_soporte (id_negocio, numero);
CREATE INDEX documentos_soporte_fecha ON documentos_soporte (id_negocio, fecha, id_documento_soporte);
CREATE INDEX documentos_soporte_proveedor ON documentos_soporte (id_proveedor);

CREATE TABLE documento_soporte_lineas (
  id_linea {{PK}},
  id_documento_soporte BIGINT NOT NULL REFERENCES documentos_soporte (id_documento_soporte),
  posicion INTEGER NOT NULL,
  descripcion TEXT NOT NULL,
  cantidad DOUBLE PRECISION NOT NULL,
  valor_unitario {{DINERO}} NOT NULL,
  subtotal {{DINERO}} NOT NULL
);
CREATE INDEX documento_soporte_lineas_documento ON documento_soporte_lineas (id_documento_soporte, posicion);

-- The adjustment note that annuls a transmitted support document before DIAN.
CREATE TABLE notas_ajuste_soporte (
  id_nota_ajuste {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_documento_soporte BIGINT NOT NULL REFERENCES documentos_soporte (id_documento_soporte),
  motivo TEXT NOT NULL,
  estado_dian TEXT NOT NULL DEFAULT 'pendiente',
  numero_dian TEXT,
  cuds TEXT,
  dian_mensaje TEXT NOT NULL DEFAULT '',
  creado_en TEXT NOT NULL
);
CREATE UNIQUE INDEX notas_ajuste_soporte_documento ON notas_ajuste_soporte (id_documento_soporte);
