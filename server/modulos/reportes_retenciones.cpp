// The withholdings reports: those customers made to the business ("/api/reportes/retenciones") and
// those it made to its suppliers ("/api/reportes/retenciones-practicadas").
#include "modulos/reportes.h"

#include "core/base_datos.h"
#include "core/http.h"

namespace reportes {
namespace {

QString nombreTipoRetencion(const QString &tipo)
{
    // Any type other than "iva" or "ica", including an empty one, is shown as withholding at the
    // source.
    if (tipo == QStringLiteral("iva"))
        return QStringLiteral("ReteIVA");
    if (tipo == QStringLiteral("ica"))
        return QStringLiteral("ReteICA");
    return QStringLiteral("Retención en la fuente");
}

// SQL over "r", a row of retenciones_documento the reports list: the code its document goes by
// (VEN-…, a credit note's own code, COM-…, DVC-…, DS-…, "Anulación DS-…" for a support document's
// annulment); null when the document is gone.
QString codigoDocumentoRetencion()
{
    // Builds a subquery that reads codigo_comercial from the row of tabla whose id column equals
    // r.id_documento.
    const auto de = [](const char *tabla, const char *id) {
        return QStringLiteral("(SELECT codigo_comercial FROM %1 WHERE %2 = r.id_documento)").arg(QLatin1String(tabla), QLatin1String(id));
    };
    // The CASE has no ELSE, so an unlisted document type gives null. The annulment reuses the
    // support-document subquery (%5 appears twice); concatenating a null code gives null.
    return QStringLiteral("CASE r.tipo_documento WHEN 'venta' THEN %1 WHEN 'nota_credito' THEN %2 "
                          "WHEN 'compra' THEN %3 WHEN 'devolucion_compra' THEN %4 WHEN 'documento_soporte' THEN %5 "
                          "WHEN 'anulacion_soporte' THEN 'Anulación ' || %5 END")
        .arg(de("ventas", "id_venta"), de("notas_credito", "id_nota_credito"), de("compras", "id_compra"),
             de("devoluciones_compra", "id_devolucion"), de("documentos_soporte", "id_documento_soporte"));
}

}

// Withholdings of the period: those customers made to the business ("cliente") or those the
// business made to its suppliers ("proveedor"); one per row, by kind or by third party.
// A customer withholds on what it is invoiced: its sales, less what their credit notes take back.
// A quotation's or a service order's rows are what it would withhold, for the document's own
// certificate; an order once invoiced withholds through its sale.
Respuesta retencionesDe(Contexto &c, const QString &tercero)
{
    // Only "proveedor" selects the supplier side. Any other value is the customer side, and it is
    // still bound as :t.
    const bool aProveedores = tercero == QStringLiteral("proveedor");
    const Periodo per = Periodo::leer(c);
    const QString porTercero = aProveedores ? QStringLiteral("proveedor") : QStringLiteral("tercero");
    // Suppliers can be listed in general or per supplier; customers can also be grouped per
    // withholding type.
    const QString agrupar = agrupacion(c, aProveedores ? QStringList{QStringLiteral("general"), porTercero}
                                                       : QStringList{QStringLiteral("general"), QStringLiteral("tipo"), porTercero});
    QStringList cond{QStringLiteral("r.id_negocio = :n"), QStringLiteral("r.tercero = :t")};
    // The customer side keeps only sales and credit notes. The supplier side takes every document
    // type stored with that tercero.
    if (!aProveedores)
        cond << QStringLiteral("r.tipo_documento IN ('venta', 'nota_credito')");
    ParametrosLista p{{QStringLiteral(":n"), c.negocio()}, {QStringLiteral(":t"), tercero}};
    // The period adds its date conditions on r.fecha to both cond and p, and the WHERE is joined
    // from them afterwards.
    per.condiciones(QStringLiteral("r.fecha"), cond, p);
    const QString where = cond.join(QStringLiteral(" AND "));
    const QString titulo = aProveedores ? QStringLiteral("Retenciones practicadas") : QStringLiteral("Retenciones");
    const QString etiquetaTercero = aProveedores ? QStringLiteral("Proveedor") : QStringLiteral("Tercero");
    QJsonArray filas;
    Dinero base, valor;
    // The general grouping lists one row per stored withholding.
    if (agrupar == QStringLiteral("general")) {
        for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT r.fecha, r.tipo_documento, r.id_documento, r.nombre_tercero, "
                                                             "r.identificacion_tercero, r.tipo, r.concepto, r.base_retencion, "
                                                             "r.tarifa_milesimas, r.valor_retenido, %1 AS codigo FROM retenciones_documento r "
                                                             "WHERE %2 ORDER BY r.fecha, r.id_retencion")
                                                  .arg(codigoDocumentoRetencion(), where),
                                              p)) {
            const QJsonObject d = x.toObject();
            // When the code is empty, the row shows the document type and id instead, for example
            // "venta #42".
            const QString codigo = v(d, "codigo");
            filas.append(QJsonObject{{QStringLiteral("fecha"), j(d, "fecha")},
                                     {QStringLiteral("documento"), !codigo.isEmpty() ? codigo
                                                                                     : QStringLiteral("%1 #%2").arg(v(d, "tipo_documento")).arg(j(d, "id_documento").toInteger())},
                                     {QStringLiteral("tercero"), j(d, "nombre_tercero")},
                                     {QStringLiteral("identificacion"), j(d, "identificacion_tercero")},
                                     {QStringLiteral("tipo"), nombreTipoRetencion(v(d, "tipo"))},
                                     {QStringLiteral("concepto"), j(d, "concepto")},
                                     {QStringLiteral("base"), pesos(j(d, "base_retencion"))},
                                     {QStringLiteral("tarifa"), j(d, "tarifa_milesimas").toDouble() / 1000.0},
                                     {QStringLiteral("valor"), pesos(j(d, "valor_retenido"))}});
            // The totals are summed as Dinero from the same fields the rows show.
            base += dinero(j(d, "base_retencion"));
            valor += dinero(j(d, "valor_retenido"));
        }
        const QJsonArray cols{columna(QStringLiteral("fecha"), QStringLiteral("Fecha"), QStringLiteral("fecha")),
                              columna(QStringLiteral("documento"), QStringLiteral("Documento")),
                              columna(QStringLiteral("tercero"), etiquetaTercero),
                              columna(QStringLiteral("identificacion"), QStringLiteral("Identificación")),
                              columna(QStringLiteral("tipo"), QStringLiteral("Tipo")),
                              columna(QStringLiteral("concepto"), QStringLiteral("Concepto")),
                              columna(QStringLiteral("base"), QStringLiteral("Base"), QStringLiteral("moneda"), QStringLiteral("der")),
                              columna(QStringLiteral("tarifa"), QStringLiteral("Tarifa"), QStringLiteral("porcentaje"), QStringLiteral("der")),
                              columna(QStringLiteral("valor"), QStringLiteral("Retenido"), QStringLiteral("moneda"), QStringLiteral("der"))};
        return Respuesta::ok(documento(titulo, per, cols, filas,
                                       filas.isEmpty() ? QJsonObject()
                                                       : QJsonObject{{QStringLiteral("base"), base.aJson()}, {QStringLiteral("valor"), valor.aJson()}}));
    }
    // Any grouping other than general is treated here as per type or per third party.
    const bool porTipo = agrupar == QStringLiteral("tipo");
    // Per type, the key and the label are the stored type code, translated later, and the
    // identification is blank. Per third party, MAX picks one name and one identification for each
    // group.
    const QString select = porTipo ? QStringLiteral("r.tipo AS k, r.tipo AS etiqueta, '' AS identificacion")
                                   : QStringLiteral("r.id_tercero AS k, MAX(r.nombre_tercero) AS etiqueta, MAX(r.identificacion_tercero) AS identificacion");
    // Third parties are grouped by id and name, so one id stored under two names gives two rows.
    const QString grupo = porTipo ? QStringLiteral("r.tipo") : QStringLiteral("r.id_tercero, r.nombre_tercero");
    // A group whose rows cancel out (a purchase returned in full within the period, a support
    // document annulled in it) withheld nothing there and is left out.
    for (const QJsonValue &x : c.db.filas(QStringLiteral("SELECT %1, COUNT(*) AS n, SUM(r.base_retencion) AS base, SUM(r.valor_retenido) AS valor "
                                                         "FROM retenciones_documento r WHERE %2 GROUP BY %3 "
                                                         "HAVING SUM(r.base_retencion) <> 0 OR SUM(r.valor_retenido) <> 0 ORDER BY etiqueta")
                                              .arg(select, where, grupo),
                                          p)) {
        const QJsonObject d = x.toObject();
        // Only per-type rows translate the key with nombreTipoRetencion; third-party rows use the
        // stored name.
        QJsonObject fila{{QStringLiteral("grupo"), porTipo ? nombreTipoRetencion(v(d, "k")) : v(d, "etiqueta")},
                         {QStringLiteral("retenciones"), j(d, "n")},
                         {QStringLiteral("base"), pesos(j(d, "base"))},
                         {QStringLiteral("valor"), pesos(j(d, "valor"))}};
        if (!porTipo) {
            fila.insert(QStringLiteral("identificacion"), j(d, "identificacion"));
            // Supplier rows carry the supplier id only when id_tercero is not null.
            if (aProveedores && !j(d, "k").isNull())
                fila.insert(QStringLiteral("id_proveedor"), j(d, "k"));
        }
        filas.append(fila);
        // The totals add only the groups listed, so groups dropped by HAVING count for nothing.
        base += dinero(j(d, "base"));
        valor += dinero(j(d, "valor"));
    }
    // The first column's label follows the grouping: the type or the third party.
    QJsonArray cols{columna(QStringLiteral("grupo"), porTipo ? QStringLiteral("Tipo") : etiquetaTercero)};
    if (!porTipo)
        cols.append(columna(QStringLiteral("identificacion"), QStringLiteral("Identificación")));
    cols.append(columna(QStringLiteral("retenciones"), QStringLiteral("Retenciones"), QStringLiteral("numero"), QStringLiteral("der")));
    cols.append(columna(QStringLiteral("base"), QStringLiteral("Base"), QStringLiteral("moneda"), QStringLiteral("der")));
    cols.append(columna(QStringLiteral("valor"), QStringLiteral("Retenido"), QStringLiteral("moneda"), QStringLiteral("der")));
    // As in the general listing, an empty report gets no totals line.
    return Respuesta::ok(documento(titulo, per, cols, filas,
                                   filas.isEmpty() ? QJsonObject()
                                                   : QJsonObject{{QStringLiteral("base"), base.aJson()}, {QStringLiteral("valor"), valor.aJson()}}));
}
}
