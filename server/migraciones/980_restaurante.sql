-- Restaurant: the floor (zones and tables), the kitchen stations, and the table accounts and
-- orders without a table with their lines. Money columns are {{DINERO}} (integer cents); flags
-- hold 0/1; date-times are local ISO text on the business's clock.

-- Zones of the floor; a deleted zone stays inactive (with its tables) for the history.
CREATE TABLE zonas_salon (
  id_zona {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  nombre TEXT NOT NULL,
  orden INTEGER NOT NULL DEFAULT 0,
  id_sede BIGINT,
  activa INTEGER NOT NULL DEFAULT 1,
  creado_en TEXT NOT NULL
);
CREATE INDEX zonas_salon_negocio ON zonas_salon (id_negocio, activa, orden, id_zona);

CREATE TABLE mesas_salon (
  id_mesa {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_zona BIGINT NOT NULL REFERENCES zonas_salon (id_zona),
  nombre TEXT NOT NULL,
  capacidad INTEGER NOT NULL DEFAULT 4,
  activa INTEGER NOT NULL DEFAULT 1,
  creado_en TEXT NOT NULL
);
CREATE INDEX mesas_salon_zona ON mesas_salon (id_zona, id_mesa);

-- Kitchen stations (grill, cold kitchen, bar): the columns of the kitchen board.
CREATE TABLE estaciones_cocina (
  id_estacion {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  nombre TEXT NOT NULL,
  orden INTEGER NOT NULL DEFAULT 0,
  activa INTEGER NOT NULL DEFAULT 1,
  creado_en TEXT NOT NULL
);
CREATE INDEX estaciones_cocina_negocio ON estaciones_cocina (id_negocio, activa, orden, id_estacion);

-- A table account, or a take-away (llevar) or delivery (domicilio) order without a table.
-- estado: abierta | cerrada (charged into id_venta) | anulada | unida (merged into id_cuenta_destino).
CREATE TABLE cuentas_mesa (
  id_cuenta_mesa {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_mesa BIGINT REFERENCES mesas_salon (id_mesa),
  tipo_pedido TEXT NOT NULL DEFAULT 'mesa',
  estado TEXT NOT NULL DEFAULT 'abierta',
  comensales INTEGER,
  abierta_en TEXT NOT NULL,
  cerrada_en TEXT,
  motivo_anulacion TEXT,
  id_empleado_mesero BIGINT REFERENCES empleados (id_empleado),
  nombre_receptor TEXT NOT NULL DEFAULT '',
  telefono_contacto TEXT NOT NULL DEFAULT '',
  direccion_entrega TEXT NOT NULL DEFAULT '',
  id_empleado_repartidor BIGINT REFERENCES empleados (id_empleado),
  cargo_envio {{DINERO}} NOT NULL DEFAULT 0,
  id_cuenta_destino BIGINT,
  id_venta BIGINT REFERENCES ventas (id_venta),
  id_usuario BIGINT NOT NULL
);
CREATE INDEX cuentas_mesa_negocio ON cuentas_mesa (id_negocio, estado, id_cuenta_mesa);
CREATE INDEX cuentas_mesa_mesa ON cuentas_mesa (id_mesa, estado);

-- Lines of an account. estado_linea: pedida | en_preparacion | lista | servida | anulada.
-- numero_tanda is the round that took the line to the kitchen (NULL while only ordered).
-- modificadores: JSON list of {id_modificador, nombre, delta_precio}; precio_unitario includes them.
CREATE TABLE cuenta_mesa_lineas (
  id_detalle_cuenta_mesa {{PK}},
  id_cuenta_mesa BIGINT NOT NULL REFERENCES cuentas_mesa (id_cuenta_mesa),
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  tipo_item TEXT NOT NULL,
  id_producto BIGINT REFERENCES productos (id_producto),
  id_servicio BIGINT REFERENCES servicios (id_servicio),
  nombre_item TEXT NOT NULL,
  cantidad DOUBLE PRECISION NOT NULL,
  precio_unitario {{DINERO}} NOT NULL,
  estado_linea TEXT NOT NULL DEFAULT 'pedida',
  numero_tanda INTEGER,
  nota_libre TEXT NOT NULL DEFAULT '',
  modificadores TEXT NOT NULL DEFAULT '[]',
  id_estacion BIGINT REFERENCES estaciones_cocina (id_estacion),
  enviado_cocina_en TEXT,
  motivo_anulacion TEXT,
  creado_en TEXT NOT NULL
);
CREATE INDEX cuenta_mesa_lineas_cuenta ON cuenta_mesa_lineas (id_cuenta_mesa, id_detalle_cuenta_mesa);
CREATE INDEX cuenta_mesa_lineas_cocina ON cuenta_mesa_lineas (id_negocio, estado_linea, enviado_cocina_en);

-- The service that carries a delivery charge into the sale of a delivery order; the menu never
-- offers it.
ALTER TABLE servicios ADD COLUMN es_cargo_envio INTEGER NOT NULL DEFAULT 0;
