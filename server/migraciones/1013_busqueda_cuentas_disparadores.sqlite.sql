-- Keep the word counts and pairs (1012) in step with the products' word index (SQLite). Each
-- trigger adds or takes away its own part, so they give the same figures in whatever order they
-- run beside the trigger that marks a new row's state (1011).
CREATE TRIGGER busqueda_cuentas_alta AFTER INSERT ON busqueda_terminos
WHEN NEW.entidad = 'producto'
BEGIN
  INSERT INTO busqueda_cuentas (id_negocio, entidad, termino) VALUES (NEW.id_negocio, NEW.entidad, NEW.termino)
    ON CONFLICT (id_negocio, entidad, termino) DO NOTHING;
  UPDATE busqueda_cuentas SET registros = registros + 1, activos = activos + (NEW.activo = 1),
    bajo_stock = bajo_stock + (NEW.activo = 1 AND NEW.bajo_stock = 1)
    WHERE id_negocio = NEW.id_negocio AND entidad = NEW.entidad AND termino = NEW.termino;
  INSERT OR IGNORE INTO busqueda_pares (id_negocio, entidad, id_registro, termino_a, termino_b)
    SELECT NEW.id_negocio, NEW.entidad, NEW.id_registro, MIN(o.termino, NEW.termino), MAX(o.termino, NEW.termino)
    FROM busqueda_terminos o WHERE o.entidad = NEW.entidad AND o.id_registro = NEW.id_registro
      AND o.termino <> NEW.termino AND SUBSTR(o.termino, 1, 1) = SUBSTR(NEW.termino, 1, 1);
END;

CREATE TRIGGER busqueda_cuentas_estado AFTER UPDATE OF activo, bajo_stock ON busqueda_terminos
WHEN NEW.entidad = 'producto' AND (OLD.activo IS NOT NEW.activo OR OLD.bajo_stock IS NOT NEW.bajo_stock)
BEGIN
  INSERT INTO busqueda_cuentas (id_negocio, entidad, termino) VALUES (NEW.id_negocio, NEW.entidad, NEW.termino)
    ON CONFLICT (id_negocio, entidad, termino) DO NOTHING;
  UPDATE busqueda_cuentas SET activos = activos + (NEW.activo = 1) - (OLD.activo = 1),
    bajo_stock = bajo_stock + (NEW.activo = 1 AND NEW.bajo_stock = 1) - (OLD.activo = 1 AND OLD.bajo_stock = 1)
    WHERE id_negocio = NEW.id_negocio AND entidad = NEW.entidad AND termino = NEW.termino;
END;

CREATE TRIGGER busqueda_cuentas_baja AFTER DELETE ON busqueda_terminos
WHEN OLD.entidad = 'producto'
BEGIN
  UPDATE busqueda_cuentas SET registros = registros - 1, activos = activos - (OLD.activo = 1),
    bajo_stock = bajo_stock - (OLD.activo = 1 AND OLD.bajo_stock = 1)
    WHERE id_negocio = OLD.id_negocio AND entidad = OLD.entidad AND termino = OLD.termino;
  DELETE FROM busqueda_cuentas WHERE id_negocio = OLD.id_negocio AND entidad = OLD.entidad AND termino = OLD.termino
    AND registros = 0 AND activos = 0 AND bajo_stock = 0;
  DELETE FROM busqueda_pares WHERE entidad = OLD.entidad AND id_registro = OLD.id_registro
    AND (termino_a = OLD.termino OR termino_b = OLD.termino);
END;
