-- Triggers that keep resumen_ventas (954) (SQLite).
CREATE TRIGGER ventas_resumen_alta AFTER INSERT ON ventas
BEGIN
  INSERT INTO resumen_ventas (id_negocio) VALUES (NEW.id_negocio) ON CONFLICT (id_negocio) DO NOTHING;
  UPDATE resumen_ventas SET cuenta = cuenta + 1 WHERE id_negocio = NEW.id_negocio;
END;

CREATE TRIGGER ventas_resumen_baja AFTER DELETE ON ventas
BEGIN
  UPDATE resumen_ventas SET cuenta = cuenta - 1 WHERE id_negocio = OLD.id_negocio;
END;
