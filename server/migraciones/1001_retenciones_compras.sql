-- The withholdings at source of the purchases already registered, and the share of them their
-- returns took back (negative, on the return's date), among the withholdings made to suppliers,
-- as purchases and returns record them from now on (compras::registrarRetencion). The rate is the
-- purchase's, in thousandths of a percent rounded half up.
INSERT INTO retenciones_documento (id_negocio, tipo_documento, id_documento, fecha, tercero, id_tercero, nombre_tercero,
  identificacion_tercero, tipo, concepto, base_retencion, tarifa_milesimas, valor_retenido, creado_en)
SELECT c.id_negocio, 'compra', c.id_compra, substr(c.fecha, 1, 10), 'proveedor', c.id_proveedor, c.nombre_proveedor, c.nit_proveedor,
  'fuente', 'Compras', c.total_compra - c.descuento,
  CASE WHEN c.total_compra - c.descuento > 0
    THEN (c.retencion_fuente * 100000 + (c.total_compra - c.descuento) / 2) / (c.total_compra - c.descuento) ELSE 0 END,
  c.retencion_fuente, c.creado_en
FROM compras c WHERE c.retencion_fuente > 0 ORDER BY c.id_compra;
INSERT INTO retenciones_documento (id_negocio, tipo_documento, id_documento, fecha, tercero, id_tercero, nombre_tercero,
  identificacion_tercero, tipo, concepto, base_retencion, tarifa_milesimas, valor_retenido, creado_en)
SELECT c.id_negocio, 'devolucion_compra', d.id_devolucion, substr(d.fecha, 1, 10), 'proveedor', c.id_proveedor, c.nombre_proveedor,
  c.nit_proveedor, 'fuente', 'Compras', d.descuento - d.subtotal,
  CASE WHEN c.total_compra - c.descuento > 0
    THEN (c.retencion_fuente * 100000 + (c.total_compra - c.descuento) / 2) / (c.total_compra - c.descuento) ELSE 0 END,
  -d.retencion_fuente, d.fecha
FROM devoluciones_compra d JOIN compras c ON c.id_compra = d.id_compra WHERE c.retencion_fuente > 0 ORDER BY d.id_devolucion;
