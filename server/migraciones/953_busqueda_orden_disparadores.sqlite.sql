-- Keep the products' sort key and state in the word index (952) in step (SQLite).
CREATE TRIGGER busqueda_terminos_producto AFTER INSERT ON busqueda_terminos
WHEN NEW.entidad = 'producto'
BEGIN
  UPDATE busqueda_terminos SET orden = (SELECT p.nombre_orden FROM productos p WHERE p.id_producto = NEW.id_registro),
    activo = COALESCE((SELECT p.activo FROM productos p WHERE p.id_producto = NEW.id_registro), 1)
    WHERE rowid = NEW.rowid;
END;

CREATE TRIGGER productos_busqueda_orden AFTER UPDATE OF nombre_orden, activo ON productos
WHEN OLD.nombre_orden IS NOT NEW.nombre_orden OR OLD.activo IS NOT NEW.activo
BEGIN
  UPDATE busqueda_terminos SET orden = NEW.nombre_orden, activo = NEW.activo
    WHERE entidad = 'producto' AND id_registro = NEW.id_producto;
END;
