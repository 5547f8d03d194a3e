-- A product sold by fractions whose package holds several pieces keeps its loose stock in whole
-- pieces. Fractions that arrived as decimals (a third of a box as 0,33333) left remainders such
-- as 0,99999 or 3,00003 pieces: each branch's loose stock goes to the nearest whole piece and the
-- product's totals are worked out again from its branches.
UPDATE stock_sedes SET stock_menudeo = ROUND(stock_menudeo)
WHERE stock_menudeo <> ROUND(stock_menudeo)
  AND id_producto IN (SELECT id_producto FROM productos WHERE permite_menudeo = 1 AND unidades_por_empaque > 1);
UPDATE productos SET
  stock_menudeo = COALESCE((SELECT SUM(s.stock_menudeo) FROM stock_sedes s WHERE s.id_producto = productos.id_producto), 0),
  stock_actual = ROUND(CAST(stock_empaquetado + COALESCE((SELECT SUM(s.stock_menudeo) FROM stock_sedes s
                                                           WHERE s.id_producto = productos.id_producto), 0) / unidades_por_empaque AS NUMERIC), 6)
WHERE permite_menudeo = 1 AND unidades_por_empaque > 1
  AND stock_menudeo <> COALESCE((SELECT SUM(s.stock_menudeo) FROM stock_sedes s WHERE s.id_producto = productos.id_producto), 0);
