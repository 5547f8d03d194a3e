-- Keep the products' sort key and state in the word index (952) in step (PostgreSQL).
CREATE FUNCTION busqueda_terminos_producto() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  SELECT p.nombre_orden, p.activo INTO NEW.orden, NEW.activo FROM productos p WHERE p.id_producto = NEW.id_registro;
  NEW.activo := COALESCE(NEW.activo, 1);
  RETURN NEW;
END
$$;
CREATE TRIGGER busqueda_terminos_producto BEFORE INSERT ON busqueda_terminos
  FOR EACH ROW WHEN (NEW.entidad = 'producto') EXECUTE FUNCTION busqueda_terminos_producto();

CREATE FUNCTION productos_busqueda_orden() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  UPDATE busqueda_terminos SET orden = NEW.nombre_orden, activo = NEW.activo
    WHERE entidad = 'producto' AND id_registro = NEW.id_producto;
  RETURN NULL;
END
$$;
CREATE TRIGGER productos_busqueda_orden AFTER UPDATE OF nombre_orden, activo ON productos
  FOR EACH ROW WHEN (OLD.nombre_orden IS DISTINCT FROM NEW.nombre_orden OR OLD.activo IS DISTINCT FROM NEW.activo)
  EXECUTE FUNCTION productos_busqueda_orden();
