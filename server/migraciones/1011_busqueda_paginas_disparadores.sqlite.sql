-- Keep the products' low-stock mark in the word index (1010) in step (SQLite).
DROP TRIGGER busqueda_terminos_producto;
CREATE TRIGGER busqueda_terminos_producto AFTER INSERT ON busqueda_terminos
WHEN NEW.entidad = 'producto'
BEGIN
  UPDATE busqueda_terminos SET orden = (SELECT p.nombre_orden FROM productos p WHERE p.id_producto = NEW.id_registro),
    activo = COALESCE((SELECT p.activo FROM productos p WHERE p.id_producto = NEW.id_registro), 1),
    bajo_stock = COALESCE((SELECT CASE WHEN p.stock_actual <= 5 THEN 1 ELSE 0 END FROM productos p WHERE p.id_producto = NEW.id_registro), 0)
    WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER productos_busqueda_bajo_stock AFTER UPDATE OF stock_actual ON productos
WHEN (OLD.stock_actual <= 5) IS NOT (NEW.stock_actual <= 5)
BEGIN
  UPDATE busqueda_terminos SET bajo_stock = CASE WHEN NEW.stock_actual <= 5 THEN 1 ELSE 0 END
    WHERE entidad = 'producto' AND id_registro = NEW.id_producto;
END;
