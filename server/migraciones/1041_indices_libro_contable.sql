-- The accounting reports read each kind of document of one business within a period: the
-- register's movements, its shift closes and the instalments on receivables and payables are
-- found by their business and date instead of read whole.
CREATE INDEX caja_movimientos_negocio_fecha ON caja_movimientos (id_negocio, fecha);
CREATE INDEX caja_sesiones_negocio_cierre ON caja_sesiones (id_negocio, fecha_cierre);
CREATE INDEX abonos_cxc_negocio_fecha ON abonos_cxc (id_negocio, fecha);
CREATE INDEX abonos_cxp_negocio_fecha ON abonos_cxp (id_negocio, fecha);
