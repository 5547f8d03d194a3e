-- The accounting reports sum a period's documents by day: the first ten characters of their date,
-- substr(COALESCE(fecha, ''), 1, 10). Without statistics of that expression PostgreSQL takes every
-- document for a day of its own, and so sorts a year of sales on disk to group them instead of
-- hashing a few hundred days. The statistics of the expression (gathered by ANALYZE, nothing added
-- to a document's insert) tell it how many days there are.
CREATE STATISTICS ventas_dias ON (substr(COALESCE(fecha, ''), 1, 10)) FROM ventas;
CREATE STATISTICS notas_credito_dias ON (substr(COALESCE(fecha, ''), 1, 10)) FROM notas_credito;
CREATE STATISTICS notas_debito_dias ON (substr(COALESCE(fecha, ''), 1, 10)) FROM notas_debito;
CREATE STATISTICS abonos_cxc_dias ON (substr(COALESCE(fecha, ''), 1, 10)) FROM abonos_cxc;
CREATE STATISTICS documentos_soporte_dias ON (substr(COALESCE(fecha, ''), 1, 10)) FROM documentos_soporte;
CREATE STATISTICS documentos_soporte_dias_anulacion ON (substr(COALESCE(anulado_en, ''), 1, 10)) FROM documentos_soporte;
CREATE STATISTICS compras_dias ON (substr(COALESCE(fecha, ''), 1, 10)) FROM compras;
CREATE STATISTICS devoluciones_compra_dias ON (substr(COALESCE(fecha, ''), 1, 10)) FROM devoluciones_compra;
CREATE STATISTICS abonos_cxp_dias ON (substr(COALESCE(fecha, ''), 1, 10)) FROM abonos_cxp;
CREATE STATISTICS caja_movimientos_dias ON (substr(COALESCE(fecha, ''), 1, 10)) FROM caja_movimientos;
CREATE STATISTICS caja_sesiones_dias ON (substr(COALESCE(fecha_cierre, ''), 1, 10)) FROM caja_sesiones;
-- Gathered now for the documents already written; autovacuum keeps them as the tables grow.
ANALYZE ventas, notas_credito, notas_debito, abonos_cxc, documentos_soporte, compras, devoluciones_compra, abonos_cxp, caja_movimientos, caja_sesiones;
