-- The number of 1120, raised by every change of a branch (SQLite). A branch that moved to another
-- business (no request does that) changes both lists.
CREATE TRIGGER sedes_version_alta AFTER INSERT ON sedes
BEGIN
  INSERT INTO version_sedes (id_negocio, version) VALUES (NEW.id_negocio, 1)
    ON CONFLICT (id_negocio) DO UPDATE SET version = version_sedes.version + 1;
END;
CREATE TRIGGER sedes_version_cambio AFTER UPDATE ON sedes
BEGIN
  INSERT INTO version_sedes (id_negocio, version) VALUES (NEW.id_negocio, 1)
    ON CONFLICT (id_negocio) DO UPDATE SET version = version_sedes.version + 1;
  INSERT INTO version_sedes (id_negocio, version) SELECT OLD.id_negocio, 1 WHERE OLD.id_negocio IS NOT NEW.id_negocio
    ON CONFLICT (id_negocio) DO UPDATE SET version = version_sedes.version + 1;
END;
CREATE TRIGGER sedes_version_baja AFTER DELETE ON sedes
BEGIN
  INSERT INTO version_sedes (id_negocio, version) VALUES (OLD.id_negocio, 1)
    ON CONFLICT (id_negocio) DO UPDATE SET version = version_sedes.version + 1;
END;
