// The reports of "/api/reportes": each answer is one report document (modulos/reportes.h) that the
// client shows, prints and exports as it comes. Every figure is summed in cents. The pieces every
// report shares and the routes; each family of reports is a file of its own (reportes_*.cpp).
#include "modulos/reportes.h"

#include "core/base_datos.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/json_salida.h"
#include "core/modulos.h"

namespace reportes {
// Builds the description the client reads to label, format and align one key of every row; all
// four keys are always present, and the header's defaults fill `tipo` ("texto") and `alinear`
// ("izq") when the caller omits them.
QJsonObject columna(const QString &clave, const QString &etiqueta, const QString &tipo, const QString &alinear)
{
    return {{QStringLiteral("clave"), clave}, {QStringLiteral("etiqueta"), etiqueta}, {QStringLiteral("tipo"), tipo},
            {QStringLiteral("alinear"), alinear}};
}

// A null or missing amount stays null, so the cell shows blank rather than zero. Anything else
// goes through `dinero`, which reads the value as a variant and converts it to a whole number of
// cents. A PostgreSQL NUMERIC sum of "125000" therefore becomes 125000 cents before `aJson`
// renders it.
QJsonValue pesos(const QJsonValue &centavos)
{
    return centavos.isNull() || centavos.isUndefined() ? QJsonValue() : dinero(centavos).aJson();
}

QJsonObject documento(const QString &titulo, const Periodo &per, const QJsonArray &columnas, const QJsonArray &filas,
                      const QJsonObject &totales, const QJsonObject &meta, const QString &subtitulo)
{
    // The five fixed keys are always written, even as an empty array or object, so the client can
    // read them without checking that they exist.
    QJsonObject d{{QStringLiteral("titulo"), titulo}, {QStringLiteral("columnas"), columnas}, {QStringLiteral("filas"), filas},
                  {QStringLiteral("totales"), totales}, {QStringLiteral("meta"), meta}};
    // `Periodo::json` is empty only when neither bound is set. With one bound, the other still
    // goes out as null inside `periodo`.
    if (const QJsonObject p = per.json(); !p.isEmpty())
        d.insert(QStringLiteral("periodo"), p);
    if (!subtitulo.isEmpty())
        d.insert(QStringLiteral("subtitulo"), subtitulo);
    return d;
}

// The report is paged when any of `page`, `per_page` or `limit` appears in the query. The 100 and
// 5000 passed to `leerPagina` are the default page size and the cap.
std::optional<listas::Pagina> paginaDe(const Contexto &c)
{
    if (!c.req.tieneQ(QStringLiteral("page")) && !c.req.tieneQ(QStringLiteral("per_page")) && !c.req.tieneQ(QStringLiteral("limit")))
        return std::nullopt;
    return listas::leerPagina(c.req, 100, 5000);
}

void anotarPagina(QJsonObject &documento, qint64 total, const listas::Pagina &pagina)
{
    // The list envelope is built around an empty row array under "filas". Only its other keys are
    // copied, so the document's own `filas` is left as it was.
    const QJsonObject claves = listas::pagina(QStringLiteral("filas"), {}, total, pagina);
    for (auto it = claves.begin(); it != claves.end(); ++it)
        if (it.key() != QStringLiteral("filas"))
            documento.insert(it.key(), it.value());
}

// `documento` is taken by value because the page keys are added to this copy. The rows arrive
// already written as array text, and `compacto` places that text under "filas" without parsing it.
Respuesta documentoEscrito(QJsonObject documento, const QByteArray &filas, qint64 total, const std::optional<listas::Pagina> &pagina)
{
    if (pagina)
        anotarPagina(documento, total, *pagina);
    Respuesta r;
    r.json = json_salida::compacto(documento, u"filas", filas);
    return r;
}

// `toString` yields an empty string for any value that is not JSON text, so `v` suits text columns
// only. Numbers and amounts go through `j`, which returns the value as it came (undefined when the
// key is absent).
QString v(const QJsonObject &f, const char *clave) { return f.value(QLatin1String(clave)).toString(); }
QJsonValue j(const QJsonObject &f, const char *clave) { return f.value(QLatin1String(clave)); }

// The value is trimmed first, so " 42 " reads as 42. An absent or blank value gives nothing. Text
// such as "12a", "0" or "-3" fails the parse or the positive check and ends in the 400.
std::optional<qint64> idDe(const Contexto &c, const QString &clave)
{
    const QString t = c.req.q(clave).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 id = t.toLongLong(&ok);
    if (!ok || id <= 0)
        err::solicitudInvalida(QStringLiteral("El valor de %1 no es válido").arg(clave));
    return id;
}

// The business condition always comes first and binds `:n`. The period and the branch follow with
// `:desde`, `:hasta` and `:sede`, so callers that add conditions must use other parameter names.
// For alias "m" with both bounds and a branch, the result is "m.id_negocio = :n AND m.fecha >=
// :desde AND m.fecha < :hasta AND m.id_sede = :sede".
Filtro filtroDocumentos(const Contexto &c, const Periodo &per, const QString &alias, bool porSede)
{
    Filtro f{{alias + QStringLiteral(".id_negocio = :n")}, {{QStringLiteral(":n"), c.negocio()}}};
    per.condiciones(alias + QStringLiteral(".fecha"), f.cond, f.p);
    // When `porSede` is false, `leerSede` is never called, so a branch in the query is ignored.
    if (const std::optional<qint64> sede = porSede ? listas::leerSede(c) : std::nullopt) {
        f.cond << alias + QStringLiteral(".id_sede = :sede");
        f.p.append({QStringLiteral(":sede"), *sede});
    }
    return f;
}

// `permitidas` must not be empty, since its first entry is the default. The match is exact after
// trimming.
QString agrupacion(const Contexto &c, const QStringList &permitidas)
{
    const QString a = c.req.q(QStringLiteral("agrupar")).trimmed();
    if (a.isEmpty())
        return permitidas.first();
    if (!permitidas.contains(a))
        err::solicitudInvalida(QStringLiteral("Agrupación no válida: %1").arg(a));
    return a;
}

const Grupo &grupoPorDia()
{
    // Built once. The key and the label are both the first ten characters of a local ISO date-time
    // ("YYYY-MM-DDThh:mm:ss" gives "YYYY-MM-DD"). Tipo "fecha" lets the client format the label as
    // a date. The FROM clause must expose the documents as "p" with a "fecha" column.
    static const Grupo g{QStringLiteral("substr(p.fecha, 1, 10) AS k, substr(p.fecha, 1, 10) AS etiqueta"), QStringLiteral("substr(p.fecha, 1, 10)"),
                         QStringLiteral("dia"), QStringLiteral("Día"), QStringLiteral("fecha")};
    return g;
}

Respuesta reportePorGrupo(Contexto &c, const Periodo &per, const Filtro &f, const Agregado &a, const Grupo &g, bool porPeriodo)
{
    // ISO day keys sort as text in calendar order, so "k" orders a period report chronologically.
    // Other groupings put the largest total first and break ties by label.
    const QString orden = porPeriodo ? QStringLiteral("k") : QStringLiteral("tot DESC, etiqueta");
    // The nine placeholders are filled in order. `f.where()` must therefore only name aliases that
    // `a.desde` brings into scope.
    const QJsonArray datos = c.db.filas(QStringLiteral("SELECT %1, %2 AS n, SUM(%3) AS sub, SUM(%4) AS imp, SUM(%5) AS tot "
                                                       "%6 WHERE %7 GROUP BY %8 ORDER BY %9")
                                            .arg(g.select, a.conteo, a.subtotal, a.impuesto, a.total, a.desde, f.where(), g.groupBy, orden),
                                        f.p);
    QJsonArray filas;
    qint64 n = 0;
    // Totals are summed in cents from the same raw values the rows show, so the footer matches the
    // rows exactly.
    Dinero sub, imp, tot;
    for (const QJsonValue &x : datos) {
        const QJsonObject d = x.toObject();
        QJsonObject fila{{QStringLiteral("grupo"), j(d, "etiqueta")},   {a.claveConteo, j(d, "n")},
                         {QStringLiteral("subtotal"), pesos(j(d, "sub"))}, {a.claveImpuesto, pesos(j(d, "imp"))},
                         {QStringLiteral("total"), pesos(j(d, "tot"))}};
        // The key goes into the row under the grouping's drill-down name (`claveFila`). A group
        // whose key is NULL, such as documents without a branch, carries none.
        if (!j(d, "k").isNull())
            fila.insert(g.claveFila, j(d, "k"));
        filas.append(fila);
        n += j(d, "n").toVariant().toLongLong();
        sub += dinero(j(d, "sub"));
        imp += dinero(j(d, "imp"));
        tot += dinero(j(d, "tot"));
    }
    const QJsonArray cols{columna(QStringLiteral("grupo"), g.etiqueta, g.tipo),
                          columna(a.claveConteo, a.etiquetaConteo, QStringLiteral("numero"), QStringLiteral("der")),
                          columna(QStringLiteral("subtotal"), QStringLiteral("Subtotal"), QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(a.claveImpuesto, a.etiquetaImpuesto, QStringLiteral("moneda"), QStringLiteral("der")),
                          columna(QStringLiteral("total"), a.etiquetaTotal, QStringLiteral("moneda"), QStringLiteral("der"))};
    const QJsonObject totales{{a.claveConteo, n}, {QStringLiteral("subtotal"), sub.aJson()},
                              {a.claveImpuesto, imp.aJson()}, {QStringLiteral("total"), tot.aJson()}};
    // A report with no rows gets an empty totals object instead of zeros.
    return Respuesta::ok(documento(a.titulo, per, cols, filas, filas.isEmpty() ? QJsonObject() : totales));
}
}

namespace {
const QString kSeccion = QStringLiteral("REPORTES");
}

void registrarReportes(Enrutador &r)
{
    // Every route below, the accounting ones included, is gated by the same "ver" permission of
    // the REPORTES section.
    const Acceso ver = Acceso::permiso(kSeccion, QStringLiteral("ver"));
    r.get(QStringLiteral("/api/reportes/caja"), ver, reportes::caja);
    r.get(QStringLiteral("/api/reportes/ventas"), ver, reportes::reporteVentas);
    r.get(QStringLiteral("/api/reportes/ventas/detalle"), ver, reportes::reporteVentasDetalle);
    r.get(QStringLiteral("/api/reportes/compras"), ver, reportes::reporteCompras);
    r.get(QStringLiteral("/api/reportes/compras/detalle"), ver, reportes::comprasDetalle);
    r.get(QStringLiteral("/api/reportes/inventario"), ver, reportes::inventario);
    r.get(QStringLiteral("/api/reportes/cartera"), ver, reportes::cartera);
    r.get(QStringLiteral("/api/reportes/impuestos"), ver, reportes::reporteImpuestos);
    // The two withholding reports share one handler and differ only in the `tercero` they pass:
    // "cliente" here and "proveedor" on the next route.
    r.get(QStringLiteral("/api/reportes/retenciones"), ver, [](Contexto &c) { return reportes::retencionesDe(c, QStringLiteral("cliente")); });
    r.get(QStringLiteral("/api/reportes/retenciones-practicadas"), ver,
          [](Contexto &c) { return reportes::retencionesDe(c, QStringLiteral("proveedor")); });
    r.get(QStringLiteral("/api/reportes/documentos-soporte"), ver, reportes::documentosSoporte);
    r.get(QStringLiteral("/api/contabilidad/<id_negocio>/libro-auxiliar"), ver, reportes::libroAuxiliar);
    r.get(QStringLiteral("/api/contabilidad/<id_negocio>/comprobante-diario"), ver, reportes::comprobanteDiario);
}
