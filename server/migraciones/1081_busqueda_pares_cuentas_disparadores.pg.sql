-- Keep the pairs' counts (1080) in step (PostgreSQL). Row triggers before the change: a row's
-- trigger sees the rows its statement wrote or deleted before it, so a pair is counted by the
-- second of its two rows to be written and taken away by the first to be deleted, while the other
-- is still there. A new row counts with its product's state as the product has it; a change of the
-- product's state moves its pairs. While orvane.resumen_diferido is set (the whole-business import,
-- see 956 and 1013) nothing is counted: rehacer_busqueda_cuentas rebuilds the marks and pairs too.
CREATE FUNCTION busqueda_pares_cuentas_cambio() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  act INTEGER;
  bajo INTEGER;
BEGIN
  IF TG_OP = 'DELETE' THEN
    IF current_setting('orvane.resumen_diferido', true) IS DISTINCT FROM '1' THEN
      UPDATE busqueda_pares_cuentas x SET registros = x.registros - 1, activos = x.activos - (OLD.activo = 1)::int,
        bajo_stock = x.bajo_stock - (OLD.activo = 1 AND OLD.bajo_stock = 1)::int
        FROM busqueda_terminos o
        WHERE o.entidad = OLD.entidad AND o.id_registro = OLD.id_registro AND o.termino <> OLD.termino
          AND x.id_negocio = OLD.id_negocio AND x.entidad = OLD.entidad
          AND x.termino_a = LEAST(o.termino, OLD.termino) AND x.termino_b = GREATEST(o.termino, OLD.termino);
      DELETE FROM busqueda_pares_cuentas x USING busqueda_terminos o
        WHERE o.entidad = OLD.entidad AND o.id_registro = OLD.id_registro AND o.termino <> OLD.termino
          AND x.id_negocio = OLD.id_negocio AND x.entidad = OLD.entidad
          AND x.termino_a = LEAST(o.termino, OLD.termino) AND x.termino_b = GREATEST(o.termino, OLD.termino) AND x.registros = 0;
    END IF;
    RETURN OLD;
  END IF;
  IF current_setting('orvane.resumen_diferido', true) = '1' THEN
    RETURN NEW;
  END IF;
  -- The word reaches the mark: its pairs with the marked words of the products written so far.
  UPDATE busqueda_cuentas SET con_pares = 1 WHERE id_negocio = NEW.id_negocio AND entidad = NEW.entidad AND termino = NEW.termino
    AND con_pares = 0 AND registros >= 32;
  IF FOUND THEN
    INSERT INTO busqueda_pares_cuentas AS x (id_negocio, entidad, termino_a, termino_b, registros, activos, bajo_stock)
      SELECT a.id_negocio, a.entidad, LEAST(a.termino, o.termino), GREATEST(a.termino, o.termino), COUNT(*),
        SUM(COALESCE(p.activo, 1)), COUNT(*) FILTER (WHERE p.activo = 1 AND p.stock_actual <= 5)
      FROM busqueda_terminos a
        JOIN busqueda_terminos o ON o.entidad = a.entidad AND o.id_registro = a.id_registro AND o.termino <> a.termino
        JOIN busqueda_cuentas co ON co.id_negocio = a.id_negocio AND co.entidad = a.entidad AND co.termino = o.termino
        LEFT JOIN productos p ON p.id_producto = a.id_registro
      WHERE a.id_negocio = NEW.id_negocio AND a.entidad = NEW.entidad AND a.termino = NEW.termino AND co.con_pares = 1
      GROUP BY 1, 2, 3, 4
      ON CONFLICT (id_negocio, entidad, termino_a, termino_b) DO UPDATE SET registros = x.registros + EXCLUDED.registros,
        activos = x.activos + EXCLUDED.activos, bajo_stock = x.bajo_stock + EXCLUDED.bajo_stock;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM busqueda_cuentas WHERE id_negocio = NEW.id_negocio AND entidad = NEW.entidad AND termino = NEW.termino
                 AND con_pares = 1) THEN
    RETURN NEW;
  END IF;
  SELECT p.activo, CASE WHEN p.activo = 1 AND p.stock_actual <= 5 THEN 1 ELSE 0 END INTO act, bajo
    FROM productos p WHERE p.id_producto = NEW.id_registro;
  INSERT INTO busqueda_pares_cuentas AS x (id_negocio, entidad, termino_a, termino_b, registros, activos, bajo_stock)
    SELECT NEW.id_negocio, NEW.entidad, LEAST(o.termino, NEW.termino), GREATEST(o.termino, NEW.termino), 1, COALESCE(act, 1), COALESCE(bajo, 0)
    FROM busqueda_terminos o
      JOIN busqueda_cuentas co ON co.id_negocio = NEW.id_negocio AND co.entidad = NEW.entidad AND co.termino = o.termino
    WHERE o.entidad = NEW.entidad AND o.id_registro = NEW.id_registro AND o.termino <> NEW.termino AND co.con_pares = 1
    ON CONFLICT (id_negocio, entidad, termino_a, termino_b) DO UPDATE SET registros = x.registros + 1,
      activos = x.activos + EXCLUDED.activos, bajo_stock = x.bajo_stock + EXCLUDED.bajo_stock;
  RETURN NEW;
END
$$;
CREATE TRIGGER busqueda_pares_cuentas_alta BEFORE INSERT ON busqueda_terminos
  FOR EACH ROW WHEN (NEW.entidad = 'producto') EXECUTE FUNCTION busqueda_pares_cuentas_cambio();
CREATE TRIGGER busqueda_pares_cuentas_baja BEFORE DELETE ON busqueda_terminos
  FOR EACH ROW WHEN (OLD.entidad = 'producto') EXECUTE FUNCTION busqueda_pares_cuentas_cambio();

CREATE FUNCTION productos_busqueda_pares() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF current_setting('orvane.resumen_diferido', true) = '1' THEN
    RETURN NULL;
  END IF;
  UPDATE busqueda_pares_cuentas x SET activos = x.activos + (NEW.activo = 1)::int - (OLD.activo = 1)::int,
    bajo_stock = x.bajo_stock + (NEW.activo = 1 AND NEW.stock_actual <= 5)::int - (OLD.activo = 1 AND OLD.stock_actual <= 5)::int
    FROM busqueda_terminos a
      JOIN busqueda_terminos b ON b.entidad = a.entidad AND b.id_registro = a.id_registro AND b.termino > a.termino
    WHERE a.entidad = 'producto' AND a.id_registro = NEW.id_producto AND x.id_negocio = NEW.id_negocio AND x.entidad = 'producto'
      AND x.termino_a = a.termino AND x.termino_b = b.termino;
  RETURN NULL;
END
$$;
CREATE TRIGGER productos_busqueda_pares AFTER UPDATE OF activo, stock_actual ON productos
  FOR EACH ROW WHEN (OLD.activo IS DISTINCT FROM NEW.activo
                     OR (OLD.activo = 1 AND OLD.stock_actual <= 5) IS DISTINCT FROM (NEW.activo = 1 AND NEW.stock_actual <= 5))
  EXECUTE FUNCTION productos_busqueda_pares();

CREATE OR REPLACE FUNCTION rehacer_busqueda_cuentas(negocio BIGINT) RETURNS void LANGUAGE sql AS $$
  DELETE FROM busqueda_cuentas WHERE id_negocio = negocio AND entidad = 'producto';
  INSERT INTO busqueda_cuentas (id_negocio, entidad, termino, registros, activos, bajo_stock, con_pares)
    SELECT id_negocio, entidad, termino, COUNT(*), COUNT(*) FILTER (WHERE activo = 1), COUNT(*) FILTER (WHERE activo = 1 AND bajo_stock = 1),
      CASE WHEN COUNT(*) >= 32 THEN 1 ELSE 0 END
    FROM busqueda_terminos WHERE id_negocio = negocio AND entidad = 'producto' GROUP BY id_negocio, entidad, termino;
  DELETE FROM busqueda_pares_cuentas WHERE id_negocio = negocio AND entidad = 'producto';
  INSERT INTO busqueda_pares_cuentas (id_negocio, entidad, termino_a, termino_b, registros, activos, bajo_stock)
    SELECT a.id_negocio, a.entidad, a.termino, b.termino, COUNT(*), COUNT(*) FILTER (WHERE a.activo = 1),
      COUNT(*) FILTER (WHERE a.activo = 1 AND a.bajo_stock = 1)
    FROM busqueda_terminos a
      JOIN busqueda_terminos b ON b.entidad = a.entidad AND b.id_registro = a.id_registro AND b.termino > a.termino
      JOIN busqueda_cuentas ca ON ca.id_negocio = a.id_negocio AND ca.entidad = a.entidad AND ca.termino = a.termino
      JOIN busqueda_cuentas cb ON cb.id_negocio = a.id_negocio AND cb.entidad = a.entidad AND cb.termino = b.termino
    WHERE a.id_negocio = negocio AND a.entidad = 'producto' AND ca.con_pares = 1 AND cb.con_pares = 1
    GROUP BY a.id_negocio, a.entidad, a.termino, b.termino;
$$;
