-- The word index keeps, for products, whether their stock is at or under the low-stock line
-- (stock_actual <= 5), and its rows of one word come in name order: a search ordered by name reads
-- each word's first rows and stops after the page, and the low-stock card of a search counts from
-- the index alone, from the rows of the active products so marked (a partial index: few rows, read
-- only by that count). Triggers (1011) keep the mark in step with productos.
ALTER TABLE busqueda_terminos ADD COLUMN bajo_stock INTEGER NOT NULL DEFAULT 0;
UPDATE busqueda_terminos SET bajo_stock = COALESCE((SELECT CASE WHEN p.stock_actual <= 5 THEN 1 ELSE 0 END FROM productos p
  WHERE p.id_producto = busqueda_terminos.id_registro), 0)
  WHERE entidad = 'producto';
DROP INDEX busqueda_terminos_prefijo;
CREATE INDEX busqueda_terminos_prefijo ON busqueda_terminos (id_negocio, entidad, termino, orden, id_registro, activo, bajo_stock);
CREATE INDEX busqueda_terminos_bajo_stock ON busqueda_terminos (id_negocio, entidad, termino, orden, id_registro, activo, bajo_stock)
  WHERE activo = 1 AND bajo_stock = 1;
