-- Selling: the services a business sells beside its products, sales with their lines and payment
-- parts, receivables with their instalments.
-- Money columns are {{DINERO}} (integer cents); quantities are real numbers; flags hold 0/1;
-- date-times are local ISO text on the business's clock. Sale and note numbers come from the
-- business's series (core/numeracion.h): "venta", "nota_credito", "nota_debito".

-- Services and menu items sold from the catalogue (no stock). The service catalogue screens add
-- their own columns (categories, costs, recipes) over this.
CREATE TABLE servicios (
  id_servicio {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  codigo_comercial TEXT NOT NULL,
  nombre TEXT NOT NULL,
  -- lower-case, accent-free name: the sort and search key of lists
  nombre_orden TEXT NOT NULL,
  descripcion TEXT NOT NULL DEFAULT '',
  modalidad_cobro TEXT NOT NULL DEFAULT 'fijo',
  precio_venta {{DINERO}} NOT NULL DEFAULT 0,
  unidad_cobro TEXT NOT NULL DEFAULT '',
  iva_rate DOUBLE PRECISION NOT NULL DEFAULT 0.19,
  tribute_id INTEGER NOT NULL DEFAULT 1,
  requiere_agenda INTEGER NOT NULL DEFAULT 0,
  requiere_orden INTEGER NOT NULL DEFAULT 0,
  ejecutable_en_sitio INTEGER NOT NULL DEFAULT 0,
  concepto_retencion_default TEXT,
  activo INTEGER NOT NULL DEFAULT 1,
  creado_en TEXT NOT NULL,
  actualizado_en TEXT NOT NULL
);
CREATE UNIQUE INDEX servicios_codigo ON servicios (id_negocio, codigo_comercial);
CREATE INDEX servicios_nombre ON servicios (id_negocio, activo, nombre_orden, id_servicio);

-- One registered sale. The customer's and seller's names are kept as they were when it was sold.
-- estado: registrada | devuelta_parcial | anulada (set by credit notes).
-- total = subtotal + iva + inc + propina - the three withholdings (what the customer pays);
-- total_bruto is the same before the withholdings. tarifa_retencion and tarifa_reteiva are
-- percentages, tarifa_reteica is per mil. estado_dian is NULL for a sale that is no electronic
-- document.
CREATE TABLE ventas (
  id_venta {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_sede BIGINT REFERENCES sedes (id_sede),
  id_usuario BIGINT NOT NULL REFERENCES usuarios (id_usuario),
  nombre_usuario TEXT NOT NULL DEFAULT '',
  id_cliente BIGINT REFERENCES clientes (id_cliente),
  nombre_cliente TEXT,
  identificacion_cliente TEXT,
  id_caja_sesion BIGINT REFERENCES caja_sesiones (id_caja_sesion),
  numero BIGINT NOT NULL,
  codigo_comercial TEXT NOT NULL,
  fecha TEXT NOT NULL,
  estado TEXT NOT NULL DEFAULT 'registrada',
  tipo_venta TEXT NOT NULL,
  metodo_pago TEXT NOT NULL,
  subtotal {{DINERO}} NOT NULL,
  iva {{DINERO}} NOT NULL,
  inc {{DINERO}} NOT NULL DEFAULT 0,
  propina {{DINERO}} NOT NULL DEFAULT 0,
  total_bruto {{DINERO}} NOT NULL,
  concepto_retencion TEXT,
  tarifa_retencion DOUBLE PRECISION,
  base_retencion {{DINERO}} NOT NULL DEFAULT 0,
  valor_retencion {{DINERO}} NOT NULL DEFAULT 0,
  tarifa_reteiva DOUBLE PRECISION,
  valor_reteiva {{DINERO}} NOT NULL DEFAULT 0,
  tarifa_reteica DOUBLE PRECISION,
  valor_reteica {{DINERO}} NOT NULL DEFAULT 0,
  total {{DINERO}} NOT NULL,
  efectivo_recibido {{DINERO}},
  cambio {{DINERO}},
  dias_credito INTEGER,
  fecha_vencimiento TEXT,
  facturar_electronicamente INTEGER NOT NULL DEFAULT 0,
  estado_dian TEXT,
  tipo_documento_dian TEXT,
  numero_dian TEXT,
  cufe TEXT,
  qr_url TEXT,
  dian_mensaje TEXT,
  creado_en TEXT NOT NULL
);
CREATE UNIQUE INDEX ventas_numero ON ventas (id_negocio, numero);
CREATE UNIQUE INDEX ventas_codigo ON ventas (id_negocio, codigo_comercial);
-- The history's orders and today's figures.
CREATE INDEX ventas_fecha ON ventas (id_negocio, fecha, id_venta);
CREATE INDEX ventas_total ON ventas (id_negocio, total, id_venta);
CREATE INDEX ventas_metodo ON ventas (id_negocio, metodo_pago, id_venta);
CREATE INDEX ventas_id ON ventas (id_negocio, id_venta);
CREATE INDEX ventas_cliente ON ventas (id_cliente);

-- The lines of a sale, in cart order. subtotal is the line's amount with its tax;
-- base_gravable + valor_impuesto = subtotal. tributo: IVA | INC. modificadores: JSON list of
-- {nombre, delta_precio} (dishes).
CREATE TABLE venta_detalles (
  id_detalle {{PK}},
  id_venta BIGINT NOT NULL REFERENCES ventas (id_venta),
  posicion INTEGER NOT NULL,
  tipo_item TEXT NOT NULL,
  id_producto BIGINT REFERENCES productos (id_producto),
  id_servicio BIGINT REFERENCES servicios (id_servicio),
  nombre TEXT NOT NULL,
  unidad_medida TEXT NOT NULL DEFAULT '',
  cantidad DOUBLE PRECISION NOT NULL,
  es_menudeo INTEGER NOT NULL DEFAULT 0,
  precio_unitario {{DINERO}} NOT NULL,
  subtotal {{DINERO}} NOT NULL,
  iva_rate DOUBLE PRECISION NOT NULL,
  tributo TEXT NOT NULL DEFAULT 'IVA',
  base_gravable {{DINERO}} NOT NULL,
  valor_impuesto {{DINERO}} NOT NULL,
  costo {{DINERO}} NOT NULL DEFAULT 0,
  modificadores TEXT NOT NULL DEFAULT '[]'
);
CREATE INDEX venta_detalles_venta ON venta_detalles (id_venta, posicion);

-- Payment parts of a split payment or of a credit sale's initial payment.
CREATE TABLE venta_pagos (
  id_pago {{PK}},
  id_venta BIGINT NOT NULL REFERENCES ventas (id_venta),
  posicion INTEGER NOT NULL,
  metodo TEXT NOT NULL,
  monto {{DINERO}} NOT NULL,
  referencia TEXT NOT NULL DEFAULT ''
);
CREATE INDEX venta_pagos_venta ON venta_pagos (id_venta, posicion);

-- The receivable of a credit sale. monto is what was owed (the sale's total, plus debit notes
-- left on it); saldo_pendiente what is still owed. estado: pendiente | pagada | anulada.
CREATE TABLE cuentas_por_cobrar (
  id_cxc {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_cliente BIGINT NOT NULL REFERENCES clientes (id_cliente),
  id_venta BIGINT NOT NULL REFERENCES ventas (id_venta),
  monto {{DINERO}} NOT NULL,
  saldo_pendiente {{DINERO}} NOT NULL,
  fecha TEXT NOT NULL,
  fecha_vencimiento TEXT,
  estado TEXT NOT NULL DEFAULT 'pendiente',
  actualizado_en TEXT NOT NULL
);
CREATE UNIQUE INDEX cxc_venta ON cuentas_por_cobrar (id_venta);
CREATE INDEX cxc_abiertas ON cuentas_por_cobrar (id_negocio, estado, fecha_vencimiento, id_cxc);

-- Payments received on a receivable: the initial payment of the sale (origen 'inicial') and the
-- instalments (origen 'abono').
CREATE TABLE abonos_cxc (
  id_abono {{PK}},
  id_cxc BIGINT NOT NULL REFERENCES cuentas_por_cobrar (id_cxc),
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_usuario BIGINT REFERENCES usuarios (id_usuario),
  monto {{DINERO}} NOT NULL,
  metodo_pago TEXT NOT NULL,
  origen TEXT NOT NULL DEFAULT 'abono',
  id_caja_sesion BIGINT REFERENCES caja_sesiones (id_caja_sesion),
  fecha TEXT NOT NULL
);
CREATE INDEX abonos_cxc_cuenta ON abonos_cxc (id_cxc, fecha, id_abono);
