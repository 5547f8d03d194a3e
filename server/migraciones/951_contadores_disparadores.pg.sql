-- Triggers that keep the figures of 950 (PostgreSQL).
--
-- The stock's value of one row, exactly as productos::valorDeStock rounds it: stock is kept with
-- six decimals, so stock × 10^6 is an integer; cost × it / 10^6 in NUMERIC, rounded half away
-- from zero.
CREATE FUNCTION valor_inventario_de(activo INTEGER, stock DOUBLE PRECISION, costo BIGINT) RETURNS NUMERIC LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN activo = 1 AND stock > 0 THEN round(costo::numeric * round(stock * 1000000)::numeric / 1000000) ELSE 0 END
$$;

CREATE FUNCTION resumen_productos_cambio() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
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

CREATE TRIGGER productos_resumen_alta_baja AFTER INSERT OR DELETE ON productos
  FOR EACH ROW EXECUTE FUNCTION resumen_productos_cambio();
CREATE TRIGGER productos_resumen_cambio AFTER UPDATE OF activo, permite_menudeo, stock_actual, costo_unitario ON productos
  FOR EACH ROW WHEN (OLD.activo IS DISTINCT FROM NEW.activo OR OLD.permite_menudeo IS DISTINCT FROM NEW.permite_menudeo
    OR OLD.stock_actual IS DISTINCT FROM NEW.stock_actual OR OLD.costo_unitario IS DISTINCT FROM NEW.costo_unitario)
  EXECUTE FUNCTION resumen_productos_cambio();

-- The figures of the products stored before these triggers.
INSERT INTO resumen_productos (id_negocio, cuenta_total, cuenta_activos, cuenta_menudeo, cuenta_menudeo_activos,
  cuenta_bajo_stock, cuenta_con_stock, valor_inventario)
SELECT id_negocio, COUNT(*), COUNT(*) FILTER (WHERE activo = 1), COUNT(*) FILTER (WHERE permite_menudeo = 1),
  COUNT(*) FILTER (WHERE permite_menudeo = 1 AND activo = 1), COUNT(*) FILTER (WHERE activo = 1 AND stock_actual <= 5),
  COUNT(*) FILTER (WHERE activo = 1 AND stock_actual > 0), COALESCE(SUM(valor_inventario_de(activo, stock_actual, costo_unitario)), 0)
FROM productos GROUP BY id_negocio;

-- Who a caller is: any change of an account, role, business or super-administrator account, and an
-- access token revoked or deleted while still valid.
CREATE FUNCTION tocar_version_accesos() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  UPDATE version_accesos SET version = version + 1 WHERE id = 1;
  RETURN NULL;
END
$$;
CREATE TRIGGER usuarios_version_accesos AFTER UPDATE OR DELETE ON usuarios FOR EACH ROW EXECUTE FUNCTION tocar_version_accesos();
CREATE TRIGGER roles_version_accesos AFTER UPDATE OR DELETE ON roles FOR EACH ROW EXECUTE FUNCTION tocar_version_accesos();
CREATE TRIGGER negocios_version_accesos AFTER UPDATE OR DELETE ON negocios FOR EACH ROW EXECUTE FUNCTION tocar_version_accesos();
CREATE TRIGGER superusuarios_version_accesos AFTER UPDATE OR DELETE ON superusuarios FOR EACH ROW EXECUTE FUNCTION tocar_version_accesos();
CREATE TRIGGER tokens_version_accesos AFTER UPDATE OF revocado ON tokens
  FOR EACH ROW WHEN (OLD.revocado IS DISTINCT FROM NEW.revocado) EXECUTE FUNCTION tocar_version_accesos();
CREATE TRIGGER tokens_version_accesos_baja AFTER DELETE ON tokens
  FOR EACH ROW WHEN (OLD.tipo = 'acceso' AND OLD.revocado = 0) EXECUTE FUNCTION tocar_version_accesos();
