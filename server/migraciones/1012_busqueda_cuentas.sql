-- Kept counts of the products' word index, so that a search's total does not read every match:
--  * busqueda_cuentas: for each word of a business's products, how many products have it, how many
--    of them are active, and how many are active and marked low in stock (the same marks the index
--    rows carry, 952 and 1010). A search of one word that names one word of the index reads its
--    total from one row.
--  * busqueda_pares: the pairs of words of one product that start with the same character. A word
--    typed that starts several words of the index adds up their counts only when no product has
--    two of them, which one look here tells (two words both starting with what was typed start
--    with the same character).
-- Triggers (1013) keep both in step with busqueda_terminos, whose rows of a product are written
-- and deleted, never moved to another word or product.
CREATE TABLE busqueda_cuentas (
  id_negocio BIGINT NOT NULL,
  entidad TEXT NOT NULL,
  termino TEXT NOT NULL,
  registros BIGINT NOT NULL DEFAULT 0,
  activos BIGINT NOT NULL DEFAULT 0,
  bajo_stock BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (id_negocio, entidad, termino)
);
INSERT INTO busqueda_cuentas (id_negocio, entidad, termino, registros, activos, bajo_stock)
  SELECT id_negocio, entidad, termino, COUNT(*), SUM(CASE WHEN activo = 1 THEN 1 ELSE 0 END),
    SUM(CASE WHEN activo = 1 AND bajo_stock = 1 THEN 1 ELSE 0 END)
  FROM busqueda_terminos WHERE entidad = 'producto' GROUP BY id_negocio, entidad, termino;

CREATE TABLE busqueda_pares (
  id_negocio BIGINT NOT NULL,
  entidad TEXT NOT NULL,
  id_registro BIGINT NOT NULL,
  termino_a TEXT NOT NULL,
  termino_b TEXT NOT NULL,
  PRIMARY KEY (entidad, id_registro, termino_a, termino_b)
);
CREATE INDEX busqueda_pares_terminos ON busqueda_pares (id_negocio, entidad, termino_a, termino_b);
INSERT INTO busqueda_pares (id_negocio, entidad, id_registro, termino_a, termino_b)
  SELECT DISTINCT a.id_negocio, a.entidad, a.id_registro, a.termino, b.termino
  FROM busqueda_terminos a JOIN busqueda_terminos b ON b.entidad = a.entidad AND b.id_registro = a.id_registro
    AND b.termino > a.termino AND SUBSTR(b.termino, 1, 1) = SUBSTR(a.termino, 1, 1)
  WHERE a.entidad = 'producto';
