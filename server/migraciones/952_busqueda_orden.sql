-- The word index keeps, for products, their sort key (the name as lists order it) and whether
-- they are active, so that a search ordered by name reads its page from the index alone: the
-- matching words' rows come with what orders and filters them, and no product row is read until
-- the page is known. Triggers (953) keep both in step with productos, however it changes.
ALTER TABLE busqueda_terminos ADD COLUMN orden TEXT;
ALTER TABLE busqueda_terminos ADD COLUMN activo INTEGER NOT NULL DEFAULT 1;
UPDATE busqueda_terminos SET orden = (SELECT p.nombre_orden FROM productos p WHERE p.id_producto = busqueda_terminos.id_registro),
  activo = COALESCE((SELECT p.activo FROM productos p WHERE p.id_producto = busqueda_terminos.id_registro), 1)
  WHERE entidad = 'producto';
DROP INDEX busqueda_terminos_prefijo;
CREATE INDEX busqueda_terminos_prefijo ON busqueda_terminos (id_negocio, entidad, termino, id_registro, orden, activo);
