-- Accounts of the chart (PUC) a business posts each accounting concept to, when its accountant
-- uses other accounts than the standard ones. A concept without a row uses the standard account.
CREATE TABLE cuentas_contables (
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  concepto TEXT NOT NULL,
  codigo TEXT NOT NULL,
  nombre TEXT NOT NULL,
  actualizado_en TEXT NOT NULL,
  PRIMARY KEY (id_negocio, concepto)
);
