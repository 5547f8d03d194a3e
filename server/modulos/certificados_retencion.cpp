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
namespace {
// The column order here must match the VALUES list in insertar and the selected expressions in
// revertirNeto, which both insert into this list.
const QString kColumnasFila = QStringLiteral(
    "id_negocio, tipo_documento, id_documento, fecha, tercero, id_tercero, nombre_tercero, identificacion_tercero, tipo, concepto, "
    "base_retencion, tarifa_milesimas, valor_retenido, creado_en");
// What makes two rows of one document the same withholding: its party, kind, concept and rate.
const QString kClaveRetencion = QStringLiteral(
    "id_negocio, id_documento, tercero, id_tercero, nombre_tercero, identificacion_tercero, tipo, concepto, tarifa_milesimas");

// Writes one row under the given business. A party id of 0 or less is stored as null, and base and
// value go in as centavos. creadoEn is the moment of writing, while fecha is the date the
// withholding belongs to.
void insertar(BaseDatos &db, qint64 idNegocio, const Retencion &r, const QString &creadoEn)
{
    db.ejecutar(QStringLiteral("INSERT INTO retenciones_documento (%1) VALUES (:n, :td, :id, :f, :t, :it, :nt, :i, :tipo, :c, :b, :tm, :v, :h)")
                    .arg(kColumnasFila),
                {{":n", idNegocio}, {":td", r.tipoDocumento}, {":id", r.idDocumento}, {":f", r.fecha}, {":t", r.tercero},
                 {":it", r.idTercero > 0 ? QVariant(r.idTercero) : QVariant()}, {":nt", r.nombreTercero}, {":i", r.identificacion},
                 {":tipo", r.tipo}, {":c", r.concepto}, {":b", r.base.centavos()}, {":tm", r.tarifaMilesimas},
                 {":v", r.valor.centavos()}, {":h", creadoEn}});
}

// Takes back, as rows of (`tipoReverso`, the same id) on `fecha`, what the document's rows dated
// before `antesDe` (every row when empty) still hold, one row per withholding that does not net to
// zero.
void revertirNeto(Contexto &c, const QString &tipoDocumento, qint64 idDocumento, const QString &tipoReverso, const QString &fecha,
                  const QString &antesDe)
{
    // Sums the rows read per withholding key, negates the sums and inserts them, so each key then
    // nets to zero. Example: one row of base 100000 and value 2500 gets a row of -100000 and -2500
    // under tipoReverso. If a reversal already exists, the key nets to zero and HAVING skips it,
    // so reversing twice adds nothing. New rows carry `fecha` and the current moment, in the order
    // of each key's first row.
    c.db.ejecutar(QStringLiteral("INSERT INTO retenciones_documento (%1) SELECT id_negocio, :tr, id_documento, :f, tercero, id_tercero, "
                                 "nombre_tercero, identificacion_tercero, tipo, concepto, -SUM(base_retencion), tarifa_milesimas, "
                                 "-SUM(valor_retenido), :h FROM retenciones_documento WHERE tipo_documento = :td AND id_documento = :id "
                                 "AND id_negocio = :n AND (:antes = '' OR fecha < :antes2) GROUP BY %2 "
                                 "HAVING SUM(base_retencion) <> 0 OR SUM(valor_retenido) <> 0 ORDER BY MIN(id_retencion)")
                      .arg(kColumnasFila, kClaveRetencion),
                  {{":tr", tipoReverso}, {":f", fecha}, {":h", c.ahoraIso()}, {":td", tipoDocumento}, {":id", idDocumento},
                   {":n", c.negocio()}, {":antes", antesDe}, {":antes2", antesDe}});
}
}

void registrar(Contexto &c, const Retencion &r)
{
    insertar(c.db, c.negocio(), r, c.ahoraIso());
}

void revertir(Contexto &c, const QString &tipoDocumento, qint64 idDocumento, const QString &tipoReverso, const QString &fecha)
{
    // With no cutoff date, every row of the document is reversed, whatever its date.
    revertirNeto(c, tipoDocumento, idDocumento, tipoReverso, fecha, {});
}

// Drops the document's rows dated on or after `fecha`, reverses the earlier days' rows as rows of
// the same kind dated `fecha`, then lets `escribir` add the new ones. Those count below only if
// dated on or after `fecha`. Example: earlier days held base 100000, value 2500. Rewriting the
// same figures leaves -100000/-2500 and +100000/+2500 for the day, which net to zero and are
// deleted. Writing base 120000, value 3000 keeps both rows, a net of +20000/+500.
void reemplazar(Contexto &c, const QString &tipoDocumento, qint64 idDocumento, const QString &fecha, const std::function<void()> &escribir)
{
    const ParametrosLista documento{{QStringLiteral(":td"), tipoDocumento}, {QStringLiteral(":id"), idDocumento},
                                    {QStringLiteral(":n"), c.negocio()}, {QStringLiteral(":f"), fecha}};
    const QString delDia = QStringLiteral("tipo_documento = :td AND id_documento = :id AND id_negocio = :n AND fecha >= :f");
    // The day's own rows are rewritten; the earlier days' are taken back today and the new ones
    // written beside them.
    c.db.ejecutar(QStringLiteral("DELETE FROM retenciones_documento WHERE %1").arg(delDia), documento);
    revertirNeto(c, tipoDocumento, idDocumento, tipoDocumento, fecha, fecha);
    escribir();
    // When they net to nothing the withholdings did not change: the earlier days keep them alone.
    if (c.db.valor(QStringLiteral("SELECT COUNT(*) FROM (SELECT %1 FROM retenciones_documento WHERE %2 GROUP BY %1 "
                                  "HAVING SUM(base_retencion) <> 0 OR SUM(valor_retenido) <> 0) x")
                       .arg(kClaveRetencion, delDia),
                   documento)
            .toLongLong()
        == 0)
        c.db.ejecutar(QStringLiteral("DELETE FROM retenciones_documento WHERE %1").arg(delDia), documento);
}

QList<Retencion> parteDeNotaCredito(Contexto &c, qint64 idVenta, qint64 antes, qint64 hasta, bool completa)
{
    // The sale's lines total is the base of the shares. A note takes the share up to `hasta` minus
    // the share up to `antes`. With `completa`, it takes the whole amount minus the earlier share.
    // Once the credited total reaches the lines total the full amount is used. On a sale with no
    // lines (total 0), every non-negative credited total does, so fraccion is never called.
    const qint64 lineas = c.db.valor(QStringLiteral("SELECT COALESCE(SUM(subtotal), 0) FROM venta_detalles WHERE id_venta = :v"), {{":v", idVenta}})
                              .toLongLong();
    // A row's share once the lines are credited up to `acreditado`: all of it once they all are.
    const auto parte = [lineas](Dinero monto, qint64 acreditado) { return acreditado >= lineas ? monto : monto.fraccion(acreditado, lineas); };
    QList<Retencion> partes;
    // Only the customer's withholdings recorded on the sale itself are read, not the rows of
    // earlier notes.
    for (const QJsonValue &v : c.db.filas(QStringLiteral("SELECT %1 FROM retenciones_documento WHERE tipo_documento = 'venta' AND id_documento = :v "
                                                         "AND tercero = 'cliente' ORDER BY id_retencion")
                                              .arg(kColumnasFila),
                                          {{":v", idVenta}})) {
        const QJsonObject f = v.toObject();
        const Dinero base = Dinero::centavos(f.value(QStringLiteral("base_retencion")).toInteger());
        const Dinero valor = Dinero::centavos(f.value(QStringLiteral("valor_retenido")).toInteger());
        Retencion r;
        r.tipoDocumento = QStringLiteral("nota_credito");
        r.tercero = f.value(QStringLiteral("tercero")).toString();
        r.idTercero = f.value(QStringLiteral("id_tercero")).toInteger();
        r.nombreTercero = f.value(QStringLiteral("nombre_tercero")).toString();
        r.identificacion = f.value(QStringLiteral("identificacion_tercero")).toString();
        r.tipo = f.value(QStringLiteral("tipo")).toString();
        r.concepto = f.value(QStringLiteral("concepto")).toString();
        r.tarifaMilesimas = f.value(QStringLiteral("tarifa_milesimas")).toInteger();
        // Example with lines of 200000 and notes of 50000 then 100000: the first takes the share
        // up to 50000 minus the share up to 0, and the second takes the share up to 150000 minus
        // the share up to 50000.
        r.base = (completa ? base : parte(base, hasta)) - parte(base, antes);
        r.valor = (completa ? valor : parte(valor, hasta)) - parte(valor, antes);
        if (!r.base.esCero() || !r.valor.esCero())
            partes.append(r);
    }
    return partes;
}

void acreditar(Contexto &c, qint64 idNotaCredito, const QList<Retencion> &partes)
{
    // The date is the first ten characters of the note's fecha, and the business and creado_en
    // come from the note, not from the scope. An unknown note writes nothing and raises no error.
    const auto nota = c.db.fila(QStringLiteral("SELECT id_negocio, substr(fecha, 1, 10) AS fecha, creado_en FROM notas_credito WHERE id_nota_credito = :nc"),
                                {{":nc", idNotaCredito}});
    if (!nota)
        return;
    for (Retencion r : partes) {
        r.idDocumento = idNotaCredito;
        r.fecha = nota->value(QStringLiteral("fecha")).toString();
        // Signs flip so the note's rows take back what the sale's rows hold.
        r.base = -r.base;
        r.valor = -r.valor;
        insertar(c.db, nota->value(QStringLiteral("id_negocio")).toInteger(), r, nota->value(QStringLiteral("creado_en")).toString());
    }
}
}

namespace {
// The customer documents a certificate can be asked for; any other kind answers 404.
const QStringList kTiposCliente = {QStringLiteral("venta"), QStringLiteral("cotizacion"), QStringLiteral("orden_servicio")};
// Kinds not in this list sort after ica.
const QStringList kOrdenTipos = {QStringLiteral("fuente"), QStringLiteral("iva"), QStringLiteral("ica")};
const QString kColumnas = QStringLiteral(
    "id_negocio, nombre_tercero, identificacion_tercero, tipo, concepto, base_retencion, tarifa_milesimas, valor_retenido");

// The section whose "ver" right shows a customer document's certificate, besides the reports'.
QString seccionDe(const QString &tipo)
{
    // Called only after the kind is checked, so anything other than the first two is a service
    // order.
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
// The party withheld from is named as the first row names it, or the latest when `porUltima` (a
// service order's customer may have changed since it was first saved).
QJsonObject certificado(Contexto &c, const QJsonArray &filas, const QString &codigo, const QString &sinRetenciones, bool porUltima = false)
{
    if (filas.isEmpty())
        err::noEncontrado(sinRetenciones);
    const QJsonObject tercero = (porUltima ? filas.last() : filas.first()).toObject();
    const qint64 n = tercero.value(QStringLiteral("id_negocio")).toInteger();
    const auto negocio = c.db.fila(QStringLiteral("SELECT nombre_negocio, nit FROM negocios WHERE id_negocio = :n"), {{":n", n}});
    const QString nitCompleto = negocio ? negocio->value(QStringLiteral("nit")).toString() : QString();
    // The NIT is split at its first hyphen: "123-4" gives nit "123" and dv "4". A NIT without a
    // hyphen keeps all its text and has no dv field.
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
    // Rows are summed per kind, concept and rate, not per party. Groups keep the order in which
    // their first row appears.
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
    // A group whose base and value both sum to zero is dropped. When every group is dropped, the
    // answer is a 404, as for no rows.
    grupos.removeIf([](const Grupo &g) { return g.base.esCero() && g.valor.esCero(); });
    if (grupos.isEmpty())
        err::noEncontrado(sinRetenciones);
    // stable_sort keeps the first-seen order inside each kind; kinds outside fuente, iva and ica
    // all share the last position.
    std::stable_sort(grupos.begin(), grupos.end(), [](const Grupo &a, const Grupo &b) {
        const auto orden = [](const QString &t) { const qsizetype i = kOrdenTipos.indexOf(t); return i < 0 ? kOrdenTipos.size() : i; };
        return orden(a.tipo) < orden(b.tipo);
    });
    QJsonArray desglose;
    QJsonObject totales;
    QHash<QString, Dinero> porTipo;
    Dinero total;
    for (const Grupo &g : grupos) {
        // tarifa_pct is tarifa_milesimas divided by 1000: a rate of 2500 shows as 2.5.
        desglose.append(QJsonObject{{QStringLiteral("tipo"), g.tipo},
                                    {QStringLiteral("concepto"), g.concepto},
                                    {QStringLiteral("base"), g.base.aJson()},
                                    {QStringLiteral("tarifa_pct"), double(g.tarifa) / 1000.0},
                                    {QStringLiteral("valor"), g.valor.aJson()}});
        porTipo[g.tipo] += g.valor;
        total += g.valor;
    }
    // QJsonObject orders its keys itself, so the hash's iteration order does not reach the output.
    for (auto it = porTipo.cbegin(); it != porTipo.cend(); ++it)
        totales.insert(it.key(), it.value().aJson());
    return {{QStringLiteral("codigo"), codigo},
            {QStringLiteral("fecha_expedicion"), c.hoy().toString(Qt::ISODate)},
            {QStringLiteral("retenedor"), retenedor},
            {QStringLiteral("retenido"), QJsonObject{{QStringLiteral("nombre"), tercero.value(QStringLiteral("nombre_tercero")).toString()},
                                                     {QStringLiteral("identificacion"), tercero.value(QStringLiteral("identificacion_tercero")).toString()}}},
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
    // A sale's certificate is net of what its credit notes took back, a quotation's or a service
    // order's of its void.
    static const QHash<QString, QString> anulaciones = {{QStringLiteral("cotizacion"), QStringLiteral("anulacion_cotizacion")},
                                                        {QStringLiteral("orden_servicio"), QStringLiteral("anulacion_orden_servicio")}};
    // Reads the document's own rows, the rows of every credit note for a sale, and the rows of its
    // void for a quotation or service order. Only customer-side rows are read, and the query does
    // not filter by business.
    const QJsonArray filas = c.db.filas(QStringLiteral("SELECT %1 FROM retenciones_documento WHERE tercero = 'cliente' AND ((tipo_documento = :t "
                                                       "AND id_documento = :i) OR (:t2 = 'venta' AND tipo_documento = 'nota_credito' AND id_documento "
                                                       "IN (SELECT id_nota_credito FROM notas_credito WHERE id_venta = :i2)) "
                                                       "OR (tipo_documento = :anulacion AND id_documento = :i3)) "
                                                       "ORDER BY id_retencion")
                                            .arg(kColumnas),
                                        {{":t", tipo}, {":i", id}, {":t2", tipo}, {":i2", id}, {":anulacion", anulaciones.value(tipo)}, {":i3", id}});
    const QString sinRetenciones = QStringLiteral("Este documento no tiene retenciones practicadas");
    if (filas.isEmpty())
        err::noEncontrado(sinRetenciones);
    // Ownership is judged on the first row's business after the read, so a document of another
    // business fails here.
    c.exigirPropio(filas.first().toObject().value(QStringLiteral("id_negocio")).toInteger());
    static const QHash<QString, QString> prefijos = {{QStringLiteral("venta"), QStringLiteral("VTA")},
                                                     {QStringLiteral("cotizacion"), QStringLiteral("COT")},
                                                     {QStringLiteral("orden_servicio"), QStringLiteral("OS")}};
    // The code joins the kind's prefix and the id: sale 42 gives "CR-VTA-42".
    return Respuesta::ok(certificado(c, filas, QStringLiteral("CR-%1-%2").arg(prefijos.value(tipo)).arg(id), sinRetenciones, true));
}

QString fechaOpcional(Contexto &c, const QString &clave)
{
    // An empty or blank value means no bound. A given value must be a valid date and exactly ten
    // characters long.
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
    // The supplier id must parse as a positive integer.
    if (!ok || proveedor <= 0)
        err::solicitudInvalida(QStringLiteral("Falta el proveedor"));
    const QString desde = fechaOpcional(c, QStringLiteral("desde"));
    const QString hasta = fechaOpcional(c, QStringLiteral("hasta"));
    QString sql = QStringLiteral("SELECT %1 FROM retenciones_documento WHERE id_negocio = :n AND tercero = 'proveedor' AND id_tercero = :p")
                      .arg(kColumnas);
    ParametrosLista p = {{QStringLiteral(":n"), n}, {QStringLiteral(":p"), proveedor}};
    // Both bounds are inclusive and each is optional; with neither, the certificate covers every
    // date.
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
    // The supplier certificate needs the reports right alone.
    r.get(QStringLiteral("/api/reportes/retenciones-practicadas/certificado"), Acceso::permiso(QStringLiteral("REPORTES"), QStringLiteral("ver")),
          deProveedor);
}
