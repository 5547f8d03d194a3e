-- The counts are rebuilt at the end of an import, inside the transaction that wrote the
-- import's words. The planner still has the statistics of before the import (often an empty
-- business), takes the word table for a handful of rows and joins it with itself in nested
-- loops: at 50,000 products that ran for tens of minutes. Without nested loops it hashes or
-- merges the words in a few seconds, whatever the statistics say. A later CREATE OR REPLACE
-- of this function must keep this setting.
ALTER FUNCTION rehacer_busqueda_cuentas(BIGINT) SET enable_nestloop = off;
