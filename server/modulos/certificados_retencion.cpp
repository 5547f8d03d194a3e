// The two withholding certificates of "/api/reportes": one customer document's, and the one of
// the withholdings the business made to a supplier over a period. Both read the withholdings
// stored on documents (table retenciones_documento).
#include "modulos/certificados_retencion.h"

#include "core/base_datos.h"
#include "core/http.h"
#include "core/modulos.h"
#include "core/servicios.h"

#include <QDate>

namespace certificados_retencion {
void registrar(Contexto &c, const Retencion &r)
{
    c.db.ejecutar(QStringLiteral("INSERT INTO retenciones_documento (id_negocio, tipo_documento, id_documento, fecha, tercero, id_tercero, "
                                 "nombre_tercero, identificacion_tercero, tipo, concepto, base_retencion, tarifa_milesimas, valor_retenido, "
                                 "creado_en) VALUES (:n, :td, :id, :f, :t, :it, :nt, :i, :tipo, :c, :b, :tm, :v, :h)"),
                  {{":n", c.negocio()}, {":td", r.tipoDocumento}, {":id", r.idDocumento}, {":f", r.fecha}, {":t", r.tercero},
                   {":it", r.idTercero > 0 ? QVariant(r.idTercero) : QVariant()}, {":nt", r.nombreTercero}, {":i", r.identificacion},
                   {":tipo", r.tipo}, {":c", r.concepto}, {":b", r.base.centavos()}, {":tm", r.tarifaMilesimas},
                   {":v", r.valor.centavos()}, {":h", c.ahoraIso()}});
}

void revertir(Contexto &c, const QString &tipoDocumento, qint64 idDocumento, const QString &tipoReverso, const QString &fecha)
{
    c.db.ejecutar(QStringLiteral("INSERT INTO retenciones_documento (id_negocio, tipo_documento, id_documento, fecha, tercero, id_tercero, "
                                 "nombre_tercero, identificacion_tercero, tipo, concepto, base_retencion, tarifa_milesimas, valor_retenido, "
                                 "creado_en) SELECT id_negocio, :tr, id_documento, :f, tercero, id_tercero, nombre_tercero, identificacion_tercero, "
                                 "tipo, concepto, -base_retencion, tarifa_milesimas, -valor_retenido, :h FROM retenciones_documento "
                                 "WHERE tipo_documento = :td AND id_documento = :id AND id_negocio = :n ORDER BY id_retencion"),
                  {{":tr", tipoReverso}, {":f", fecha}, {":h", c.ahoraIso()}, {":td", tipoDocumento}, {":id", idDocumento}, {":n", c.negocio()}});
}

void acreditar(Contexto &c, qint64 idNotaCredito)
{
    // The share of a row's column once the sale's lines are credited up to `acreditado` (SQL over "a").
    const auto parte = [](const char *columna, const char *acreditado) {
        return QStringLiteral("(CASE WHEN %2 >= a.lineas THEN r.%1 ELSE CAST(ROUND(r.%1 * 1.0 * %2 / a.lineas) AS BIGINT) END)")
            .arg(QLatin1String(columna), QLatin1String(acreditado));
    };
    c.db.ejecutar(QStringLiteral("INSERT INTO retenciones_documento (id_negocio, tipo_documento, id_documento, fecha, tercero, id_tercero, "
                                 "nombre_tercero, identificacion_tercero, tipo, concepto, base_retencion, tarifa_milesimas, valor_retenido, "
                                 "creado_en) SELECT s.id_negocio, 'nota_credito', s.id_nota_credito, s.fecha, s.tercero, s.id_tercero, "
                                 "s.nombre_tercero, s.identificacion_tercero, s.tipo, s.concepto, s.base, s.tarifa_milesimas, s.valor, s.creado_en "
                                 "FROM (SELECT r.id_negocio, n.id_nota_credito, substr(n.fecha, 1, 10) AS fecha, r.tercero, r.id_tercero, "
                                 "r.nombre_tercero, r.identificacion_tercero, r.tipo, r.concepto, r.tarifa_milesimas, n.creado_en, r.id_retencion, "
                                 "%1 - %2 AS base, %3 - %4 AS valor FROM notas_credito n "
                                 "JOIN (SELECT m.id_nota_credito, (SELECT SUM(o.total) FROM notas_credito o WHERE o.id_venta = m.id_venta "
                                 "AND o.id_nota_credito <= m.id_nota_credito) AS hasta, (SELECT COALESCE(SUM(d.subtotal), 0) FROM venta_detalles d "
                                 "WHERE d.id_venta = m.id_venta) AS lineas FROM notas_credito m WHERE m.id_nota_credito = :nc) a "
                                 "ON a.id_nota_credito = n.id_nota_credito "
                                 "JOIN retenciones_documento r ON r.tipo_documento = 'venta' AND r.id_documento = n.id_venta AND r.tercero = 'cliente' "
                                 "WHERE n.id_nota_credito = :nc2) s WHERE s.base <> 0 OR s.valor <> 0 ORDER BY s.id_retencion")
                      .arg(parte("base_retencion", "(a.hasta - n.total)"), parte("base_retencion", "a.hasta"),
                           parte("valor_retenido", "(a.hasta - n.total)"), parte("valor_retenido", "a.hasta")),
                  {{":nc", idNotaCredito}, {":nc2", idNotaCredito}});
}
}

namespace {
const QStringList kTiposCliente = {QStringLiteral("venta"), QStringLiteral("cotizacion"), QStringLiteral("orden_servicio")};
const QStringList kOrdenTipos = {QStringLiteral("fuente"), QStringLiteral("iva"), QStringLiteral("ica")};
const QString kColumnas = QStringLiteral(
    "id_negocio, nombre_tercero, identificacion_tercero, tipo, concepto, base_retencion, tarifa_milesimas, valor_retenido");

// The section whose "ver" right shows a customer document's certificate, besides the reports'.
QString seccionDe(const QString &tipo)
{
    if (tipo == QStringLiteral("venta"))
        return QStringLiteral("HISTORIAL_VENTAS");
    if (tipo == QStringLiteral("cotizacion"))
        return QStringLiteral("HISTORIAL_COTIZACIONES");
    return QStringLiteral("ORDENES_SERVICIO");
}

// The certificate of the given rows (all of one business and one withheld party): the
// withholdings grouped by kind, concept and rate, in the order fuente, iva, ica; a line whose rows
// cancel out (a purchase returned in full, a support document annulled, a sale credited in full) is left out, and when no
// line is left there is nothing to certify: 404 with `sinRetenciones`.
QJsonObject certificado(Contexto &c, const QJsonArray &filas, const QString &codigo, const QString &sinRetenciones)
{
    if (filas.isEmpty())
        err::noEncontrado(sinRetenciones);
    const QJsonObject primera = filas.first().toObject();
    const qint64 n = primera.value(QStringLiteral("id_negocio")).toInteger();
    const auto negocio = c.db.fila(QStringLiteral("SELECT nombre_negocio, nit FROM negocios WHERE id_negocio = :n"), {{":n", n}});
    const QString nitCompleto = negocio ? negocio->value(QStringLiteral("nit")).toString() : QString();
    QJsonObject retenedor{{QStringLiteral("nombre"), negocio ? negocio->value(QStringLiteral("nombre_negocio")).toString() : QString()},
                          {QStringLiteral("nit"), nitCompleto.section(QLatin1Char('-'), 0, 0).trimmed()}};
    if (nitCompleto.contains(QLatin1Char('-')))
        retenedor.insert(QStringLiteral("dv"), nitCompleto.section(QLatin1Char('-'), 1).trimmed());

    struct Grupo {
        QString tipo, concepto;
        qint64 tarifa = 0;
        Dinero base, valor;
    };
    QList<Grupo> grupos;
    for (const QJsonValue &v : filas) {
        const QJsonObject f = v.toObject();
        const QString tipo = f.value(QStringLiteral("tipo")).toString();
        const QString concepto = f.value(QStringLiteral("concepto")).toString();
        const qint64 tarifa = f.value(QStringLiteral("tarifa_milesimas")).toInteger();
        auto it = std::find_if(grupos.begin(), grupos.end(),
                               [&](const Grupo &g) { return g.tipo == tipo && g.concepto == concepto && g.tarifa == tarifa; });
        if (it == grupos.end()) {
            grupos.append({tipo, concepto, tarifa});
            it = grupos.end() - 1;
        }
        it->base += Dinero::centavos(f.value(QStringLiteral("base_retencion")).toInteger());
        it->valor += Dinero::centavos(f.value(QStringLiteral("valor_retenido")).toInteger());
    }
    grupos.removeIf([](const Grupo &g) { return g.base.esCero() && g.valor.esCero(); });
    if (grupos.isEmpty())
        err::noEncontrado(sinRetenciones);
    std::stable_sort(grupos.begin(), grupos.end(), [](const Grupo &a, const Grupo &b) {
        const auto orden = [](const QString &t) { const qsizetype i = kOrdenTipos.indexOf(t); return i < 0 ? kOrdenTipos.size() : i; };
        return orden(a.tipo) < orden(b.tipo);
    });
    QJsonArray desglose;
    QJsonObject totales;
    QHash<QString, Dinero> porTipo;
    Dinero total;
    for (const Grupo &g : grupos) {
        desglose.append(QJsonObject{{QStringLiteral("tipo"), g.tipo},
                                    {QStringLiteral("concepto"), g.concepto},
                                    {QStringLiteral("base"), g.base.aJson()},
                                    {QStringLiteral("tarifa_pct"), double(g.tarifa) / 1000.0},
                                    {QStringLiteral("valor"), g.valor.aJson()}});
        porTipo[g.tipo] += g.valor;
        total += g.valor;
    }
    for (auto it = porTipo.cbegin(); it != porTipo.cend(); ++it)
        totales.insert(it.key(), it.value().aJson());
    return {{QStringLiteral("codigo"), codigo},
            {QStringLiteral("fecha_expedicion"), c.hoy().toString(Qt::ISODate)},
            {QStringLiteral("retenedor"), retenedor},
            {QStringLiteral("retenido"), QJsonObject{{QStringLiteral("nombre"), primera.value(QStringLiteral("nombre_tercero")).toString()},
                                                     {QStringLiteral("identificacion"), primera.value(QStringLiteral("identificacion_tercero")).toString()}}},
            {QStringLiteral("desglose"), desglose},
            {QStringLiteral("totales_por_tipo"), totales},
            {QStringLiteral("total_retenido"), total.aJson()}};
}

Respuesta deDocumento(Contexto &c)
{
    const QString tipo = c.req.param(QStringLiteral("tipo_documento"));
    if (!kTiposCliente.contains(tipo))
        err::noEncontrado(QStringLiteral("Tipo de documento desconocido"));
    const qint64 id = c.req.id(QStringLiteral("id_documento"));
    // The route lets in whoever sees reports or any of the three histories; the kind asks for its own.
    if (!c.puede(QStringLiteral("REPORTES"), QStringLiteral("ver")))
        c.exigirPermiso(seccionDe(tipo), QStringLiteral("ver"));
    // A sale's certificate is net of what its credit notes took back.
    const QJsonArray filas = c.db.filas(QStringLiteral("SELECT %1 FROM retenciones_documento WHERE tercero = 'cliente' AND ((tipo_documento = :t "
                                                       "AND id_documento = :i) OR (:t2 = 'venta' AND tipo_documento = 'nota_credito' AND id_documento "
                                                       "IN (SELECT id_nota_credito FROM notas_credito WHERE id_venta = :i2))) ORDER BY id_retencion")
                                            .arg(kColumnas),
                                        {{":t", tipo}, {":i", id}, {":t2", tipo}, {":i2", id}});
    const QString sinRetenciones = QStringLiteral("Este documento no tiene retenciones practicadas");
    if (filas.isEmpty())
        err::noEncontrado(sinRetenciones);
    c.exigirPropio(filas.first().toObject().value(QStringLiteral("id_negocio")).toInteger());
    static const QHash<QString, QString> prefijos = {{QStringLiteral("venta"), QStringLiteral("VTA")},
                                                     {QStringLiteral("cotizacion"), QStringLiteral("COT")},
                                                     {QStringLiteral("orden_servicio"), QStringLiteral("OS")}};
    return Respuesta::ok(certificado(c, filas, QStringLiteral("CR-%1-%2").arg(prefijos.value(tipo)).arg(id), sinRetenciones));
}

QString fechaOpcional(Contexto &c, const QString &clave)
{
    const QString t = c.req.q(clave).trimmed();
    if (t.isEmpty())
        return {};
    if (!QDate::fromString(t, Qt::ISODate).isValid() || t.size() != 10)
        err::solicitudInvalida(QStringLiteral("La fecha %1 debe tener la forma AAAA-MM-DD").arg(clave));
    return t;
}

Respuesta deProveedor(Contexto &c)
{
    const qint64 n = c.negocio();
    bool ok = false;
    const qint64 proveedor = c.req.q(QStringLiteral("id_proveedor")).toLongLong(&ok);
    if (!ok || proveedor <= 0)
        err::solicitudInvalida(QStringLiteral("Falta el proveedor"));
    const QString desde = fechaOpcional(c, QStringLiteral("desde"));
    const QString hasta = fechaOpcional(c, QStringLiteral("hasta"));
    QString sql = QStringLiteral("SELECT %1 FROM retenciones_documento WHERE id_negocio = :n AND tercero = 'proveedor' AND id_tercero = :p")
                      .arg(kColumnas);
    ParametrosLista p = {{QStringLiteral(":n"), n}, {QStringLiteral(":p"), proveedor}};
    if (!desde.isEmpty()) {
        sql += QStringLiteral(" AND fecha >= :d");
        p.append({QStringLiteral(":d"), desde});
    }
    if (!hasta.isEmpty()) {
        sql += QStringLiteral(" AND fecha <= :h");
        p.append({QStringLiteral(":h"), hasta});
    }
    const QJsonArray filas = c.db.filas(sql + QStringLiteral(" ORDER BY fecha, id_retencion"), p);
    QString codigo = QStringLiteral("CRP-%1").arg(proveedor);
    if (!desde.isEmpty() || !hasta.isEmpty())
        codigo += QLatin1Char('-') + QString(desde).remove(QLatin1Char('-')) + QLatin1Char('-') + QString(hasta).remove(QLatin1Char('-'));
    QJsonObject cert = certificado(c, filas, codigo, QStringLiteral("No hay retenciones practicadas a este proveedor en el período"));
    cert.insert(QStringLiteral("periodo"), QJsonObject{{QStringLiteral("desde"), desde.isEmpty() ? QJsonValue() : QJsonValue(desde)},
                                                       {QStringLiteral("hasta"), hasta.isEmpty() ? QJsonValue() : QJsonValue(hasta)}});
    return Respuesta::ok(cert);
}
}

void registrarCertificadosRetencion(Enrutador &r)
{
    // The document is named by kind and id (a sale, quotation or service order): its withholdings
    // are looked up by both and must belong to the business in scope (404 otherwise).
    r.libre(QStringLiteral("tipo_documento"));
    r.libre(QStringLiteral("id_documento"));
    r.get(QStringLiteral("/api/reportes/retenciones/certificado/<tipo_documento>/<id_documento>"),
          Acceso::alguno({QStringLiteral("REPORTES"), QStringLiteral("HISTORIAL_VENTAS"), QStringLiteral("HISTORIAL_COTIZACIONES"),
                          QStringLiteral("ORDENES_SERVICIO")},
                         QStringLiteral("ver")),
          deDocumento);
    r.get(QStringLiteral("/api/reportes/retenciones-practicadas/certificado"), Acceso::permiso(QStringLiteral("REPORTES"), QStringLiteral("ver")),
          deProveedor);
}
