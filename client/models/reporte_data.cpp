/*
 * Decodes the server's generic report document into columns, rows, totals, meta and an optional
 * page. It turns each value into display text by column type and derives the extra tables and
 * summaries that some reports carry in their meta or totals. fromJson rejects misshaped parts by
 * throwing, while the helpers that read meta skip entries that are not maps. Every text the viewer
 * and the file writers show comes from formatear and textoDe, so they must stay the one place
 * where values are formatted.
 */
#include "models/reporte_data.h"

#include "utils/cantidad.h"
#include "utils/fechas.h"
#include "utils/moneda.h"
#include "utils/fechas.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {
// Literals here are plain ASCII, so Latin-1 conversion keeps them exact.
QString s(const char *t) { return QString::fromLatin1(t); }

// Meta tables are read leniently: entries that are not maps are skipped instead of raising an
// error.
QList<ReporteColumna> columnasDe(const QJsonValue &v)
{
    QList<ReporteColumna> r;
    for (const QJsonValue &c : v.toArray())
        if (c.isObject())
            r.append(ReporteColumna::fromJson(c.toObject()));
    return r;
}

QList<QJsonObject> mapasDe(const QJsonValue &v)
{
    QList<QJsonObject> r;
    for (const QJsonValue &f : v.toArray())
        if (f.isObject())
            r.append(f.toObject());
    return r;
}

// An amount of the report's meta: a JSON number, to the cent; nothing for anything else.
std::optional<Dinero> montoMeta(const QJsonObject &meta, const QString &clave)
{
    const QJsonValue v = meta.value(clave);
    // A numeric text is not accepted here, so a meta amount written as "5000" counts as missing.
    return v.isDouble() ? Dinero::desdeJson(v) : std::nullopt;
}

QString valorAbsoluto(Dinero monto)
{
    return moneda::formatoMoneda(monto.esNegativo() ? -monto : monto);
}

QJsonObject filaArqueo(const QString &concepto, const QJsonValue &valor, bool destacado = false)
{
    QJsonObject f{{s("concepto"), concepto}};
    // An undefined value leaves the key out, while a null is kept so formatear shows "-" for that
    // row.
    if (!valor.isUndefined())
        f.insert(s("valor"), valor);
    if (destacado)
        f.insert(s("destacado"), true);
    return f;
}
}

ReporteColumna ReporteColumna::fromJson(const QJsonObject &o)
{
    ReporteColumna c;
    auto texto = [&o](const char *k, const QString &def) {
        const QJsonValue v = o.value(QLatin1String(k));
        // A null or absent key takes the default; any other type is converted to text, so a
        // numeric `clave` becomes, say, "3".
        return v.isUndefined() || v.isNull() ? def : ReporteData::textoDe(v);
    };
    c.clave = texto("clave", {});
    c.etiqueta = texto("etiqueta", {});
    c.tipo = texto("tipo", s("texto"));
    c.alinear = texto("alinear", s("izq"));
    return c;
}

QJsonObject ReporteColumna::toJson() const
{
    return {{s("clave"), clave}, {s("etiqueta"), etiqueta}, {s("tipo"), tipo}, {s("alinear"), alinear}};
}

QList<QJsonObject> DetallePorFila::filasDe(const QJsonObject &fila) { return mapasDe(fila.value(s("detalle"))); }

std::optional<QString> DetallePorFila::notaDe(const QJsonObject &fila)
{
    const QString t = ReporteData::textoDe(fila.value(s("detalle_nota")));
    // A null or absent note gives empty text from textoDe, so it counts as missing, like an empty
    // string.
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

ReporteData ReporteData::fromJson(const QJsonObject &o)
{
    ReporteData r;
    const QJsonValue titulo = o.value(s("titulo"));
    // A present title replaces "Reporte" even when it is an empty string; only absent or null
    // keeps the default.
    if (!titulo.isUndefined() && !titulo.isNull())
        r.titulo = textoDe(titulo);
    const QJsonValue sub = o.value(s("subtitulo"));
    if (!sub.isUndefined() && !sub.isNull())
        r.subtitulo = textoDe(sub);

    const QJsonValue periodo = o.value(s("periodo"));
    if (!periodo.isUndefined() && !periodo.isNull()) {
        if (!periodo.isObject())
            throw ErrorDecodificacionReporte("periodo no es un mapa");
        const QJsonObject p = periodo.toObject();
        // Each pair names a period key and the field it fills, written through the pointer.
        for (auto [clave, destino] : {std::pair{"desde", &r.desde}, std::pair{"hasta", &r.hasta}}) {
            const QJsonValue v = p.value(QLatin1String(clave));
            if (!v.isUndefined() && !v.isNull())
                *destino = textoDe(v);
        }
    }

    auto lista = [&o](const char *clave) {
        const QJsonValue v = o.value(QLatin1String(clave));
        if (v.isUndefined() || v.isNull())
            return QJsonArray();
        // Either a non-list value or a single element that is not a map rejects the whole
        // document.
        if (!v.isArray())
            throw ErrorDecodificacionReporte(std::string(clave) + " no es una lista");
        const QJsonArray a = v.toArray();
        for (const QJsonValue &e : a)
            if (!e.isObject())
                throw ErrorDecodificacionReporte(std::string(clave) + " tiene elementos que no son mapas");
        return a;
    };
    for (const QJsonValue &c : lista("columnas"))
        r.columnas.append(ReporteColumna::fromJson(c.toObject()));
    for (const QJsonValue &f : lista("filas"))
        r.filas.append(f.toObject());

    auto mapa = [&o](const char *clave) {
        const QJsonValue v = o.value(QLatin1String(clave));
        if (v.isUndefined() || v.isNull())
            return QJsonObject();
        if (!v.isObject())
            throw ErrorDecodificacionReporte(std::string(clave) + " no es un mapa");
        return v.toObject();
    };
    r.totales = mapa("totales");
    r.meta = mapa("meta");
    // Paging is read only when "total_pages" is present. Page and total pages are raised to at
    // least 1 and total to at least 0, so a page of 0, or a non-integer that toInteger turns into
    // 0, becomes page 1; per_page is taken as it comes.
    if (o.contains(s("total_pages"))) {
        const auto entero = [&o](const char *clave) { return o.value(QLatin1String(clave)).toInteger(); };
        r.pagina = PaginaReporte{int(std::max<qint64>(1, entero("page"))), int(entero("per_page")), std::max<qint64>(0, entero("total")),
                                 int(std::max<qint64>(1, entero("total_pages")))};
    }
    return r;
}

QJsonObject ReporteData::toJson() const
{
    QJsonArray cols, f;
    for (const ReporteColumna &c : columnas)
        cols.append(c.toJson());
    for (const QJsonObject &o : filas)
        f.append(o);
    // The title and the maps are always written. The optional parts below are added only when set,
    // and page keys go back to the top level, so fromJson reads this output back the same.
    QJsonObject o{{s("titulo"), titulo}, {s("columnas"), cols}, {s("filas"), f}, {s("totales"), totales}, {s("meta"), meta}};
    if (!subtitulo.isEmpty())
        o.insert(s("subtitulo"), subtitulo);
    if (desde || hasta) {
        QJsonObject p;
        if (desde)
            p.insert(s("desde"), *desde);
        if (hasta)
            p.insert(s("hasta"), *hasta);
        o.insert(s("periodo"), p);
    }
    if (pagina) {
        o.insert(s("page"), pagina->pagina);
        o.insert(s("per_page"), pagina->porPagina);
        o.insert(s("total"), pagina->total);
        o.insert(s("total_pages"), pagina->totalPaginas);
    }
    return o;
}

QString ReporteData::textoDe(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? s("true") : s("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole values below 1e15 print without a fraction, so 12.0 gives "12"; others use 15
        // significant digits, so 12.5 gives "12.5".
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    // Null and undefined fall here and give empty text.
    default:
        return {};
    }
}

std::optional<double> ReporteData::numeroDe(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    if (!v.isString())
        return std::nullopt;
    const QString t = v.toString().trimmed();
    // Only digits, '.', '-' and '+' are accepted, so "1,5", "1e3" or "$5" give nothing rather than
    // a partial parse.
    for (QChar ch : t)
        if (!(ch.isDigit() || ch == QLatin1Char('.') || ch == QLatin1Char('-') || ch == QLatin1Char('+')))
            return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

QString ReporteData::formatear(const QJsonValue &valor, const QString &tipo)
{
    if (valor.isNull() || valor.isUndefined())
        return s("-");
    if (tipo == s("moneda"))
        return moneda::formatoMoneda(numeroDe(valor) ? Dinero::desdeJson(valor).value_or(Dinero()) : Dinero());
    if (tipo == s("numero"))
        return cantidad::formatearCantidad(numeroDe(valor).value_or(0));
    if (tipo == s("porcentaje"))
        return moneda::formatearNumero(numeroDe(valor).value_or(0), 0, 3) + QLatin1Char('%');
    if (tipo == s("fecha")) {
        const QString t = textoDe(valor);
        // A date whose text is empty, such as an empty string, shows "-" like a missing one.
        if (t.isEmpty())
            return s("-");
        // A time that carries a zone falls on its local day.
        const std::optional<QDate> d = fechas::leerDia(QJsonValue(t));
        // When fechas::leerDia reads no day, the text is shown as the server wrote it.
        return d ? fechas::textoFecha(*d) : t;
    }
    return textoDe(valor);
}

QString ReporteData::valorDetalle(const QJsonObject &fila, const ReporteColumna &columna)
{
    // A missing key gives an empty cell, while a key that is present but null gives "-" through
    // formatear.
    return fila.contains(columna.clave) ? formatear(fila.value(columna.clave), columna.tipo) : QString();
}

std::optional<QString> ReporteData::periodoTexto() const
{
    if (desde && hasta)
        return s("Del ") + formatear(*desde, s("fecha")) + s(" al ") + formatear(*hasta, s("fecha"));
    if (desde)
        return formatear(*desde, s("fecha"));
    if (hasta)
        return formatear(*hasta, s("fecha"));
    return std::nullopt;
}

ReporteData ReporteData::sinColumnas(const QSet<QString> &claves) const
{
    // Only the column list is filtered; rows keep their values under the dropped keys.
    ReporteData r = *this;
    r.columnas.clear();
    for (const ReporteColumna &c : columnas)
        if (!claves.contains(c.clave))
            r.columnas.append(c);
    return r;
}

std::optional<QString> ReporteData::tituloTablaPrincipal() const
{
    const QJsonValue v = meta.value(s("titulo_tabla_principal"));
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<DetallePorFila> ReporteData::detallePorFila() const
{
    const QJsonValue v = meta.value(s("detalle_por_fila"));
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    DetallePorFila d{textoDe(o.value(s("titulo"))), columnasDe(o.value(s("columnas")))};
    // A detail spec without any valid column is treated as absent.
    if (d.columnas.isEmpty())
        return std::nullopt;
    return d;
}

std::optional<TablaResumen> ReporteData::tablaExtra() const
{
    const QJsonValue v = meta.value(s("tabla_extra"));
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    TablaResumen t;
    t.titulo = textoDe(o.value(s("titulo")));
    t.columnas = columnasDe(o.value(s("columnas")));
    t.filas = mapasDe(o.value(s("filas")));
    return t;
}

std::optional<TablaResumen> ReporteData::arqueoCaja() const
{
    // The mere presence of "saldo_esperado", even as null, turns the cash count on.
    if (!meta.contains(s("saldo_esperado")))
        return std::nullopt;
    // A missing or non-numeric figure shows as zero money.
    auto cero = [this](const char *k) { return montoMeta(meta, QLatin1String(k)).value_or(Dinero()).aJson(); };
    TablaResumen t;
    t.titulo = s("Arqueo de caja");
    t.columnas = {{s("concepto"), s("Concepto"), s("texto"), s("izq")}, {s("valor"), s("Valor"), s("moneda"), s("izq")}};
    const std::optional<Dinero> contado = montoMeta(meta, s("saldo_contado"));
    const std::optional<Dinero> diferencia = montoMeta(meta, s("diferencia"));
    t.filas = {filaArqueo(s("Base inicial"), cero("base_inicial")),
               filaArqueo(s("(+) Entradas"), cero("total_entradas")),
               filaArqueo(s("(-) Salidas"), cero("total_salidas")),
               filaArqueo(s("Saldo esperado"), cero("saldo_esperado"), true),
               filaArqueo(s("Saldo contado (cajero)"), contado ? contado->aJson() : QJsonValue(QJsonValue::Null)),
               filaArqueo(s("Diferencia"), diferencia ? diferencia->aJson() : QJsonValue(QJsonValue::Null), true)};
    // No difference means not yet counted; zero means it balances. Otherwise the sign picks the
    // wording and the amount is shown without sign, so -5000 reads "Faltante de " followed by 5000
    // formatted as money.
    if (!diferencia) {
        t.estado = EstadoCuadre::pendiente;
        t.estadoTexto = QString::fromUtf8("Aun sin arquear");
    } else if (diferencia->esCero()) {
        t.estado = EstadoCuadre::ok;
        t.estadoTexto = s("Cuadra");
    } else {
        t.estado = EstadoCuadre::error;
        t.estadoTexto = (diferencia->esNegativo() ? s("Faltante de ") : s("Sobrante de ")) + valorAbsoluto(*diferencia);
    }
    return t;
}

QList<SeccionResumen> ReporteData::seccionesResumen() const
{
    // A portfolio cross-check in the totals wins over the inventory net in meta; at most one
    // section is returned.
    if (totales.contains(s("abonado"))) {
        SeccionResumen sec;
        sec.titulo = s("Cruce de cartera");
        sec.lineas = {{s("Monto total facturado"), formatear(totales.value(s("monto")), s("moneda"))},
                      {s("(-) Abonado / pagado"), formatear(totales.value(s("abonado")), s("moneda"))},
                      {s("Saldo pendiente"), formatear(totales.value(s("saldo")), s("moneda")), true, true}};
        // A missing difference counts as zero, so the section reads "Cuadra".
        const Dinero dif = montoMeta(meta, s("diferencia")).value_or(Dinero());
        if (dif.esCero()) {
            sec.estado = EstadoCuadre::ok;
            sec.estadoTexto = s("Cuadra");
        } else {
            sec.estado = EstadoCuadre::error;
            sec.estadoTexto = s("Descuadre de ") + valorAbsoluto(dif);
        }
        return {sec};
    }
    if (meta.contains(s("neto"))) {
        SeccionResumen sec;
        sec.titulo = s("Neto del periodo");
        // Units go through the "numero" format, and the net comes from meta rather than totals.
        sec.lineas = {{s("Entradas (unidades)"), formatear(totales.value(s("entrada")), s("numero"))},
                      {s("(-) Salidas (unidades)"), formatear(totales.value(s("salida")), s("numero"))},
                      {s("Neto (unidades)"), formatear(meta.value(s("neto")), s("numero")), true, true}};
        return {sec};
    }
    return {};
}
