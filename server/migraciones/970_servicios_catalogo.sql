-- The service catalogue (in restaurant mode, the menu): categories of services, the columns the
-- service editor keeps beside what selling reads, the supply recipe of a service, and the
-- modifier groups of a dish with their options and each option's own supplies.
-- Money columns are {{DINERO}} (integer cents); flags hold 0/1.

-- nombre_clave (lower-case, accent-free) makes a category's name unique within the business.
CREATE TABLE servicio_categorias (
  id_categoria {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  nombre TEXT NOT NULL,
  nombre_clave TEXT NOT NULL,
  creado_en TEXT NOT NULL
);
CREATE UNIQUE INDEX servicio_categorias_nombre ON servicio_categorias (id_negocio, nombre_clave);

-- precio_minimo, costo_mano_obra, costo_indirecto and duracion_estimada_min are NULL when not
-- given. id_estacion is the kitchen station of a dish (restaurant mode), NULL without one.
ALTER TABLE servicios ADD COLUMN id_categoria BIGINT REFERENCES servicio_categorias (id_categoria);
ALTER TABLE servicios ADD COLUMN precio_minimo {{DINERO}};
ALTER TABLE servicios ADD COLUMN costo_mano_obra {{DINERO}};
ALTER TABLE servicios ADD COLUMN costo_indirecto {{DINERO}};
ALTER TABLE servicios ADD COLUMN duracion_estimada_min INTEGER;
ALTER TABLE servicios ADD COLUMN id_estacion BIGINT;
CREATE INDEX servicios_categoria ON servicios (id_negocio, id_categoria);
CREATE INDEX servicios_codigo_orden ON servicios (id_negocio, codigo_comercial, id_servicio);
CREATE INDEX servicios_precio ON servicios (id_negocio, precio_venta, id_servicio);

-- The supplies one unit of a service consumes, in the recipe's order. A product appears once in
-- a recipe. opcional: the technician decides whether it was used; descontar_al_vender: selling
-- the service takes it out of stock (else it only counts for the cost).
CREATE TABLE servicio_insumos (
  id_servicio BIGINT NOT NULL REFERENCES servicios (id_servicio),
  id_producto BIGINT NOT NULL REFERENCES productos (id_producto),
  posicion INTEGER NOT NULL,
  cantidad DOUBLE PRECISION NOT NULL,
  opcional INTEGER NOT NULL DEFAULT 0,
  descontar_al_vender INTEGER NOT NULL DEFAULT 1,
  PRIMARY KEY (id_servicio, id_producto)
);
CREATE INDEX servicio_insumos_producto ON servicio_insumos (id_producto);

-- Modifier groups of a dish (doneness, extras...). min_selecciones is 1 for an obligatory group,
-- else 0; max_selecciones 1 is a single choice, NULL any number. A deleted group or option is
-- only deactivated: orders already taken may name it.
CREATE TABLE servicio_modificador_grupos (
  id_modificador_grupo {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_servicio BIGINT NOT NULL REFERENCES servicios (id_servicio),
  nombre TEXT NOT NULL,
  obligatorio INTEGER NOT NULL DEFAULT 0,
  min_selecciones INTEGER NOT NULL DEFAULT 0,
  max_selecciones INTEGER,
  activo INTEGER NOT NULL DEFAULT 1,
  creado_en TEXT NOT NULL,
  actualizado_en TEXT NOT NULL
);
CREATE INDEX servicio_modificador_grupos_servicio ON servicio_modificador_grupos (id_servicio, id_modificador_grupo);

-- delta_precio is signed: what choosing the option adds to the dish's price.
CREATE TABLE servicio_modificadores (
  id_modificador {{PK}},
  id_negocio BIGINT NOT NULL REFERENCES negocios (id_negocio),
  id_modificador_grupo BIGINT NOT NULL REFERENCES servicio_modificador_grupos (id_modificador_grupo),
  nombre TEXT NOT NULL,
  delta_precio {{DINERO}} NOT NULL DEFAULT 0,
  activo INTEGER NOT NULL DEFAULT 1,
  creado_en TEXT NOT NULL,
  actualizado_en TEXT NOT NULL
);
CREATE INDEX servicio_modificadores_grupo ON servicio_modificadores (id_modificador_grupo, id_modificador);

-- The supplies an option consumes besides the dish's recipe (same meaning as servicio_insumos).
CREATE TABLE servicio_modificador_insumos (
  id_modificador BIGINT NOT NULL REFERENCES servicio_modificadores (id_modificador),
  id_producto BIGINT NOT NULL REFERENCES productos (id_producto),
  posicion INTEGER NOT NULL,
  cantidad DOUBLE PRECISION NOT NULL,
  opcional INTEGER NOT NULL DEFAULT 0,
  descontar_al_vender INTEGER NOT NULL DEFAULT 1,
  PRIMARY KEY (id_modificador, id_producto)
);
CREATE INDEX servicio_modificador_insumos_producto ON servicio_modificador_insumos (id_producto);
