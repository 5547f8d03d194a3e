-- Kept counts of pairs of words of the products, so that a search of two words tells its total
-- without reading its matches: for two words that many products have (a word is marked, con_pares,
-- once 32 products have it, and stays marked), how many products have both, how many of those are
-- active, and how many are active and marked low in stock (the marks of busqueda_cuentas). A word
-- with fewer products is counted from its rows, which are few. The pair's two words are in text
-- order (termino_a < termino_b). Triggers (1081) keep them in step with busqueda_terminos and with
-- the products' state.
ALTER TABLE busqueda_cuentas ADD COLUMN con_pares INTEGER NOT NULL DEFAULT 0;
CREATE TABLE busqueda_pares_cuentas (
  id_negocio BIGINT NOT NULL,
  entidad TEXT NOT NULL,
  termino_a TEXT NOT NULL,
  termino_b TEXT NOT NULL,
  registros BIGINT NOT NULL DEFAULT 0,
  activos BIGINT NOT NULL DEFAULT 0,
  bajo_stock BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (id_negocio, entidad, termino_a, termino_b)
);
UPDATE busqueda_cuentas SET con_pares = 1 WHERE entidad = 'producto' AND registros >= 32;
INSERT INTO busqueda_pares_cuentas (id_negocio, entidad, termino_a, termino_b, registros, activos, bajo_stock)
  SELECT a.id_negocio, a.entidad, a.termino, b.termino, COUNT(*), SUM(CASE WHEN a.activo = 1 THEN 1 ELSE 0 END),
    SUM(CASE WHEN a.activo = 1 AND a.bajo_stock = 1 THEN 1 ELSE 0 END)
  FROM busqueda_terminos a
    JOIN busqueda_terminos b ON b.entidad = a.entidad AND b.id_registro = a.id_registro AND b.termino > a.termino
    JOIN busqueda_cuentas ca ON ca.id_negocio = a.id_negocio AND ca.entidad = a.entidad AND ca.termino = a.termino
    JOIN busqueda_cuentas cb ON cb.id_negocio = a.id_negocio AND cb.entidad = a.entidad AND cb.termino = b.termino
  WHERE a.entidad = 'producto' AND ca.con_pares = 1 AND cb.con_pares = 1
  GROUP BY a.id_negocio, a.entidad, a.termino, b.termino;
