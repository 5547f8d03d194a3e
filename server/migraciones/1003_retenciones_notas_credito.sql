-- The share of its sale's withholdings each credit note already stored takes back, as credit notes
-- record it from now on (certificados_retencion::acreditar): per withholding row of the sale, its
-- value and base over the sale's lines as credited up to and including the note, less the same up to
-- the note before; once the notes credit the whole sale, the whole row. Negative, on the note's date.
INSERT INTO retenciones_documento (id_negocio, tipo_documento, id_documento, fecha, tercero, id_tercero, nombre_tercero,
  identificacion_tercero, tipo, concepto, base_retencion, tarifa_milesimas, valor_retenido, creado_en)
SELECT s.id_negocio, 'nota_credito', s.id_nota_credito, s.fecha, s.tercero, s.id_tercero, s.nombre_tercero, s.identificacion_tercero,
  s.tipo, s.concepto, s.base, s.tarifa_milesimas, s.valor, s.creado_en
FROM (SELECT r.id_negocio, n.id_nota_credito, substr(n.fecha, 1, 10) AS fecha, r.tercero, r.id_tercero, r.nombre_tercero,
        r.identificacion_tercero, r.tipo, r.concepto, r.tarifa_milesimas, n.creado_en, r.id_retencion,
        (CASE WHEN a.hasta - n.total >= a.lineas THEN r.base_retencion
              ELSE CAST(ROUND(r.base_retencion * 1.0 * (a.hasta - n.total) / a.lineas) AS BIGINT) END)
          - (CASE WHEN a.hasta >= a.lineas THEN r.base_retencion
                  ELSE CAST(ROUND(r.base_retencion * 1.0 * a.hasta / a.lineas) AS BIGINT) END) AS base,
        (CASE WHEN a.hasta - n.total >= a.lineas THEN r.valor_retenido
              ELSE CAST(ROUND(r.valor_retenido * 1.0 * (a.hasta - n.total) / a.lineas) AS BIGINT) END)
          - (CASE WHEN a.hasta >= a.lineas THEN r.valor_retenido
                  ELSE CAST(ROUND(r.valor_retenido * 1.0 * a.hasta / a.lineas) AS BIGINT) END) AS valor
      FROM notas_credito n
      JOIN (SELECT m.id_nota_credito,
              (SELECT SUM(o.total) FROM notas_credito o WHERE o.id_venta = m.id_venta AND o.id_nota_credito <= m.id_nota_credito) AS hasta,
              (SELECT COALESCE(SUM(d.subtotal), 0) FROM venta_detalles d WHERE d.id_venta = m.id_venta) AS lineas
            FROM notas_credito m) a ON a.id_nota_credito = n.id_nota_credito
      JOIN retenciones_documento r ON r.tipo_documento = 'venta' AND r.id_documento = n.id_venta AND r.tercero = 'cliente') s
WHERE s.base <> 0 OR s.valor <> 0
ORDER BY s.id_nota_credito, s.id_retencion;
