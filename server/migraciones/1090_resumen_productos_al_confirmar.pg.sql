-- The business's row of resumen_productos follows its products' stock, and every sale changes the
-- stock of the products it sells: changed at each update, that one row held every other sale of the
-- business until the sale committed, whatever products they sold, and each product's change took
-- three statements on it. A change of a product's figures now adds its difference in one statement
-- when the transaction commits (a deferred trigger, as resumen_ventas in 1067): the row is held for
-- the commit alone. The figures stay exact: the differences add up in the same transaction, only
-- later in it, and nothing reads them inside a writing transaction. A product written and rewritten
-- in one transaction adds each change's difference, which together give the last one's.
CREATE FUNCTION resumen_productos_diferencia() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF current_setting('orvane.resumen_diferido', true) = '1' THEN
    RETURN NULL;
  END IF;
  UPDATE resumen_productos SET
    cuenta_activos = cuenta_activos + (NEW.activo = 1)::int - (OLD.activo = 1)::int,
    cuenta_menudeo = cuenta_menudeo + (NEW.permite_menudeo = 1)::int - (OLD.permite_menudeo = 1)::int,
    cuenta_menudeo_activos = cuenta_menudeo_activos + (NEW.permite_menudeo = 1 AND NEW.activo = 1)::int
      - (OLD.permite_menudeo = 1 AND OLD.activo = 1)::int,
    cuenta_bajo_stock = cuenta_bajo_stock + (NEW.activo = 1 AND NEW.stock_actual <= 5)::int
      - (OLD.activo = 1 AND OLD.stock_actual <= 5)::int,
    cuenta_con_stock = cuenta_con_stock + (NEW.activo = 1 AND NEW.stock_actual > 0)::int
      - (OLD.activo = 1 AND OLD.stock_actual > 0)::int,
    valor_inventario = valor_inventario + valor_inventario_de(NEW.activo, NEW.stock_actual, NEW.costo_unitario)
      - valor_inventario_de(OLD.activo, OLD.stock_actual, OLD.costo_unitario)
  WHERE id_negocio = NEW.id_negocio;
  RETURN NULL;
END
$$;

DROP TRIGGER productos_resumen_cambio ON productos;
CREATE CONSTRAINT TRIGGER productos_resumen_cambio AFTER UPDATE OF activo, permite_menudeo, stock_actual, costo_unitario ON productos
  DEFERRABLE INITIALLY DEFERRED
  FOR EACH ROW WHEN (OLD.activo IS DISTINCT FROM NEW.activo OR OLD.permite_menudeo IS DISTINCT FROM NEW.permite_menudeo
    OR OLD.stock_actual IS DISTINCT FROM NEW.stock_actual OR OLD.costo_unitario IS DISTINCT FROM NEW.costo_unitario)
  EXECUTE FUNCTION resumen_productos_diferencia();
