-- Suppliers of a business (master data of purchasing). Flags hold 0/1.
-- nit is kept as typed; nit_clave (upper case, without dots, dashes or blanks) is what makes a
-- supplier unique within the business, so "900.123.456-7" and "9001234567" are the same one.
-- nombre_empresa is stored in upper case. departamento_empresa and ciudad_empresa are NULL when
-- not chosen.
CREATE TABLE proveedores (
  id_proveedor {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  codigo_comercial TEXT NOT NULL,
  nit TEXT NOT NULL,
  nit_clave TEXT NOT NULL,
  nombre_empresa TEXT NOT NULL,
  -- lower-case, accent-free name: the sort key of lists
  nombre_orden TEXT NOT NULL,
  tipo_persona TEXT NOT NULL DEFAULT 'juridica',
  departamento_empresa TEXT,
  ciudad_empresa TEXT,
  direccion_empresa TEXT NOT NULL DEFAULT '',
  obligado_facturar INTEGER NOT NULL DEFAULT 1,
  vendedor_nombre TEXT NOT NULL DEFAULT '',
  vendedor_telefono TEXT NOT NULL DEFAULT '',
  vendedor_email TEXT NOT NULL DEFAULT '',
  activo INTEGER NOT NULL DEFAULT 1,
  creado_en TEXT NOT NULL,
  actualizado_en TEXT NOT NULL
);
CREATE UNIQUE INDEX proveedores_nit ON proveedores (id_negocio, nit_clave);
CREATE UNIQUE INDEX proveedores_codigo ON proveedores (id_negocio, codigo_comercial);
CREATE INDEX proveedores_nombre ON proveedores (id_negocio, nombre_orden, id_proveedor, activo);
CREATE INDEX proveedores_creado ON proveedores (id_negocio, creado_en);
