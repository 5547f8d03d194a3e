-- A supplier's invoice is registered once: each purchase keeps the comparison key of its invoice
-- number (core/claves.h: case folded, so "fv-10" is "FV-10" on both engines) under a unique index
-- per supplier. A purchase returned in full gives its number back (no key), so the invoice can be
-- registered again. The server fills the keys of existing purchases at start; of two old ones with
-- the same number only the first gets it, so existing data never stops this index.
ALTER TABLE compras ADD COLUMN numero_factura_clave TEXT;
CREATE UNIQUE INDEX compras_factura_clave ON compras (id_proveedor, numero_factura_clave);
