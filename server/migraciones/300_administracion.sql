-- Business administration: the business logo, and the lookups the accounts and roles lists make.
-- The logo is a data URI (PNG or JPEG, base64) kept apart so reads of the business row stay small.
CREATE TABLE negocio_logos (
  id_negocio BIGINT PRIMARY KEY REFERENCES negocios (id_negocio),
  logo TEXT NOT NULL,
  actualizado_en TEXT NOT NULL
);

-- Last sign-in of an account (the newest INICIAR_SESION entry of its audit trail) and whether it
-- ever acted at all.
CREATE INDEX auditoria_usuario_accion ON auditoria (id_usuario, accion, fecha);

-- Accounts per role (roles in use cannot be deleted) and per employee (one account each).
CREATE INDEX usuarios_rol ON usuarios (id_rol);
CREATE INDEX usuarios_empleado ON usuarios (id_empleado);
