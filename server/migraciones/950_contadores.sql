-- Figures the server keeps instead of computing them on every request.
--
-- version_accesos: one number that changes with everything that decides who a caller is and what
-- it may do (accounts, roles, businesses, super-administrator accounts, revoked or deleted access
-- tokens). The server keeps each token's caller a while and uses it only while this number is the
-- one it read with it (core/llamantes.h), so a change answers from the very next request, in
-- every server process on the database. Triggers (951) raise it in the transaction of the change.
CREATE TABLE version_accesos (
  id INTEGER PRIMARY KEY,
  version BIGINT NOT NULL
);
INSERT INTO version_accesos (id, version) VALUES (1, 1);

-- The inventory cards and the product list totals of each business, kept by triggers on
-- productos (951) in the transaction of every change, so no list counts the catalogue. The stock's
-- value is each active product's positive stock times its unit cost in cents, rounded once per
-- product (productos::valorDeStock), summed.
CREATE TABLE resumen_productos (
  id_negocio BIGINT PRIMARY KEY REFERENCES negocios (id_negocio),
  cuenta_total BIGINT NOT NULL DEFAULT 0,
  cuenta_activos BIGINT NOT NULL DEFAULT 0,
  cuenta_menudeo BIGINT NOT NULL DEFAULT 0,
  cuenta_menudeo_activos BIGINT NOT NULL DEFAULT 0,
  cuenta_bajo_stock BIGINT NOT NULL DEFAULT 0,
  cuenta_con_stock BIGINT NOT NULL DEFAULT 0,
  valor_inventario NUMERIC NOT NULL DEFAULT 0
);
