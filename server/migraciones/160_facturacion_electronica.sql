-- Electronic invoicing of a business: its settings with the provider, the numbering ranges of its
-- provider account and the electronic documents it emitted.
-- The provider's client secret and password (and the software PIN) are kept only encrypted, under
-- a key that is not in the database.
CREATE TABLE fe_config (
  id_negocio BIGINT PRIMARY KEY REFERENCES negocios (id_negocio),
  activa INTEGER NOT NULL DEFAULT 0,
  ambiente TEXT NOT NULL DEFAULT 'sandbox',
  email TEXT NOT NULL DEFAULT '',
  client_id TEXT NOT NULL DEFAULT '',
  client_secret_cifrado TEXT NOT NULL DEFAULT '',
  password_cifrado TEXT NOT NULL DEFAULT '',
  pin_software_cifrado TEXT NOT NULL DEFAULT '',
  municipio_defecto TEXT NOT NULL DEFAULT '',
  rangos TEXT NOT NULL DEFAULT '{}',
  sincronizado_en TEXT,
  actualizado_en TEXT NOT NULL
);

-- A numbering DIAN authorised: a prefix, a range of numbers, its validity and (for invoices and
-- support documents) the resolution number and technical key. The numbers given so far are the
-- numbering series "fe_rango:<id_rango>" (table series): the next one is desde + its last.
CREATE TABLE fe_rangos (
  id_rango {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  ambiente TEXT NOT NULL,
  tipo TEXT NOT NULL,
  prefijo TEXT NOT NULL,
  resolucion TEXT NOT NULL DEFAULT '',
  desde BIGINT NOT NULL,
  hasta BIGINT NOT NULL,
  fecha_inicio TEXT NOT NULL,
  fecha_fin TEXT NOT NULL,
  clave_tecnica TEXT NOT NULL DEFAULT '',
  activo INTEGER NOT NULL DEFAULT 1,
  creado_en TEXT NOT NULL
);
CREATE UNIQUE INDEX fe_rangos_prefijo ON fe_rangos (id_negocio, ambiente, tipo, prefijo);

-- One electronic document per local document (a sale, a note, a payroll, ...).
CREATE TABLE fe_documentos (
  id_documento_fe {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  origen TEXT NOT NULL,
  id_origen BIGINT NOT NULL,
  tipo TEXT NOT NULL,
  ambiente TEXT NOT NULL,
  id_rango BIGINT NOT NULL REFERENCES fe_rangos (id_rango),
  prefijo TEXT NOT NULL,
  consecutivo BIGINT NOT NULL,
  numero TEXT NOT NULL,
  emitido_en TEXT NOT NULL,
  codigo TEXT NOT NULL,
  qr TEXT NOT NULL,
  qr_url TEXT NOT NULL,
  estado TEXT NOT NULL,
  mensaje TEXT NOT NULL DEFAULT '',
  intentos INTEGER NOT NULL DEFAULT 0,
  detalle TEXT NOT NULL DEFAULT '{}',
  creado_en TEXT NOT NULL,
  actualizado_en TEXT NOT NULL
);
CREATE UNIQUE INDEX fe_documentos_origen ON fe_documentos (id_negocio, origen, id_origen);
CREATE UNIQUE INDEX fe_documentos_numero ON fe_documentos (id_rango, consecutivo);
