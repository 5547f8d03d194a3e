-- Monthly payroll: the legal figures of each year, the periods a business liquidates and one
-- payslip per employee and period.
-- Money columns are {{DINERO}} (integer cents). The concept maps of a payslip (devengados,
-- deducciones, aportes_empleador, provisiones, detalle_horas) and the novelties it was computed
-- from are JSON texts with amounts in pesos, as the wire carries them.

-- The figures a year's payroll needs: the legal monthly minimum wage and the transport allowance.
-- A year without a row cannot be liquidated.
CREATE TABLE nomina_parametros (
  anio INTEGER PRIMARY KEY,
  valor_smmlv {{DINERO}} NOT NULL,
  valor_auxilio_transporte {{DINERO}} NOT NULL
);
INSERT INTO nomina_parametros (anio, valor_smmlv, valor_auxilio_transporte) VALUES (2023, 116000000, 14060600);
INSERT INTO nomina_parametros (anio, valor_smmlv, valor_auxilio_transporte) VALUES (2024, 130000000, 16200000);
INSERT INTO nomina_parametros (anio, valor_smmlv, valor_auxilio_transporte) VALUES (2025, 142350000, 20000000);
INSERT INTO nomina_parametros (anio, valor_smmlv, valor_auxilio_transporte) VALUES (2026, 175090500, 24909500);

-- One month of a business. estado: borrador (liquidated again at will, closed or deleted) or
-- liquidada (closed: fixed, and its payslips go to DIAN when electronic invoicing is on).
CREATE TABLE nomina_periodos (
  id_periodo {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  anio INTEGER NOT NULL,
  mes INTEGER NOT NULL,
  estado TEXT NOT NULL DEFAULT 'borrador',
  fecha_inicio TEXT NOT NULL,
  fecha_fin TEXT NOT NULL,
  cantidad_empleados INTEGER NOT NULL DEFAULT 0,
  total_devengado {{DINERO}} NOT NULL DEFAULT 0,
  total_deducido {{DINERO}} NOT NULL DEFAULT 0,
  total_neto {{DINERO}} NOT NULL DEFAULT 0,
  total_aportes_empleador {{DINERO}} NOT NULL DEFAULT 0,
  total_provisiones {{DINERO}} NOT NULL DEFAULT 0,
  liquidado_en TEXT NOT NULL,
  cerrado_en TEXT,
  creado_en TEXT NOT NULL
);
CREATE UNIQUE INDEX nomina_periodos_mes ON nomina_periodos (id_negocio, anio, mes);

-- One employee's payslip in a period, with the employee's name, document and position as they
-- were when it was liquidated. dian_encolada: the closing queued it for DIAN (its electronic
-- document, when one was made, is the row of fe_documentos with origen 'nomina'); dian_mensaje:
-- the last word about its transmission.
CREATE TABLE nomina_comprobantes (
  id_comprobante {{PK}},
  id_periodo BIGINT NOT NULL REFERENCES nomina_periodos (id_periodo) ON DELETE CASCADE,
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_empleado BIGINT NOT NULL REFERENCES empleados (id_empleado),
  empleado_nombre TEXT NOT NULL,
  empleado_documento TEXT NOT NULL DEFAULT '',
  empleado_cargo TEXT NOT NULL DEFAULT '',
  dias INTEGER NOT NULL,
  salario_base {{DINERO}} NOT NULL,
  ibc {{DINERO}} NOT NULL,
  total_devengado {{DINERO}} NOT NULL,
  total_deducido {{DINERO}} NOT NULL,
  neto_pagar {{DINERO}} NOT NULL,
  devengados TEXT NOT NULL,
  deducciones TEXT NOT NULL,
  aportes_empleador TEXT NOT NULL,
  provisiones TEXT NOT NULL,
  detalle_horas TEXT NOT NULL,
  novedades TEXT NOT NULL,
  parafiscales TEXT NOT NULL DEFAULT '{}',
  dian_encolada INTEGER NOT NULL DEFAULT 0,
  dian_mensaje TEXT,
  creado_en TEXT NOT NULL
);
CREATE UNIQUE INDEX nomina_comprobantes_empleado ON nomina_comprobantes (id_periodo, id_empleado);
CREATE INDEX nomina_comprobantes_negocio ON nomina_comprobantes (id_negocio, id_empleado);
