-- A write of thousands of products in one transaction (the whole-business import) would update the
-- business's row of resumen_productos once per product; on PostgreSQL every such update leaves a row
-- version that the next one has to walk past until the transaction ends, so the import slowed down
-- with the square of its rows. Such a write sets orvane.resumen_diferido for its own transaction
-- (productos::diferirResumen), the triggers leave the row alone meanwhile, and the write rebuilds it
-- once at the end (rehacer_resumen_productos). Any other write keeps the figures step by step.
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
      cuenta_con_stock = cuenta_con_stock + (NEW.activo = 1 AND NEW.stock_actual > 0)::int,
      valor_inventario = valor_inventario + valor_inventario_de(NEW.activo, NEW.stock_actual, NEW.costo_unitario)
    WHERE id_negocio = NEW.id_negocio;
  END IF;
  RETURN NULL;
END
$$;

-- The figures of one business counted again from its products, as 951 first filled them.
CREATE FUNCTION rehacer_resumen_productos(negocio BIGINT) RETURNS void LANGUAGE sql AS $$
  INSERT INTO resumen_productos (id_negocio, cuenta_total, cuenta_activos, cuenta_menudeo, cuenta_menudeo_activos,
    cuenta_bajo_stock, cuenta_con_stock, valor_inventario)
  SELECT negocio, COUNT(*), COUNT(*) FILTER (WHERE activo = 1), COUNT(*) FILTER (WHERE permite_menudeo = 1),
    COUNT(*) FILTER (WHERE permite_menudeo = 1 AND activo = 1), COUNT(*) FILTER (WHERE activo = 1 AND stock_actual <= 5),
    COUNT(*) FILTER (WHERE activo = 1 AND stock_actual > 0), COALESCE(SUM(valor_inventario_de(activo, stock_actual, costo_unitario)), 0)
  FROM productos WHERE id_negocio = negocio
  ON CONFLICT (id_negocio) DO UPDATE SET
    cuenta_total = EXCLUDED.cuenta_total, cuenta_activos = EXCLUDED.cuenta_activos, cuenta_menudeo = EXCLUDED.cuenta_menudeo,
    cuenta_menudeo_activos = EXCLUDED.cuenta_menudeo_activos, cuenta_bajo_stock = EXCLUDED.cuenta_bajo_stock,
    cuenta_con_stock = EXCLUDED.cuenta_con_stock, valor_inventario = EXCLUDED.valor_inventario
$$;
