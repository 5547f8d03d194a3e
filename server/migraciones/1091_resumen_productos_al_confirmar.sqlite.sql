-- The products' triggers of 951 with the retail low-stock count (1090) (SQLite).
DROP TRIGGER productos_resumen_alta;
DROP TRIGGER productos_resumen_cambio;
DROP TRIGGER productos_resumen_baja;

CREATE TRIGGER productos_resumen_alta AFTER INSERT ON productos
BEGIN
  INSERT INTO resumen_productos (id_negocio) VALUES (NEW.id_negocio) ON CONFLICT (id_negocio) DO NOTHING;
  UPDATE resumen_productos SET
    cuenta_total = cuenta_total + 1,
    cuenta_activos = cuenta_activos + (NEW.activo = 1),
    cuenta_menudeo = cuenta_menudeo + (NEW.permite_menudeo = 1),
    cuenta_menudeo_activos = cuenta_menudeo_activos + (NEW.permite_menudeo = 1 AND NEW.activo = 1),
    cuenta_bajo_stock = cuenta_bajo_stock + (NEW.activo = 1 AND NEW.stock_actual <= 5),
    cuenta_menudeo_bajo_stock = cuenta_menudeo_bajo_stock + (NEW.activo = 1 AND NEW.permite_menudeo = 1 AND NEW.stock_actual <= 5),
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
    cuenta_menudeo_bajo_stock = cuenta_menudeo_bajo_stock + (NEW.activo = 1 AND NEW.permite_menudeo = 1 AND NEW.stock_actual <= 5)
      - (OLD.activo = 1 AND OLD.permite_menudeo = 1 AND OLD.stock_actual <= 5),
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
    cuenta_menudeo_bajo_stock = cuenta_menudeo_bajo_stock - (OLD.activo = 1 AND OLD.permite_menudeo = 1 AND OLD.stock_actual <= 5),
    cuenta_con_stock = cuenta_con_stock - (OLD.activo = 1 AND OLD.stock_actual > 0),
    valor_inventario = valor_inventario - (CASE WHEN OLD.activo = 1 AND OLD.stock_actual > 0 THEN
      OLD.costo_unitario * (CAST(ROUND(OLD.stock_actual * 1000000) AS INTEGER) / 1000000)
      + (OLD.costo_unitario * (CAST(ROUND(OLD.stock_actual * 1000000) AS INTEGER) % 1000000) + 500000) / 1000000 ELSE 0 END)
  WHERE id_negocio = OLD.id_negocio;
END;
