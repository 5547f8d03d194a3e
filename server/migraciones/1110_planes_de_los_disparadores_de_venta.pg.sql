-- The triggers every sale runs at its commit keep one plan per connection instead of planning
-- their statements for every row's values: the business's sales count and the products' figures
-- are each one row found by its key, whatever the values.
ALTER FUNCTION resumen_ventas_cambio() SET plan_cache_mode = auto;
ALTER FUNCTION resumen_productos_diferencia() SET plan_cache_mode = auto;
