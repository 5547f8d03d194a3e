-- Triggers that keep resumen_ventas (954) (PostgreSQL).
CREATE FUNCTION resumen_ventas_cambio() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'INSERT' THEN
    INSERT INTO resumen_ventas (id_negocio, cuenta) VALUES (NEW.id_negocio, 1)
      ON CONFLICT (id_negocio) DO UPDATE SET cuenta = resumen_ventas.cuenta + 1;
  ELSE
    UPDATE resumen_ventas SET cuenta = cuenta - 1 WHERE id_negocio = OLD.id_negocio;
  END IF;
  RETURN NULL;
END
$$;

CREATE TRIGGER ventas_resumen_alta_baja AFTER INSERT OR DELETE ON ventas
  FOR EACH ROW EXECUTE FUNCTION resumen_ventas_cambio();
