-- Keep the pairs' counts (1080) in step (SQLite). A product's words are written and deleted one
-- row at a time, each trigger running as its row changes: a pair is counted by the second of its two
-- rows to be written and taken away by the first to be deleted, while the other is still there. A
-- new row counts with its product's state as the product has it (the row's own marks are set by
-- another trigger, in whatever order they run); a change of the product's state moves its pairs.
CREATE TRIGGER busqueda_pares_cuentas_alta AFTER INSERT ON busqueda_terminos
WHEN NEW.entidad = 'producto'
BEGIN
  INSERT INTO busqueda_pares_cuentas (id_negocio, entidad, termino_a, termino_b, registros, activos, bajo_stock)
    SELECT NEW.id_negocio, NEW.entidad, MIN(o.termino, NEW.termino), MAX(o.termino, NEW.termino), 1,
      COALESCE((SELECT p.activo FROM productos p WHERE p.id_producto = NEW.id_registro), 1),
      COALESCE((SELECT CASE WHEN p.activo = 1 AND p.stock_actual <= 5 THEN 1 ELSE 0 END FROM productos p WHERE p.id_producto = NEW.id_registro), 0)
    FROM busqueda_terminos o
      JOIN busqueda_cuentas co ON co.id_negocio = NEW.id_negocio AND co.entidad = NEW.entidad AND co.termino = o.termino
    WHERE o.entidad = NEW.entidad AND o.id_registro = NEW.id_registro AND o.termino <> NEW.termino AND co.con_pares = 1
      AND EXISTS (SELECT 1 FROM busqueda_cuentas cn WHERE cn.id_negocio = NEW.id_negocio AND cn.entidad = NEW.entidad
                  AND cn.termino = NEW.termino AND cn.con_pares = 1)
    ON CONFLICT (id_negocio, entidad, termino_a, termino_b) DO UPDATE SET registros = registros + 1,
      activos = activos + excluded.activos, bajo_stock = bajo_stock + excluded.bajo_stock;
  -- The word reaches the mark: its pairs with the marked words of the products written so far
  -- (busqueda_pares_cuentas_marca), this row's product included.
  UPDATE busqueda_cuentas SET con_pares = 1 WHERE id_negocio = NEW.id_negocio AND entidad = NEW.entidad AND termino = NEW.termino
    AND con_pares = 0 AND registros >= 32;
END;

CREATE TRIGGER busqueda_pares_cuentas_marca AFTER UPDATE OF con_pares ON busqueda_cuentas
WHEN OLD.con_pares = 0 AND NEW.con_pares = 1
BEGIN
  INSERT INTO busqueda_pares_cuentas (id_negocio, entidad, termino_a, termino_b, registros, activos, bajo_stock)
    SELECT a.id_negocio, a.entidad, MIN(a.termino, o.termino), MAX(a.termino, o.termino), COUNT(*),
      SUM(COALESCE(p.activo, 1)), SUM(CASE WHEN p.activo = 1 AND p.stock_actual <= 5 THEN 1 ELSE 0 END)
    FROM busqueda_terminos a
      JOIN busqueda_terminos o ON o.entidad = a.entidad AND o.id_registro = a.id_registro AND o.termino <> a.termino
      JOIN busqueda_cuentas co ON co.id_negocio = a.id_negocio AND co.entidad = a.entidad AND co.termino = o.termino
      LEFT JOIN productos p ON p.id_producto = a.id_registro
    WHERE a.id_negocio = NEW.id_negocio AND a.entidad = NEW.entidad AND a.termino = NEW.termino AND co.con_pares = 1
    GROUP BY 1, 2, 3, 4
    ON CONFLICT (id_negocio, entidad, termino_a, termino_b) DO UPDATE SET registros = registros + excluded.registros,
      activos = activos + excluded.activos, bajo_stock = bajo_stock + excluded.bajo_stock;
END;

CREATE TRIGGER busqueda_pares_cuentas_baja AFTER DELETE ON busqueda_terminos
WHEN OLD.entidad = 'producto'
BEGIN
  UPDATE busqueda_pares_cuentas SET registros = registros - 1, activos = activos - (OLD.activo = 1),
    bajo_stock = bajo_stock - (OLD.activo = 1 AND OLD.bajo_stock = 1)
    WHERE id_negocio = OLD.id_negocio AND entidad = OLD.entidad AND (termino_a, termino_b) IN (
      SELECT MIN(o.termino, OLD.termino), MAX(o.termino, OLD.termino) FROM busqueda_terminos o
      WHERE o.entidad = OLD.entidad AND o.id_registro = OLD.id_registro AND o.termino <> OLD.termino);
  DELETE FROM busqueda_pares_cuentas WHERE id_negocio = OLD.id_negocio AND entidad = OLD.entidad AND registros = 0
    AND (termino_a, termino_b) IN (
      SELECT MIN(o.termino, OLD.termino), MAX(o.termino, OLD.termino) FROM busqueda_terminos o
      WHERE o.entidad = OLD.entidad AND o.id_registro = OLD.id_registro AND o.termino <> OLD.termino);
END;

CREATE TRIGGER productos_busqueda_pares AFTER UPDATE OF activo, stock_actual ON productos
WHEN OLD.activo IS NOT NEW.activo OR (OLD.activo = 1 AND OLD.stock_actual <= 5) IS NOT (NEW.activo = 1 AND NEW.stock_actual <= 5)
BEGIN
  UPDATE busqueda_pares_cuentas SET activos = activos + (NEW.activo = 1) - (OLD.activo = 1),
    bajo_stock = bajo_stock + (NEW.activo = 1 AND NEW.stock_actual <= 5) - (OLD.activo = 1 AND OLD.stock_actual <= 5)
    WHERE id_negocio = NEW.id_negocio AND entidad = 'producto' AND (termino_a, termino_b) IN (
      SELECT a.termino, b.termino FROM busqueda_terminos a
        JOIN busqueda_terminos b ON b.entidad = a.entidad AND b.id_registro = a.id_registro AND b.termino > a.termino
      WHERE a.entidad = 'producto' AND a.id_registro = NEW.id_producto);
END;
