-- The business's row of resumen_productos follows its products' stock, and every sale changes the
-- stock of the products it sells: changed at each update, that one row held every other sale of the
-- business until the sale committed, whatever products they sold, and each product's change took
-- three statements on it. A change of a product's figures now adds its difference in one statement
-- when the transaction commits (a deferred trigger, as resumen_ventas in 1067): the row is held for
-- the commit alone. The figures stay exact: the differences add up in the same transaction, only
-- later in it, and nothing reads them inside a writing transaction. A product written and rewritten
-- in one transaction adds each change's difference, which together give the last one's.
--
-- No index of productos covers the stock any more: a change of stock then writes the product's row
-- in place of the old one (a heap-only update) instead of a new entry in each of its indexes, four
-- times cheaper for the rows every sale writes. What the index served is kept in resumen_productos
-- (the retail low-stock count, 1090).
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
    cuenta_menudeo_bajo_stock = cuenta_menudeo_bajo_stock + (NEW.activo = 1 AND NEW.permite_menudeo = 1 AND NEW.stock_actual <= 5)::int
      - (OLD.activo = 1 AND OLD.permite_menudeo = 1 AND OLD.stock_actual <= 5)::int,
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

-- Additions and removals of products, and the recount, with the retail low-stock count.
CREATE OR REPLACE FUNCTION resumen_productos_cambio() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF current_setting('orvane.resumen_diferido', true) = '1' THEN
    RETURN NULL;
  END IF;
  IF TG_OP <> 'INSERT' THEN
    UPDATE resumen_productos SET
      cuenta_total = cuenta_total - 1,
      cuenta_activos = cuenta_activos - (OLD.activo = 1)::int,
      cuenta_menudeo = cuenta_menudeo - (OLD.permite_menudeo = 1)::int,
      cuenta_menudeo_activos = cuenta_menudeo_activos - (OLD.permite_menudeo = 1 AND OLD.activo = 1)::int,
      cuenta_bajo_stock = cuenta_bajo_stock - (OLD.activo = 1 AND OLD.stock_actual <= 5)::int,
      cuenta_menudeo_bajo_stock = cuenta_menudeo_bajo_stock - (OLD.activo = 1 AND OLD.permite_menudeo = 1 AND OLD.stock_actual <= 5)::int,
      cuenta_con_stock = cuenta_con_stock - (OLD.activo = 1 AND OLD.stock_actual > 0)::int,
      valor_inventario = valor_inventario - valor_inventario_de(OLD.activo, OLD.stock_actual, OLD.costo_unitario)
    WHERE id_negocio = OLD.id_negocio;
  END IF;
  IF TG_OP <> 'DELETE' THEN
    INSERT INTO resumen_productos (id_negocio) VALUES (NEW.id_negocio) ON CONFLICT (id_negocio) DO NOTHING;
    UPDATE resumen_productos SET
      cuenta_total = cuenta_total + 1,
      cuenta_activos = cuenta_activos + (NEW.activo = 1)::int,
      cuenta_menudeo = cuenta_menudeo + (NEW.permite_menudeo = 1)::int,
      cuenta_menudeo_activos = cuenta_menudeo_activos + (NEW.permite_menudeo = 1 AND NEW.activo = 1)::int,
      cuenta_bajo_stock = cuenta_bajo_stock + (NEW.activo = 1 AND NEW.stock_actual <= 5)::int,
      cuenta_menudeo_bajo_stock = cuenta_menudeo_bajo_stock + (NEW.activo = 1 AND NEW.permite_menudeo = 1 AND NEW.stock_actual <= 5)::int,
      cuenta_con_stock = cuenta_con_stock + (NEW.activo = 1 AND NEW.stock_actual > 0)::int,
      valor_inventario = valor_inventario + valor_inventario_de(NEW.activo, NEW.stock_actual, NEW.costo_unitario)
    WHERE id_negocio = NEW.id_negocio;
  END IF;
  RETURN NULL;
END
$$;

CREATE OR REPLACE FUNCTION rehacer_resumen_productos(negocio BIGINT) RETURNS void LANGUAGE sql AS $$
  INSERT INTO resumen_productos (id_negocio, cuenta_total, cuenta_activos, cuenta_menudeo, cuenta_menudeo_activos,
    cuenta_bajo_stock, cuenta_menudeo_bajo_stock, cuenta_con_stock, valor_inventario)
  SELECT negocio, COUNT(*), COUNT(*) FILTER (WHERE activo = 1), COUNT(*) FILTER (WHERE permite_menudeo = 1),
    COUNT(*) FILTER (WHERE permite_menudeo = 1 AND activo = 1), COUNT(*) FILTER (WHERE activo = 1 AND stock_actual <= 5),
    COUNT(*) FILTER (WHERE activo = 1 AND permite_menudeo = 1 AND stock_actual <= 5),
    COUNT(*) FILTER (WHERE activo = 1 AND stock_actual > 0), COALESCE(SUM(valor_inventario_de(activo, stock_actual, costo_unitario)), 0)
  FROM productos WHERE id_negocio = negocio
  ON CONFLICT (id_negocio) DO UPDATE SET
    cuenta_total = EXCLUDED.cuenta_total, cuenta_activos = EXCLUDED.cuenta_activos, cuenta_menudeo = EXCLUDED.cuenta_menudeo,
    cuenta_menudeo_activos = EXCLUDED.cuenta_menudeo_activos, cuenta_bajo_stock = EXCLUDED.cuenta_bajo_stock,
    cuenta_menudeo_bajo_stock = EXCLUDED.cuenta_menudeo_bajo_stock,
    cuenta_con_stock = EXCLUDED.cuenta_con_stock, valor_inventario = EXCLUDED.valor_inventario
$$;

DROP INDEX productos_stock;
