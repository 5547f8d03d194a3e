/*
 * Turns the server's decoded answer to a spreadsheet upload, and the state of an upload run as a
 * job, into the import page's structs. EstadoImportacion::fromJson reads a job's state and, once
 * the job has ended, passes its `resultado` object and `status` to ResultadoImportacion::fromJson.
 * That function reads the summary map, the three observation lists and the ignored sheets. Each
 * reader returns nothing when a part has the wrong shape, and the job reader replaces such an
 * answer with a failure result. The totals prefer the summary's counters over the lists' sizes.
 */
#include "models/resultado_importacion.h"

#include "models/lectura_json.h"

#include <QJsonArray>

namespace {
int contador(const QJsonValue &v)
{
    // A counter that is missing or does not read as an integer becomes 0; the qint64 from
    // lectura::entero is narrowed to int.
    return int(lectura::entero(v).value_or(0));
}

// The observations of a list; nothing when the value is there but is not a list.
std::optional<QList<ObservacionImportacion>> observaciones(const QJsonObject &o, const QString &clave)
{
    QList<ObservacionImportacion> l;
    const QJsonValue v = o.value(clave);
    // A missing or null key counts as an empty list, so only a present value that is not an array
    // makes the whole answer unreadable.
    if (v.isUndefined() || v.isNull())
        return l;
    if (!v.isArray())
        return std::nullopt;
    // Only the objects lectura::objetos yields from the array become observations.
    for (const QJsonObject &e : lectura::objetos(v.toArray()))
        l.append(ObservacionImportacion::fromJson(e));
    return l;
}
}

ResumenEntidad ResumenEntidad::fromJson(const QJsonObject &o)
{
    // The brace order follows the struct's fields: ok, omitidas, errores, avisos.
    return {contador(o.value(QStringLiteral("ok"))), contador(o.value(QStringLiteral("omitidas"))),
            contador(o.value(QStringLiteral("errores"))), contador(o.value(QStringLiteral("avisos")))};
}

ObservacionImportacion ObservacionImportacion::fromJson(const QJsonObject &o)
{
    ObservacionImportacion r;
    r.hoja = lectura::texto(o.value(QStringLiteral("hoja")));
    r.fila = contador(o.value(QStringLiteral("fila")));
    const QJsonValue c = o.value(QStringLiteral("columna"));
    // A column that is not text, or is empty text, stays unset rather than becoming an empty
    // header.
    if (c.isString() && !c.toString().isEmpty())
        r.columna = c.toString();
    r.mensaje = lectura::texto(o.value(QStringLiteral("mensaje")));
    return r;
}

ResultadoImportacion ResultadoImportacion::fallo(const QString &mensaje)
{
    ResultadoImportacion r;
    // Every other field keeps its default, so `ok` and `importado` are false and all lists are
    // empty.
    r.message = mensaje;
    return r;
}

std::optional<ResultadoImportacion> ResultadoImportacion::fromJson(const QJsonObject &o, int status)
{
    ResultadoImportacion r;
    const QJsonValue resumen = o.value(QStringLiteral("resumen"));
    // The answer counts as processed when the key `resumen` is present at all, even as null, or
    // the status is 200. For example, a 422 answer that carries a summary still has `ok` true.
    r.ok = o.contains(QStringLiteral("resumen")) || status == 200;
    r.importado = lectura::esVerdadero(o.value(QStringLiteral("importado")));
    // A null or missing summary leaves the map empty, which makes the totals fall back to the
    // lists' sizes.
    if (!resumen.isUndefined() && !resumen.isNull()) {
        if (!resumen.isObject())
            return std::nullopt;
        const QJsonObject m = resumen.toObject();
        // Each key is an entity. A value that is not an object reads as an empty object, so its
        // counters are all 0.
        for (auto it = m.begin(); it != m.end(); ++it)
            r.resumen.insert(it.key(), ResumenEntidad::fromJson(it.value().toObject()));
    }
    const auto errores = observaciones(o, QStringLiteral("errores"));
    const auto omitidas = observaciones(o, QStringLiteral("omitidas"));
    const auto avisos = observaciones(o, QStringLiteral("avisos"));
    // All three lists are read before the check, and one wrongly shaped list rejects the whole
    // answer.
    if (!errores || !omitidas || !avisos)
        return std::nullopt;
    r.errores = *errores;
    r.omitidas = *omitidas;
    r.avisos = *avisos;
    const QJsonValue hojas = o.value(QStringLiteral("hojas_ignoradas"));
    // Entries that are not text are skipped. A present value that is neither a list nor null
    // rejects the answer.
    if (hojas.isArray()) {
        for (const QJsonValue &h : hojas.toArray())
            if (h.isString())
                r.hojasIgnoradas << h.toString();
    } else if (!hojas.isUndefined() && !hojas.isNull()) {
        return std::nullopt;
    }
    const QJsonValue error = o.value(QStringLiteral("error"));
    // A non-text `error`, such as a number, is kept as its QVariant text; a null one leaves
    // `message` unset.
    if (error.isString())
        r.message = error.toString();
    else if (!error.isUndefined() && !error.isNull())
        r.message = error.toVariant().toString();
    return r;
}

namespace {
// Sums one counter, chosen by the member pointer `campo`, over every entity of the summary. With
// no summary it returns `enLista`, the size of the matching list. For example, the summary
// {clientes: errores 3, productos: errores 2} gives 5 even when the list holds only 4 rows.
int total(const ResultadoImportacion &r, int ResumenEntidad::*campo, qsizetype enLista)
{
    if (r.resumen.isEmpty())
        return int(enLista);
    int n = 0;
    for (const ResumenEntidad &e : r.resumen)
        n += e.*campo;
    return n;
}
}

int ResultadoImportacion::totalErrores() const { return total(*this, &ResumenEntidad::errores, errores.size()); }
int ResultadoImportacion::totalOmitidas() const { return total(*this, &ResumenEntidad::omitidas, omitidas.size()); }
int ResultadoImportacion::totalAvisos() const { return total(*this, &ResumenEntidad::avisos, avisos.size()); }

EstadoImportacion EstadoImportacion::fallo(const QString &mensaje)
{
    EstadoImportacion e;
    // Unlike fromJson, this leaves `leido` false, which marks the state as not read.
    e.message = mensaje;
    return e;
}

std::optional<EstadoImportacion> EstadoImportacion::fromJson(const QJsonObject &o)
{
    EstadoImportacion e;
    e.idTrabajo = lectura::texto(o.value(QStringLiteral("id_trabajo")));
    // Without an id the object is not taken as a job's state.
    if (e.idTrabajo.isEmpty())
        return std::nullopt;
    e.leido = true;
    e.confirmar = lectura::esVerdadero(o.value(QStringLiteral("confirmar")));
    e.archivo = lectura::texto(o.value(QStringLiteral("archivo")));
    // Only the exact text "terminado" marks the job as ended; any other state counts as still
    // running.
    e.terminado = lectura::texto(o.value(QStringLiteral("estado"))) == QStringLiteral("terminado");
    e.procesadas = lectura::entero(o.value(QStringLiteral("procesadas"))).value_or(0);
    e.total = lectura::entero(o.value(QStringLiteral("total"))).value_or(0);
    // The answer is read only once the job has ended, with the status the state carries (0 when
    // missing).
    if (e.terminado) {
        const int status = int(lectura::entero(o.value(QStringLiteral("status"))).value_or(0));
        const QJsonValue r = o.value(QStringLiteral("resultado"));
        e.resultado = r.isObject() ? ResultadoImportacion::fromJson(r.toObject(), status) : std::nullopt;
        // A missing, non-object or wrongly shaped answer becomes a failure result, so a finished
        // state always carries a result.
        if (!e.resultado)
            e.resultado = ResultadoImportacion::fallo(QStringLiteral("Error de conexión: la respuesta del servidor no tiene la forma esperada"));
    }
    return e;
}
