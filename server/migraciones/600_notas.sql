-- Credit notes (returns and annulments of a sale) and debit notes (extra charges on a sale), with
-- their lines. Money columns are {{DINERO}} (integer cents); quantities are real numbers.
-- estado_dian follows the sale: NULL for an internal document, 'pendiente' while the note (or its
-- sale) waits for DIAN, 'emitida' or 'rechazada'. busqueda holds the lower-case, accent-free
-- texts a list search matches (codes and the customer).

-- retenciones: the share of the sale's withholdings the note carries (not refunded);
-- valor_devuelto = total - retenciones. Of it, abono_cxc lowered the sale's receivable and the
-- rest went back to the customer: reembolso_efectivo from the register, reembolso_otro by other means.
CREATE TABLE notas_credito (
  id_nota_credito {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_venta BIGINT NOT NULL REFERENCES ventas (id_venta),
  id_usuario BIGINT REFERENCES usuarios (id_usuario),
  nombre_usuario TEXT NOT NULL DEFAULT '',
  numero BIGINT NOT NULL,
  codigo_comercial TEXT NOT NULL,
  fecha TEXT NOT NULL,
  tipo TEXT NOT NULL,
  motivo_codigo TEXT NOT NULL,
  motivo_nombre TEXT NOT NULL,
  motivo_descripcion TEXT NOT NULL DEFAULT '',
  subtotal {{DINERO}} NOT NULL,
  iva {{DINERO}} NOT NULL,
  inc {{DINERO}} NOT NULL DEFAULT 0,
  total {{DINERO}} NOT NULL,
  retenciones {{DINERO}} NOT NULL DEFAULT 0,
  valor_devuelto {{DINERO}} NOT NULL,
  abono_cxc {{DINERO}} NOT NULL DEFAULT 0,
  reembolso_abonos TEXT,
  reembolso_efectivo {{DINERO}} NOT NULL DEFAULT 0,
  reembolso_otro {{DINERO}} NOT NULL DEFAULT 0,
  id_caja_sesion BIGINT REFERENCES caja_sesiones (id_caja_sesion),
  estado_dian TEXT,
  numero_dian TEXT,
  cude TEXT,
  qr_url TEXT,
  dian_mensaje TEXT,
  busqueda TEXT NOT NULL DEFAULT '',
  creado_en TEXT NOT NULL
);
CREATE UNIQUE INDEX notas_credito_numero ON notas_credito (id_negocio, numero);
CREATE INDEX notas_credito_lista ON notas_credito (id_negocio, fecha, id_nota_credito);
CREATE INDEX notas_credito_venta ON notas_credito (id_venta);

-- subtotal is the credited value with its tax; base + impuesto = subtotal.
CREATE TABLE nota_credito_detalles (
  id_detalle {{PK}},
  id_nota_credito BIGINT NOT NULL REFERENCES notas_credito (id_nota_credito),
  posicion INTEGER NOT NULL,
  tipo_item TEXT NOT NULL,
  id_producto BIGINT REFERENCES productos (id_producto),
  id_servicio BIGINT REFERENCES servicios (id_servicio),
  nombre TEXT NOT NULL,
  cantidad DOUBLE PRECISION NOT NULL,
  subtotal {{DINERO}} NOT NULL,
  base {{DINERO}} NOT NULL,
  impuesto {{DINERO}} NOT NULL,
  iva_rate DOUBLE PRECISION NOT NULL,
  tributo TEXT NOT NULL DEFAULT 'IVA'
);
CREATE INDEX nota_credito_detalles_nota ON nota_credito_detalles (id_nota_credito, posicion);

-- metodo_cobro: efectivo (into the user's open register), no_efectivo (outside the system) or
-- cxc (added to the sale's receivable).
CREATE TABLE notas_debito (
  id_nota_debito {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_venta BIGINT NOT NULL REFERENCES ventas (id_venta),
  id_usuario BIGINT REFERENCES usuarios (id_usuario),
  nombre_usuario TEXT NOT NULL DEFAULT '',
  numero BIGINT NOT NULL,
  codigo_comercial TEXT NOT NULL,
  fecha TEXT NOT NULL,
  motivo_codigo TEXT NOT NULL,
  motivo_nombre TEXT NOT NULL,
  motivo_descripcion TEXT NOT NULL DEFAULT '',
  metodo_cobro TEXT NOT NULL,
  subtotal {{DINERO}} NOT NULL,
  iva {{DINERO}} NOT NULL,
  inc {{DINERO}} NOT NULL DEFAULT 0,
  total {{DINERO}} NOT NULL,
  id_caja_sesion BIGINT REFERENCES caja_sesiones (id_caja_sesion),
  estado_dian TEXT,
  numero_dian TEXT,
  cude TEXT,
  qr_url TEXT,
  dian_mensaje TEXT,
  busqueda TEXT NOT NULL DEFAULT '',
  creado_en TEXT NOT NULL
);
CREATE UNIQUE INDEX notas_debito_numero ON notas_debito (id_negocio, numero);
CREATE INDEX notas_debito_lista ON notas_debito (id_negocio, fecha, id_nota_debito);
CREATE INDEX notas_debito_venta ON notas_debito (id_venta);

CREATE TABLE nota_debito_detalles (
  id_detalle {{PK}},
  id_nota_debito BIGINT NOT NULL REFERENCES notas_debito (id_nota_debito),
  posicion INTEGER NOT NULL,
  concepto TEXT NOT NULL,
  cantidad DOUBLE PRECISION NOT NULL,
  subtotal {{DINERO}} NOT NULL,
  base {{DINERO}} NOT NULL,
  impuesto {{DINERO}} NOT NULL,
  iva_rate DOUBLE PRECISION NOT NULL,
  tributo TEXT NOT NULL DEFAULT 'IVA'
);
CREATE INDEX nota_debito_detalles_nota ON nota_debito_detalles (id_nota_debito, posicion);
