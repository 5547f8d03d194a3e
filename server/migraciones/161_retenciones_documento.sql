-- Withholdings practised on documents, one row per withholding: on a sale, a quotation or a
-- service order the withheld party is the customer; on a purchase or a support document, the
-- supplier. The documents write their rows when they are registered (modulos/certificados_retencion.h);
-- the withholding certificates read them. The party's name and identification are kept as they
-- were on the document. The rate is kept in thousandths of a percent (0.966 % = 966).
CREATE TABLE retenciones_documento (
  id_retencion {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  tipo_documento TEXT NOT NULL,
  id_documento BIGINT NOT NULL,
  fecha TEXT NOT NULL,
  tercero TEXT NOT NULL,
  id_tercero BIGINT,
  nombre_tercero TEXT NOT NULL,
  identificacion_tercero TEXT NOT NULL,
  tipo TEXT NOT NULL,
  concepto TEXT NOT NULL DEFAULT '',
  base_retencion {{DINERO}} NOT NULL,
  tarifa_milesimas BIGINT NOT NULL,
  valor_retenido {{DINERO}} NOT NULL,
  creado_en TEXT NOT NULL
);
CREATE INDEX retenciones_documento_doc ON retenciones_documento (tipo_documento, id_documento);
CREATE INDEX retenciones_documento_tercero ON retenciones_documento (id_negocio, tercero, id_tercero, fecha);
