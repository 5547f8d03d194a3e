-- Purchasing: purchases from suppliers with their lines, the payables they (and other documents
-- bought on credit) leave, the payments of those payables, and purchase returns with their lines.
-- Amounts are money columns; flags hold 0/1.
CREATE TABLE compras (
  id_compra {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_sede BIGINT REFERENCES sedes (id_sede),
  id_proveedor BIGINT NOT NULL REFERENCES proveedores (id_proveedor),
  nombre_proveedor TEXT NOT NULL,
  nit_proveedor TEXT NOT NULL DEFAULT '',
  id_usuario BIGINT,
  nombre_usuario TEXT NOT NULL DEFAULT '',
  numero BIGINT NOT NULL,
  codigo_comercial TEXT NOT NULL,
  numero_factura TEXT NOT NULL,
  fecha TEXT NOT NULL,
  -- net subtotal before IVA and before the discount
  total_compra {{DINERO}} NOT NULL DEFAULT 0,
  descuento {{DINERO}} NOT NULL DEFAULT 0,
  flete {{DINERO}} NOT NULL DEFAULT 0,
  impuesto_iva {{DINERO}} NOT NULL DEFAULT 0,
  retencion_fuente {{DINERO}} NOT NULL DEFAULT 0,
  total_final {{DINERO}} NOT NULL DEFAULT 0,
  -- "contado" or "credito"; estado_pago "pagado" or "pendiente"
  metodo_pago TEXT NOT NULL,
  estado_pago TEXT NOT NULL,
  -- "activa", "devuelta_parcial" or "anulada" (returned in full)
  estado TEXT NOT NULL DEFAULT 'activa',
  pagada_con_caja INTEGER NOT NULL DEFAULT 0,
  id_caja_sesion BIGINT,
  fecha_vencimiento TEXT,
  -- the automatic support document of a purchase from a supplier not obliged to invoice
  tipo_documento_dian TEXT,
  estado_dian TEXT,
  numero_dian TEXT,
  cude TEXT,
  dian_mensaje TEXT,
  creado_en TEXT NOT NULL
);
CREATE UNIQUE INDEX compras_numero ON compras (id_negocio, numero);
CREATE INDEX compras_fecha ON compras (id_negocio, fecha, id_compra);
CREATE INDEX compras_proveedor ON compras (id_proveedor);

CREATE TABLE compra_detalles (
  id_detalle {{PK}},
  id_compra BIGINT NOT NULL REFERENCES compras (id_compra),
  posicion INTEGER NOT NULL,
  id_producto BIGINT NOT NULL REFERENCES productos (id_producto),
  nombre_producto TEXT NOT NULL,
  cantidad_paquetes DOUBLE PRECISION NOT NULL,
  -- unit cost before IVA (the cost as typed when the line carries no deductible IVA)
  costo_unitario_paquete {{DINERO}} NOT NULL,
  -- unit cost as entered, IVA included when the line carries it
  costo_con_iva {{DINERO}} NOT NULL,
  -- the line before IVA, and its IVA
  subtotal {{DINERO}} NOT NULL,
  iva {{DINERO}} NOT NULL DEFAULT 0,
  aplica_iva INTEGER NOT NULL DEFAULT 1,
  iva_rate DOUBLE PRECISION NOT NULL DEFAULT 0,
  precio_venta_sugerido {{DINERO}},
  margen_real DOUBLE PRECISION
);
CREATE INDEX compra_detalles_compra ON compra_detalles (id_compra, posicion);

-- What the business owes its suppliers: a purchase on credit ("compra"), or another document
-- bought on credit (origen names it, id_origen is its id).
CREATE TABLE cuentas_por_pagar (
  id_cxp {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_proveedor BIGINT REFERENCES proveedores (id_proveedor),
  nombre_proveedor TEXT NOT NULL DEFAULT '',
  origen TEXT NOT NULL DEFAULT 'compra',
  id_origen BIGINT NOT NULL,
  numero_factura TEXT NOT NULL DEFAULT '',
  monto {{DINERO}} NOT NULL,
  saldo_pendiente {{DINERO}} NOT NULL,
  fecha TEXT NOT NULL,
  fecha_vencimiento TEXT,
  -- "pendiente", "pagada" or "anulada"
  estado TEXT NOT NULL DEFAULT 'pendiente',
  actualizado_en TEXT NOT NULL
);
CREATE UNIQUE INDEX cuentas_por_pagar_origen ON cuentas_por_pagar (origen, id_origen);
CREATE INDEX cuentas_por_pagar_abiertas ON cuentas_por_pagar (id_negocio, estado, fecha_vencimiento);

CREATE TABLE abonos_cxp (
  id_abono_cxp {{PK}},
  id_cxp BIGINT NOT NULL REFERENCES cuentas_por_pagar (id_cxp),
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_usuario BIGINT,
  monto {{DINERO}} NOT NULL,
  metodo_pago TEXT NOT NULL,
  id_caja_sesion BIGINT,
  fecha TEXT NOT NULL
);
CREATE INDEX abonos_cxp_cuenta ON abonos_cxp (id_cxp, fecha);

CREATE TABLE devoluciones_compra (
  id_devolucion {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_compra BIGINT NOT NULL REFERENCES compras (id_compra),
  numero BIGINT NOT NULL,
  codigo_comercial TEXT NOT NULL,
  fecha TEXT NOT NULL,
  -- "total" or "parcial"
  tipo TEXT NOT NULL,
  motivo_codigo TEXT NOT NULL,
  motivo_nombre TEXT NOT NULL,
  motivo_descripcion TEXT,
  reducir_inventario INTEGER NOT NULL DEFAULT 1,
  -- cash purchases: "efectivo" or "no_efectivo" (informative); NULL for credit purchases
  metodo_reembolso TEXT,
  subtotal {{DINERO}} NOT NULL,
  descuento {{DINERO}} NOT NULL DEFAULT 0,
  flete {{DINERO}} NOT NULL DEFAULT 0,
  iva {{DINERO}} NOT NULL DEFAULT 0,
  retencion_fuente {{DINERO}} NOT NULL DEFAULT 0,
  total {{DINERO}} NOT NULL,
  id_usuario BIGINT,
  -- the adjustment note of the purchase's support document, when it has one
  nota_codigo TEXT,
  nota_estado_dian TEXT,
  nota_dian_mensaje TEXT
);
CREATE UNIQUE INDEX devoluciones_compra_numero ON devoluciones_compra (id_negocio, numero);
CREATE INDEX devoluciones_compra_fecha ON devoluciones_compra (id_negocio, fecha, id_devolucion);
CREATE INDEX devoluciones_compra_compra ON devoluciones_compra (id_compra);

CREATE TABLE devolucion_compra_detalles (
  id_devolucion BIGINT NOT NULL REFERENCES devoluciones_compra (id_devolucion),
  posicion INTEGER NOT NULL,
  id_producto BIGINT NOT NULL REFERENCES productos (id_producto),
  nombre TEXT NOT NULL,
  cantidad DOUBLE PRECISION NOT NULL,
  subtotal {{DINERO}} NOT NULL,
  PRIMARY KEY (id_devolucion, posicion)
);
