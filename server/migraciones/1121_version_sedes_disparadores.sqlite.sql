-- The number of 1120, raised by every change of a branch (SQLite).
CREATE TRIGGER sedes_version_alta AFTER INSERT ON sedes
BEGIN
  UPDATE version_accesos SET version_sedes = version_sedes + 1 WHERE id = 1;
END;
CREATE TRIGGER sedes_version_cambio AFTER UPDATE ON sedes
BEGIN
  UPDATE version_accesos SET version_sedes = version_sedes + 1 WHERE id = 1;
END;
CREATE TRIGGER sedes_version_baja AFTER DELETE ON sedes
BEGIN
  UPDATE version_accesos SET version_sedes = version_sedes + 1 WHERE id = 1;
END;
