-- The withholdings at source of the support documents already generated among the withholdings
-- made to suppliers, as support documents record them from now on: one row on the document's
-- date under its concept's name, and, for an annulled document, the same taken back (negative) on
-- the day it was annulled. The document keeps the concept's code and the amount withheld, not the
-- rate: it is the amount over the base, in thousandths of a percent rounded half up.
WITH conceptos (codigo, nombre) AS (VALUES
  ('compras_generales', 'Compras generales'),
  ('servicios_generales', 'Servicios generales'),
  ('honorarios', 'Honorarios y comisiones'),
  ('hoteles_restaurantes', 'Servicios de hoteles, restaurantes y hospedaje'),
  ('arrendamiento_inmuebles', 'Arrendamiento de bienes inmuebles'),
  ('arrendamiento_muebles', 'Arrendamiento de bienes muebles'),
  ('transporte_carga', 'Servicios de transporte de carga'),
  ('transporte_pasajeros', 'Transporte nacional de pasajeros por vía terrestre'),
  ('aseo_vigilancia', 'Servicios de aseo y vigilancia'),
  ('servicios_temporales', 'Servicios de empresas temporales de empleo'),
  ('salud_ips', 'Servicios integrales de salud prestados por IPS'),
  ('software', 'Licenciamiento o derecho de uso de software'),
  ('construccion', 'Contratos de construcción y urbanización'),
  ('compras_tarjeta', 'Compras con tarjeta débito o crédito'),
  ('compras_agricolas', 'Compras de productos agrícolas o pecuarios sin procesamiento industrial'),
  ('compras_cafe', 'Compras de café pergamino o cereza'),
  ('compras_combustibles', 'Compras de combustibles derivados del petróleo'),
  ('compras_vehiculos', 'Compras de vehículos'),
  ('otros_ingresos', 'Otros ingresos tributarios'))
INSERT INTO retenciones_documento (id_negocio, tipo_documento, id_documento, fecha, tercero, id_tercero, nombre_tercero,
  identificacion_tercero, tipo, concepto, base_retencion, tarifa_milesimas, valor_retenido, creado_en)
SELECT d.id_negocio, 'documento_soporte', d.id_documento_soporte, substr(d.fecha, 1, 10), 'proveedor', d.id_proveedor, d.nombre_proveedor,
  d.nit_proveedor, 'fuente', COALESCE(k.nombre, d.retencion_concepto, ''), d.total,
  CASE WHEN d.total > 0 THEN (d.retencion * 100000 + d.total / 2) / d.total ELSE 0 END, d.retencion, d.creado_en
FROM documentos_soporte d LEFT JOIN conceptos k ON k.codigo = d.retencion_concepto
WHERE d.retencion > 0 ORDER BY d.id_documento_soporte;
INSERT INTO retenciones_documento (id_negocio, tipo_documento, id_documento, fecha, tercero, id_tercero, nombre_tercero,
  identificacion_tercero, tipo, concepto, base_retencion, tarifa_milesimas, valor_retenido, creado_en)
SELECT r.id_negocio, 'anulacion_soporte', r.id_documento, substr(COALESCE(d.anulado_en, d.fecha), 1, 10), r.tercero, r.id_tercero,
  r.nombre_tercero, r.identificacion_tercero, r.tipo, r.concepto, -r.base_retencion, r.tarifa_milesimas, -r.valor_retenido,
  COALESCE(d.anulado_en, d.creado_en)
FROM retenciones_documento r JOIN documentos_soporte d ON d.id_documento_soporte = r.id_documento
WHERE r.tipo_documento = 'documento_soporte' AND d.estado = 'anulado' ORDER BY r.id_retencion;
