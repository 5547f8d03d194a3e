-- Quotations: price offers with a validity date, their lines as priced when saved, and the sale a
-- converted one became. Money columns are {{DINERO}} (integer cents); quantities are real numbers;
-- flags hold 0/1; date-times are local ISO text on the business's clock. Numbers come from the
-- business's series "cotizacion".
-- estado: borrador | enviada | aceptada | rechazada | convertida | anulada. A quotation is shown as
-- "vencida" while it is borrador or enviada and its fecha_vencimiento (the expiry day's midnight)
-- lies before today; that is worked out when it is read, never stored.
-- total = subtotal + iva + inc - the three withholdings, as a sale of the same lines would charge.
CREATE TABLE cotizaciones (
  id_cotizacion {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_usuario BIGINT REFERENCES usuarios (id_usuario),
  nombre_usuario TEXT NOT NULL DEFAULT '',
  id_cliente BIGINT REFERENCES clientes (id_cliente),
  nombre_cliente TEXT,
  identificacion_cliente TEXT,
  numero BIGINT NOT NULL,
  codigo_comercial TEXT NOT NULL,
  fecha TEXT NOT NULL,
  fecha_vencimiento TEXT NOT NULL,
  dias_validez INTEGER NOT NULL DEFAULT 0,
  estado TEXT NOT NULL DEFAULT 'borrador',
  notas TEXT,
  subtotal {{DINERO}} NOT NULL,
  iva {{DINERO}} NOT NULL,
  inc {{DINERO}} NOT NULL DEFAULT 0,
  concepto_retencion TEXT,
  tarifa_retencion DOUBLE PRECISION,
  valor_retencion {{DINERO}} NOT NULL DEFAULT 0,
  valor_reteiva {{DINERO}} NOT NULL DEFAULT 0,
  valor_reteica {{DINERO}} NOT NULL DEFAULT 0,
  total {{DINERO}} NOT NULL,
  requiere_orden INTEGER NOT NULL DEFAULT 0,
  id_venta BIGINT REFERENCES ventas (id_venta),
  creado_en TEXT NOT NULL,
  actualizado_en TEXT NOT NULL
);
CREATE UNIQUE INDEX cotizaciones_numero ON cotizaciones (id_negocio, numero);
CREATE INDEX cotizaciones_lista ON cotizaciones (id_negocio, fecha, id_cotizacion);
CREATE INDEX cotizaciones_estado ON cotizaciones (id_negocio, estado, fecha_vencimiento);

-- base_gravable + valor_impuesto = subtotal (the line's total with its tax). tributo: IVA | INC.
CREATE TABLE cotizacion_detalles (
  id_detalle {{PK}},
  id_cotizacion BIGINT NOT NULL REFERENCES cotizaciones (id_cotizacion),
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
  costo_unitario {{DINERO}} NOT NULL DEFAULT 0
);
CREATE INDEX cotizacion_detalles_cotizacion ON cotizacion_detalles (id_cotizacion, posicion);
