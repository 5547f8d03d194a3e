-- A write of many new products at once (productos::Altas: the whole-business import) writes their
-- words with busqueda_productos_en_lote: one statement for the words, each with its product's sort
-- key, state and low-stock mark read by a join, and one for the pairs of words (busqueda_pares),
-- instead of three row triggers per word. While it runs, orvane.terminos_en_lote is set and the
-- triggers of a new word step aside: the one that reads the product always, the one of the pairs
-- and counts when the counts are set aside too (orvane.resumen_diferido, see 956 and 1013), when
-- it would only write the pairs. The pairs' counts (1081) count nothing while the counts are set
-- aside, so their trigger is not run then either.
DROP TRIGGER busqueda_terminos_producto ON busqueda_terminos;
CREATE TRIGGER busqueda_terminos_producto BEFORE INSERT ON busqueda_terminos
  FOR EACH ROW WHEN (NEW.entidad = 'producto' AND current_setting('orvane.terminos_en_lote', true) IS DISTINCT FROM '1')
  EXECUTE FUNCTION busqueda_terminos_producto();

DROP TRIGGER busqueda_cuentas_alta ON busqueda_terminos;
CREATE TRIGGER busqueda_cuentas_alta AFTER INSERT ON busqueda_terminos
  FOR EACH ROW WHEN (NEW.entidad = 'producto' AND (current_setting('orvane.terminos_en_lote', true) IS DISTINCT FROM '1'
                                                   OR current_setting('orvane.resumen_diferido', true) IS DISTINCT FROM '1'))
  EXECUTE FUNCTION busqueda_cuentas_cambio();

DROP TRIGGER busqueda_pares_cuentas_alta ON busqueda_terminos;
CREATE TRIGGER busqueda_pares_cuentas_alta BEFORE INSERT ON busqueda_terminos
  FOR EACH ROW WHEN (NEW.entidad = 'producto' AND current_setting('orvane.resumen_diferido', true) IS DISTINCT FROM '1')
  EXECUTE FUNCTION busqueda_pares_cuentas_cambio();

-- `filas`: the words as a JSON array of objects (id_negocio, termino, id_registro, k), written in
-- the order of k; their products are written already, and they are new, so these are all of their
-- words and the pairs are made from `filas` alone. An import runs in one transaction, where the
-- planner still has the statistics of before it: the products are always found by their key,
-- never by reading the whole table (which grows with every batch).
CREATE FUNCTION busqueda_productos_en_lote(filas json) RETURNS void LANGUAGE plpgsql
SET enable_seqscan = off AS $$
BEGIN
  PERFORM set_config('orvane.terminos_en_lote', '1', true);
  INSERT INTO busqueda_terminos (id_negocio, entidad, termino, id_registro, orden, activo, bajo_stock)
    SELECT x.id_negocio, 'producto', x.termino, x.id_registro, p.nombre_orden, COALESCE(p.activo, 1),
      COALESCE(CASE WHEN p.stock_actual <= 5 THEN 1 ELSE 0 END, 0)
    FROM json_to_recordset(filas) AS x(id_negocio BIGINT, termino TEXT, id_registro BIGINT, k BIGINT)
      LEFT JOIN productos p ON p.id_producto = x.id_registro
    ORDER BY x.k;
  INSERT INTO busqueda_pares (id_negocio, entidad, id_registro, termino_a, termino_b)
    WITH x AS (SELECT DISTINCT y.id_negocio, y.termino, y.id_registro
               FROM json_to_recordset(filas) AS y(id_negocio BIGINT, termino TEXT, id_registro BIGINT))
    SELECT a.id_negocio, 'producto', a.id_registro, a.termino, b.termino
    FROM x a JOIN x b ON b.id_registro = a.id_registro
      AND b.termino > a.termino AND SUBSTR(b.termino, 1, 1) = SUBSTR(a.termino, 1, 1)
    ON CONFLICT DO NOTHING;
  PERFORM set_config('orvane.terminos_en_lote', '', true);
END
$$;
