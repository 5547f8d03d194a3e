-- What each credit-note line takes back of its sale's cost: the share of the cost of the sale's
-- lines of that item that the note credits, over the quantity credited up to and including the
-- note, less the same up to the note before; the note that credits the last of an item takes what
-- is left. The notes already stored get theirs from the costs their sales kept.
ALTER TABLE nota_credito_detalles ADD COLUMN costo {{DINERO}} NOT NULL DEFAULT 0;
UPDATE nota_credito_detalles SET costo = s.costo
FROM (SELECT a.id_detalle,
        (CASE WHEN a.hasta >= a.vendido - 0.000001 THEN a.costo_item
              ELSE CAST(ROUND(a.costo_item * CAST(a.hasta AS NUMERIC) / CAST(a.vendido AS NUMERIC)) AS BIGINT) END)
          - (CASE WHEN a.hasta - a.cantidad >= a.vendido - 0.000001 THEN a.costo_item
                  ELSE CAST(ROUND(a.costo_item * CAST(a.hasta - a.cantidad AS NUMERIC) / CAST(a.vendido AS NUMERIC)) AS BIGINT) END) AS costo
      FROM (SELECT d.id_detalle, d.cantidad,
              (SELECT SUM(o.cantidad) FROM nota_credito_detalles o JOIN notas_credito m ON m.id_nota_credito = o.id_nota_credito
                WHERE m.id_venta = n.id_venta AND m.id_nota_credito <= n.id_nota_credito AND o.tipo_item = d.tipo_item
                  AND COALESCE(o.id_producto, 0) = COALESCE(d.id_producto, 0) AND COALESCE(o.id_servicio, 0) = COALESCE(d.id_servicio, 0)) AS hasta,
              (SELECT SUM(v.cantidad) FROM venta_detalles v
                WHERE v.id_venta = n.id_venta AND v.tipo_item = d.tipo_item
                  AND COALESCE(v.id_producto, 0) = COALESCE(d.id_producto, 0) AND COALESCE(v.id_servicio, 0) = COALESCE(d.id_servicio, 0)) AS vendido,
              (SELECT SUM(v.costo) FROM venta_detalles v
                WHERE v.id_venta = n.id_venta AND v.tipo_item = d.tipo_item
                  AND COALESCE(v.id_producto, 0) = COALESCE(d.id_producto, 0) AND COALESCE(v.id_servicio, 0) = COALESCE(d.id_servicio, 0)) AS costo_item
            FROM nota_credito_detalles d JOIN notas_credito n ON n.id_nota_credito = d.id_nota_credito) a
      WHERE a.vendido > 0) s
WHERE s.id_detalle = nota_credito_detalles.id_detalle AND s.costo > 0;
