-- The login accounts of an employee work where the employee does: its branch and its
-- supernumerary flag. Accounts written before the employee's changes reached them are brought in
-- step; an employee without a branch leaves the account's own branch as it is.
UPDATE usuarios SET
  id_sede = COALESCE((SELECT e.id_sede FROM empleados e WHERE e.id_empleado = usuarios.id_empleado), usuarios.id_sede),
  es_supernumerario = (SELECT e.es_supernumerario FROM empleados e WHERE e.id_empleado = usuarios.id_empleado)
WHERE usuarios.id_empleado IS NOT NULL
  AND EXISTS (SELECT 1 FROM empleados e WHERE e.id_empleado = usuarios.id_empleado
              AND (COALESCE(e.id_sede, usuarios.id_sede, 0) <> COALESCE(usuarios.id_sede, 0)
                   OR e.es_supernumerario <> usuarios.es_supernumerario));
