-- Keep the products' low-stock mark in the word index (1010) in step (PostgreSQL).
CREATE OR REPLACE FUNCTION busqueda_terminos_producto() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  SELECT p.nombre_orden, p.activo, CASE WHEN p.stock_actual <= 5 THEN 1 ELSE 0 END
    INTO NEW.orden, NEW.activo, NEW.bajo_stock FROM productos p WHERE p.id_producto = NEW.id_registro;
  NEW.activo := COALESCE(NEW.activo, 1);
  NEW.bajo_stock := COALESCE(NEW.bajo_stock, 0);
  RETURN NEW;
END
$$;

CREATE FUNCTION productos_busqueda_bajo_stock() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  UPDATE busqueda_terminos SET bajo_stock = CASE WHEN NEW.stock_actual <= 5 THEN 1 ELSE 0 END
    WHERE entidad = 'producto' AND id_registro = NEW.id_producto;
  RETURN NULL;
END
$$;
CREATE TRIGGER productos_busqueda_bajo_stock AFTER UPDATE OF stock_actual ON productos
  FOR EACH ROW WHEN ((OLD.stock_actual <= 5) IS DISTINCT FROM (NEW.stock_actual <= 5))
  EXECUTE FUNCTION productos_busqueda_bajo_stock();
