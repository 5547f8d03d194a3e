-- Keep the word counts and pairs (1012) in step with the products' word index (PostgreSQL). A write
-- of many products in one transaction (the whole-business import, see 956) leaves the counts alone
-- while orvane.resumen_diferido is set and rebuilds them once at the end (rehacer_busqueda_cuentas),
-- as it does the inventory figures: each word's row would otherwise be updated once per product.
CREATE FUNCTION busqueda_cuentas_cambio() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'INSERT' THEN
    -- Rows written by one statement see each other here: a pair may come from both sides.
    INSERT INTO busqueda_pares (id_negocio, entidad, id_registro, termino_a, termino_b)
      SELECT NEW.id_negocio, NEW.entidad, NEW.id_registro, LEAST(o.termino, NEW.termino), GREATEST(o.termino, NEW.termino)
      FROM busqueda_terminos o WHERE o.entidad = NEW.entidad AND o.id_registro = NEW.id_registro
        AND o.termino <> NEW.termino AND SUBSTR(o.termino, 1, 1) = SUBSTR(NEW.termino, 1, 1)
      ON CONFLICT DO NOTHING;
  ELSIF TG_OP = 'DELETE' THEN
    DELETE FROM busqueda_pares WHERE entidad = OLD.entidad AND id_registro = OLD.id_registro
      AND (termino_a = OLD.termino OR termino_b = OLD.termino);
  END IF;
  IF current_setting('orvane.resumen_diferido', true) = '1' THEN
    RETURN NULL;
  END IF;
  IF TG_OP <> 'INSERT' THEN
    UPDATE busqueda_cuentas SET registros = registros - (TG_OP = 'DELETE')::int, activos = activos - (OLD.activo = 1)::int,
      bajo_stock = bajo_stock - (OLD.activo = 1 AND OLD.bajo_stock = 1)::int
      WHERE id_negocio = OLD.id_negocio AND entidad = OLD.entidad AND termino = OLD.termino;
  END IF;
  IF TG_OP <> 'DELETE' THEN
    INSERT INTO busqueda_cuentas (id_negocio, entidad, termino) VALUES (NEW.id_negocio, NEW.entidad, NEW.termino)
      ON CONFLICT (id_negocio, entidad, termino) DO NOTHING;
    UPDATE busqueda_cuentas SET registros = registros + (TG_OP = 'INSERT')::int, activos = activos + (NEW.activo = 1)::int,
      bajo_stock = bajo_stock + (NEW.activo = 1 AND NEW.bajo_stock = 1)::int
      WHERE id_negocio = NEW.id_negocio AND entidad = NEW.entidad AND termino = NEW.termino;
  ELSE
    DELETE FROM busqueda_cuentas WHERE id_negocio = OLD.id_negocio AND entidad = OLD.entidad AND termino = OLD.termino
      AND registros = 0 AND activos = 0 AND bajo_stock = 0;
  END IF;
  RETURN NULL;
END
$$;
CREATE TRIGGER busqueda_cuentas_alta AFTER INSERT ON busqueda_terminos
  FOR EACH ROW WHEN (NEW.entidad = 'producto') EXECUTE FUNCTION busqueda_cuentas_cambio();
CREATE TRIGGER busqueda_cuentas_estado AFTER UPDATE OF activo, bajo_stock ON busqueda_terminos
  FOR EACH ROW WHEN (NEW.entidad = 'producto' AND (OLD.activo IS DISTINCT FROM NEW.activo OR OLD.bajo_stock IS DISTINCT FROM NEW.bajo_stock))
  EXECUTE FUNCTION busqueda_cuentas_cambio();
CREATE TRIGGER busqueda_cuentas_baja AFTER DELETE ON busqueda_terminos
  FOR EACH ROW WHEN (OLD.entidad = 'producto') EXECUTE FUNCTION busqueda_cuentas_cambio();

CREATE FUNCTION rehacer_busqueda_cuentas(negocio BIGINT) RETURNS void LANGUAGE sql AS $$
  DELETE FROM busqueda_cuentas WHERE id_negocio = negocio AND entidad = 'producto';
  INSERT INTO busqueda_cuentas (id_negocio, entidad, termino, registros, activos, bajo_stock)
    SELECT id_negocio, entidad, termino, COUNT(*), COUNT(*) FILTER (WHERE activo = 1), COUNT(*) FILTER (WHERE activo = 1 AND bajo_stock = 1)
    FROM busqueda_terminos WHERE id_negocio = negocio AND entidad = 'producto' GROUP BY id_negocio, entidad, termino;
$$;
