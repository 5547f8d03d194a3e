-- The number of 1120, raised by every change of a branch (PostgreSQL). A branch that moved to
-- another business (no request does that) changes both lists.
CREATE FUNCTION tocar_version_sedes() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP <> 'DELETE' THEN
    INSERT INTO version_sedes (id_negocio, version) VALUES (NEW.id_negocio, 1)
      ON CONFLICT (id_negocio) DO UPDATE SET version = version_sedes.version + 1;
  END IF;
  IF TG_OP = 'DELETE' OR (TG_OP = 'UPDATE' AND OLD.id_negocio IS DISTINCT FROM NEW.id_negocio) THEN
    INSERT INTO version_sedes (id_negocio, version) VALUES (OLD.id_negocio, 1)
      ON CONFLICT (id_negocio) DO UPDATE SET version = version_sedes.version + 1;
  END IF;
  RETURN NULL;
END
$$;
CREATE TRIGGER sedes_version AFTER INSERT OR UPDATE OR DELETE ON sedes FOR EACH ROW EXECUTE FUNCTION tocar_version_sedes();
