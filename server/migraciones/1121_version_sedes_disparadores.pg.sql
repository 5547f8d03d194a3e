-- The number of 1120, raised by every change of a branch (PostgreSQL): once per statement, however
-- many branches it changed.
CREATE FUNCTION tocar_version_sedes() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  UPDATE version_accesos SET version_sedes = version_sedes + 1 WHERE id = 1;
  RETURN NULL;
END
$$;
CREATE TRIGGER sedes_version AFTER INSERT OR UPDATE OR DELETE ON sedes FOR EACH STATEMENT EXECUTE FUNCTION tocar_version_sedes();
