-- The business's active retail products at or below the low-stock mark, kept with the other
-- figures of resumen_productos (951): the low-stock card of the retail-only list reads it instead of
-- counting the products, which needed an index over the products' stock.
ALTER TABLE resumen_productos ADD COLUMN cuenta_menudeo_bajo_stock BIGINT NOT NULL DEFAULT 0;
UPDATE resumen_productos SET cuenta_menudeo_bajo_stock = (SELECT COUNT(*) FROM productos p WHERE p.id_negocio = resumen_productos.id_negocio
  AND p.activo = 1 AND p.permite_menudeo = 1 AND p.stock_actual <= 5);
