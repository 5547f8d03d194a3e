-- The business's row of resumen_ventas (954) is changed when the sale's transaction commits, not
-- when its row is written: every sale of a business changes that one row, and a change made at the
-- insert held the row, and so every other sale of the business, until the whole sale had been
-- written. A deferred trigger takes the row for the commit alone. The count stays exact: the row
-- changes in the same transaction as the sale, only later in it (nothing reads the count inside a
-- sale's own transaction).
DROP TRIGGER ventas_resumen_alta_baja ON ventas;
CREATE CONSTRAINT TRIGGER ventas_resumen_alta_baja AFTER INSERT OR DELETE ON ventas
  DEFERRABLE INITIALLY DEFERRED
  FOR EACH ROW EXECUTE FUNCTION resumen_ventas_cambio();
