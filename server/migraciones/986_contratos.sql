-- Contracts: recurring billing of agreed lines to one customer, and the billing periods the server
-- generates for them. Money columns are {{DINERO}} (integer cents); flags hold 0/1; dates are
-- 'YYYY-MM-DD' and date-times local ISO text on the business's clock. Numbers come from the
-- business's series "contrato".
-- estado: borrador | activo | suspendido | terminado. periodicidad: mensual | bimestral |
-- trimestral | semestral | anual. A period is generated on its cut-off date (dia_corte of the
-- month it starts in, or of the next month when that day falls before its start); while the
-- contract is active, proxima_generacion is the cut-off date of the next period to generate.
-- subtotal, iva (IVA and consumption tax) and total are one period's agreed amounts.
CREATE TABLE contratos (
  id_contrato {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_usuario BIGINT REFERENCES usuarios (id_usuario),
  nombre_usuario TEXT NOT NULL DEFAULT '',
  numero BIGINT NOT NULL,
  codigo_comercial TEXT NOT NULL,
  estado TEXT NOT NULL DEFAULT 'borrador',
  id_cliente BIGINT NOT NULL REFERENCES clientes (id_cliente),
  nombre_cliente TEXT NOT NULL,
  identificacion_cliente TEXT NOT NULL DEFAULT '',
  id_sede BIGINT REFERENCES sedes (id_sede),
  periodicidad TEXT NOT NULL,
  dia_corte INTEGER NOT NULL,
  fecha_inicio TEXT NOT NULL,
  fecha_fin TEXT,
  proxima_generacion TEXT,
  -- periods generated so far: the next one starts periodicity x this many months after fecha_inicio
  periodos_generados INTEGER NOT NULL DEFAULT 0,
  tipo_venta TEXT NOT NULL,
  metodo_pago TEXT NOT NULL,
  dias_credito INTEGER,
  facturar_electronicamente INTEGER NOT NULL DEFAULT 0,
  notas TEXT,
  subtotal {{DINERO}} NOT NULL,
  iva {{DINERO}} NOT NULL,
  total {{DINERO}} NOT NULL,
  creado_en TEXT NOT NULL,
  actualizado_en TEXT NOT NULL
);
CREATE UNIQUE INDEX contratos_numero ON contratos (id_negocio, numero);
CREATE INDEX contratos_estado ON contratos (id_negocio, estado, proxima_generacion);

-- base_gravable + valor_impuesto = subtotal (the line's total with its tax). tributo: IVA | INC.
CREATE TABLE contrato_detalles (
  id_detalle {{PK}},
  id_contrato BIGINT NOT NULL REFERENCES contratos (id_contrato),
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
CREATE INDEX contrato_detalles_contrato ON contrato_detalles (id_contrato, posicion);

-- estado: pendiente | aprobada | descartada. total_estimado: the contract's total when generated.
CREATE TABLE contrato_generaciones (
  id_generacion {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_contrato BIGINT NOT NULL REFERENCES contratos (id_contrato),
  periodo_inicio TEXT NOT NULL,
  periodo_fin TEXT NOT NULL,
  fecha_generada TEXT NOT NULL,
  estado TEXT NOT NULL DEFAULT 'pendiente',
  total_estimado {{DINERO}} NOT NULL,
  id_venta BIGINT REFERENCES ventas (id_venta),
  id_usuario_resolvio BIGINT REFERENCES usuarios (id_usuario),
  nombre_usuario_resolvio TEXT,
  motivo_descarte TEXT,
  resuelta_en TEXT
);
CREATE UNIQUE INDEX contrato_generaciones_periodo ON contrato_generaciones (id_contrato, periodo_inicio);
CREATE INDEX contrato_generaciones_lista ON contrato_generaciones (id_negocio, estado, fecha_generada);
