-- The sales as the reports over a period group them: by business, day (the first ten characters of
-- the date) and the two columns their accounting concepts depend on. The sales by day and the
-- accounting entries of the period read the sales in this order, found by the period's bounds on
-- the day, and group them as they come instead of sorting them first. (PostgreSQL hashes the days
-- and keeps statistics of them instead: migration 1085.)
CREATE INDEX ventas_dia ON ventas (id_negocio, substr(COALESCE(fecha, ''), 1, 10), tipo_venta, metodo_pago);
