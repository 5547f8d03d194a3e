-- Service orders: a customer's job (lines of services and products, schedule, technician, address,
-- free texts) that moves borrador -> programada -> en_proceso -> ejecutada and is then invoiced
-- into a sale (facturada), or is voided (anulada) before that. Order numbers come from the series
-- "orden_servicio" (core/numeracion.h). The amounts are the order priced as a sale to its customer
-- (modulos/ventas.h) when it was last saved; the invoice prices it again. fecha is when it was
-- registered; fecha_programada, fecha_inicio and fecha_fin are local date-times (or NULL).
CREATE TABLE ordenes_servicio (
  id_orden {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  numero BIGINT NOT NULL,
  codigo_comercial TEXT NOT NULL,
  estado TEXT NOT NULL DEFAULT 'borrador',
  id_usuario BIGINT REFERENCES usuarios (id_usuario),
  id_cliente BIGINT NOT NULL REFERENCES clientes (id_cliente),
  nombre_cliente TEXT NOT NULL,
  identificacion_cliente TEXT NOT NULL DEFAULT '',
  id_empleado_responsable BIGINT REFERENCES empleados (id_empleado),
  nombre_empleado_responsable TEXT,
  fecha TEXT NOT NULL,
  fecha_programada TEXT,
  fecha_inicio TEXT,
  fecha_fin TEXT,
  direccion_servicio TEXT,
  diagnostico TEXT,
  notas TEXT,
  observaciones_cierre TEXT,
  concepto_retencion TEXT,
  tarifa_retencion DOUBLE PRECISION,
  subtotal {{DINERO}} NOT NULL DEFAULT 0,
  iva {{DINERO}} NOT NULL DEFAULT 0,
  inc {{DINERO}} NOT NULL DEFAULT 0,
  valor_retencion {{DINERO}} NOT NULL DEFAULT 0,
  valor_reteiva {{DINERO}} NOT NULL DEFAULT 0,
  valor_reteica {{DINERO}} NOT NULL DEFAULT 0,
  total {{DINERO}} NOT NULL DEFAULT 0,
  id_venta BIGINT REFERENCES ventas (id_venta),
  creado_en TEXT NOT NULL,
  actualizado_en TEXT NOT NULL
);
CREATE UNIQUE INDEX ordenes_servicio_numero ON ordenes_servicio (id_negocio, numero);
-- The list's orders and the agenda's window.
CREATE INDEX ordenes_servicio_fecha ON ordenes_servicio (id_negocio, fecha, id_orden);
CREATE INDEX ordenes_servicio_programada ON ordenes_servicio (id_negocio, fecha_programada, id_orden);
CREATE INDEX ordenes_servicio_estado ON ordenes_servicio (id_negocio, estado, id_orden);
CREATE INDEX ordenes_servicio_total ON ordenes_servicio (id_negocio, total, id_orden);
CREATE INDEX ordenes_servicio_venta ON ordenes_servicio (id_venta);

-- The lines of an order, in the order they were entered. precio_unitario and subtotal include the
-- line's tax; costo_unitario is the item's cost when the line was saved.
CREATE TABLE orden_servicio_detalles (
  id_detalle {{PK}},
  id_orden BIGINT NOT NULL REFERENCES ordenes_servicio (id_orden),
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
  costo_unitario {{DINERO}} NOT NULL DEFAULT 0
);
CREATE INDEX orden_servicio_detalles_orden ON orden_servicio_detalles (id_orden, posicion);
