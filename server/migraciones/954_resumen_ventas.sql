-- The number of sales of each business, kept by triggers on ventas (955) in the transaction of
-- every sale, so that the sales history does not count every sale of the business on every page.
CREATE TABLE resumen_ventas (
  id_negocio BIGINT PRIMARY KEY REFERENCES negocios (id_negocio),
  cuenta BIGINT NOT NULL DEFAULT 0
);
INSERT INTO resumen_ventas (id_negocio, cuenta) SELECT id_negocio, COUNT(*) FROM ventas GROUP BY id_negocio;
