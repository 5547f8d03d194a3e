-- The supplies a sale took out of stock for the services it sold (each service's recipe lines
-- marked to be discounted, and those of the modifier options chosen with it), per sale, service
-- and product. A credit note gives back the share of them that matches the share of the service
-- it credits, from what was taken then, whatever the recipe says today.
CREATE TABLE venta_insumos (
  id_venta BIGINT NOT NULL REFERENCES ventas (id_venta),
  id_servicio BIGINT NOT NULL REFERENCES servicios (id_servicio),
  id_producto BIGINT NOT NULL REFERENCES productos (id_producto),
  -- the quantity taken, in the product's units (packages)
  cantidad DOUBLE PRECISION NOT NULL,
  PRIMARY KEY (id_venta, id_servicio, id_producto)
);
CREATE INDEX venta_insumos_producto ON venta_insumos (id_producto);
