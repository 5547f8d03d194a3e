-- Triggers that keep the figures of 950 (SQLite).
--
-- The stock's value of one row, exactly as productos::valorDeStock rounds it: stock is kept with
-- six decimals, so N = stock × 10^6 is an integer and the value is cost × N / 10^6 rounded half
-- away from zero, computed in integers as cost × (N / 10^6) + (cost × (N mod 10^6) + 500000) / 10^6.
CREATE TRIGGER productos_resumen_alta AFTER INSERT ON productos
BEGIN
  INSERT INTO resumen_productos (id_negocio) VALUES (NEW.id_negocio) ON CONFLICT (id_negocio) DO NOTHING;
  UPDATE resumen_productos SET
    cuenta_total = cuenta_total + 1,
    cuenta_activos = cuenta_activos + (NEW.activo = 1),
    cuenta_menudeo = cuenta_menudeo + (NEW.permite_menudeo = 1),
    cuenta_menudeo_activos = cuenta_menudeo_activos + (NEW.permite_menudeo = 1 AND NEW.activo = 1),
    cuenta_bajo_stock = cuenta_bajo_stock + (NEW.activo = 1 AND NEW.stock_actual <= 5),
    cuenta_con_stock = cuenta_con_stock + (NEW.activo = 1 AND NEW.stock_actual > 0),
    valor_inventario = valor_inventario + (CASE WHEN NEW.activo = 1 AND NEW.stock_actual > 0 THEN
      NEW.costo_unitario * (CAST(ROUND(NEW.stock_actual * 1000000) AS INTEGER) / 1000000)
      + (NEW.costo_unitario * (CAST(ROUND(NEW.stock_actual * 1000000) AS INTEGER) % 1000000) + 500000) / 1000000 ELSE 0 END)
  WHERE id_negocio = NEW.id_negocio;
END;

CREATE TRIGGER productos_resumen_cambio AFTER UPDATE OF activo, permite_menudeo, stock_actual, costo_unitario ON productos
WHEN OLD.activo IS NOT NEW.activo OR OLD.permite_menudeo IS NOT NEW.permite_menudeo
  OR OLD.stock_actual IS NOT NEW.stock_actual OR OLD.costo_unitario IS NOT NEW.costo_unitario
BEGIN
  UPDATE resumen_productos SET
    cuenta_activos = cuenta_activos + (NEW.activo = 1) - (OLD.activo = 1),
    cuenta_menudeo = cuenta_menudeo + (NEW.permite_menudeo = 1) - (OLD.permite_menudeo = 1),
    cuenta_menudeo_activos = cuenta_menudeo_activos + (NEW.permite_menudeo = 1 AND NEW.activo = 1)
      - (OLD.permite_menudeo = 1 AND OLD.activo = 1),
    cuenta_bajo_stock = cuenta_bajo_stock + (NEW.activo = 1 AND NEW.stock_actual <= 5) - (OLD.activo = 1 AND OLD.stock_actual <= 5),
    cuenta_con_stock = cuenta_con_stock + (NEW.activo = 1 AND NEW.stock_actual > 0) - (OLD.activo = 1 AND OLD.stock_actual > 0),
    valor_inventario = valor_inventario + (CASE WHEN NEW.activo = 1 AND NEW.stock_actual > 0 THEN
      NEW.costo_unitario * (CAST(ROUND(NEW.stock_actual * 1000000) AS INTEGER) / 1000000)
      + (NEW.costo_unitario * (CAST(ROUND(NEW.stock_actual * 1000000) AS INTEGER) % 1000000) + 500000) / 1000000 ELSE 0 END)
      - (CASE WHEN OLD.activo = 1 AND OLD.stock_actual > 0 THEN
      OLD.costo_unitario * (CAST(ROUND(OLD.stock_actual * 1000000) AS INTEGER) / 1000000)
      + (OLD.costo_unitario * (CAST(ROUND(OLD.stock_actual * 1000000) AS INTEGER) % 1000000) + 500000) / 1000000 ELSE 0 END)
  WHERE id_negocio = NEW.id_negocio;
END;

CREATE TRIGGER productos_resumen_baja AFTER DELETE ON productos
BEGIN
  UPDATE resumen_productos SET
    cuenta_total = cuenta_total - 1,
    cuenta_activos = cuenta_activos - (OLD.activo = 1),
    cuenta_menudeo = cuenta_menudeo - (OLD.permite_menudeo = 1),
    cuenta_menudeo_activos = cuenta_menudeo_activos - (OLD.permite_menudeo = 1 AND OLD.activo = 1),
    cuenta_bajo_stock = cuenta_bajo_stock - (OLD.activo = 1 AND OLD.stock_actual <= 5),
    cuenta_con_stock = cuenta_con_stock - (OLD.activo = 1 AND OLD.stock_actual > 0),
    valor_inventario = valor_inventario - (CASE WHEN OLD.activo = 1 AND OLD.stock_actual > 0 THEN
      OLD.costo_unitario * (CAST(ROUND(OLD.stock_actual * 1000000) AS INTEGER) / 1000000)
      + (OLD.costo_unitario * (CAST(ROUND(OLD.stock_actual * 1000000) AS INTEGER) % 1000000) + 500000) / 1000000 ELSE 0 END)
  WHERE id_negocio = OLD.id_negocio;
END;

-- The figures of the products stored before these triggers.
INSERT INTO resumen_productos (id_negocio, cuenta_total, cuenta_activos, cuenta_menudeo, cuenta_menudeo_activos,
  cuenta_bajo_stock, cuenta_con_stock, valor_inventario)
SELECT id_negocio, COUNT(*), SUM(activo = 1), SUM(permite_menudeo = 1), SUM(permite_menudeo = 1 AND activo = 1),
  SUM(activo = 1 AND stock_actual <= 5), SUM(activo = 1 AND stock_actual > 0),
  SUM(CASE WHEN activo = 1 AND stock_actual > 0 THEN
    costo_unitario * (CAST(ROUND(stock_actual * 1000000) AS INTEGER) / 1000000)
    + (costo_unitario * (CAST(ROUND(stock_actual * 1000000) AS INTEGER) % 1000000) + 500000) / 1000000 ELSE 0 END)
FROM productos GROUP BY id_negocio;

-- Who a caller is: any change of an account, role, business or super-administrator account, and an
-- access token revoked or deleted while still valid.
CREATE TRIGGER usuarios_version_accesos AFTER UPDATE ON usuarios
BEGIN
  UPDATE version_accesos SET version = version + 1 WHERE id = 1;
END;
CREATE TRIGGER usuarios_version_accesos_baja AFTER DELETE ON usuarios
BEGIN
  UPDATE version_accesos SET version = version + 1 WHERE id = 1;
END;
CREATE TRIGGER roles_version_accesos AFTER UPDATE ON roles
BEGIN
  UPDATE version_accesos SET version = version + 1 WHERE id = 1;
END;
CREATE TRIGGER roles_version_accesos_baja AFTER DELETE ON roles
BEGIN
  UPDATE version_accesos SET version = version + 1 WHERE id = 1;
END;
CREATE TRIGGER negocios_version_accesos AFTER UPDATE ON negocios
BEGIN
  UPDATE version_accesos SET version = version + 1 WHERE id = 1;
END;
CREATE TRIGGER negocios_version_accesos_baja AFTER DELETE ON negocios
BEGIN
  UPDATE version_accesos SET version = version + 1 WHERE id = 1;
END;
CREATE TRIGGER superusuarios_version_accesos AFTER UPDATE ON superusuarios
BEGIN
  UPDATE version_accesos SET version = version + 1 WHERE id = 1;
END;
CREATE TRIGGER superusuarios_version_accesos_baja AFTER DELETE ON superusuarios
BEGIN
  UPDATE version_accesos SET version = version + 1 WHERE id = 1;
END;
CREATE TRIGGER tokens_version_accesos AFTER UPDATE OF revocado ON tokens
WHEN OLD.revocado IS NOT NEW.revocado
BEGIN
  UPDATE version_accesos SET version = version + 1 WHERE id = 1;
END;
CREATE TRIGGER tokens_version_accesos_baja AFTER DELETE ON tokens
WHEN OLD.tipo = 'acceso' AND OLD.revocado = 0
BEGIN
  UPDATE version_accesos SET version = version + 1 WHERE id = 1;
END;
