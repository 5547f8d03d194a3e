-- The minimum wage and transport allowance a payroll period was liquidated with, so that closing
-- can tell a draft liquidated before its year's figures were corrected. The periods already stored
-- take their year's figures as they stand now: a year with a closed period kept the ones it was
-- closed with, and a draft liquidated since the year's last correction used these.
ALTER TABLE nomina_periodos ADD COLUMN valor_smmlv {{DINERO}} NOT NULL DEFAULT 0;
ALTER TABLE nomina_periodos ADD COLUMN valor_auxilio_transporte {{DINERO}} NOT NULL DEFAULT 0;
UPDATE nomina_periodos SET
  valor_smmlv = COALESCE((SELECT p.valor_smmlv FROM nomina_parametros p WHERE p.anio = nomina_periodos.anio), 0),
  valor_auxilio_transporte = COALESCE((SELECT p.valor_auxilio_transporte FROM nomina_parametros p WHERE p.anio = nomina_periodos.anio), 0);
