-- Staff register: labour state, branch rules and the employer contributions payroll applies by default.
-- aplica_auxilio_transporte: NULL = automatic (the payroll decides by salary), 1 = always, 0 = never.
ALTER TABLE empleados ADD COLUMN estado_laboral TEXT NOT NULL DEFAULT 'activo';
ALTER TABLE empleados ADD COLUMN es_supernumerario INTEGER NOT NULL DEFAULT 0;
ALTER TABLE empleados ADD COLUMN aplica_auxilio_transporte INTEGER;
ALTER TABLE empleados ADD COLUMN aporta_salud_empleador INTEGER NOT NULL DEFAULT 1;
ALTER TABLE empleados ADD COLUMN aporta_pension_empleador INTEGER NOT NULL DEFAULT 1;
ALTER TABLE empleados ADD COLUMN aporta_arl INTEGER NOT NULL DEFAULT 1;
ALTER TABLE empleados ADD COLUMN aporta_caja INTEGER NOT NULL DEFAULT 1;
ALTER TABLE empleados ADD COLUMN aporta_sena INTEGER NOT NULL DEFAULT 1;
ALTER TABLE empleados ADD COLUMN aporta_icbf INTEGER NOT NULL DEFAULT 1;
ALTER TABLE empleados ADD COLUMN actualizado_en TEXT;
-- One employee per document number in a business, whatever two requests do at the same time.
CREATE UNIQUE INDEX empleados_documento ON empleados (id_negocio, numero_documento) WHERE numero_documento <> '';
CREATE INDEX empleados_negocio_activo ON empleados (id_negocio, activo);
