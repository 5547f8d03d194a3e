-- ICA (industria y comercio) tariffs: one per business, municipality (DANE code) and CIIU activity.
-- The rate is quoted per thousand and kept in thousandths of a per-mil point (7.5 per mil = 7500),
-- so it stays exact on both engines.
CREATE TABLE tarifas_ica (
  id_tarifa_ica {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  municipality_id BIGINT NOT NULL,
  codigo_actividad TEXT NOT NULL,
  nombre_actividad TEXT NOT NULL,
  tarifa_milesimas BIGINT NOT NULL,
  activa INTEGER NOT NULL DEFAULT 1,
  creado_en TEXT NOT NULL,
  actualizado_en TEXT
);
CREATE UNIQUE INDEX tarifas_ica_unica ON tarifas_ica (id_negocio, municipality_id, codigo_actividad);
