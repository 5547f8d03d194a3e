/*
 * Writes the report as one HTML page, line by line, into any QIODevice. `escribirInicio` opens the
 * page and the main table. The main table's rows come next, in one batch or one source page at a
 * time. `escribirFin` then closes that table and adds the other tables, the summaries and the
 * footer, so the three must run in that order. `construir` sends the lines to a memory buffer.
 * `exportar` streams them to the saved file while the source is read.
 */
#include "utils/export/reporte_html.h"

#include "utils/export/guardar_archivo.h"
#include "utils/export/guardar_archivo_io.h"
#include "utils/export/reporte_pdf.h"
#include "utils/export/error_exportacion.h"
#include "utils/logo_negocio.h"

#include <QBuffer>
#include <QStringList>

namespace {
QString s(const char *t) { return QString::fromUtf8(t); }

// Maps the column's alignment to one of the three CSS classes `_css` defines (der, centro, izq).
QString claseAlineacion(const ReporteColumna &c) { return c.esDerecha() ? s("der") : c.esCentro() ? s("centro") : s("izq"); }

// The page's lines, each written out as UTF-8 with its line end as soon as it is complete.
class Lineas {
public:
    explicit Lineas(QIODevice &destino) : destino_(destino) {}
    Lineas &operator<<(const QString &linea)
    {
        // Each line is UTF-8 plus "\n". A short write throws ErrorExportacion, so a failing device
        // stops the export at once rather than leaving a page with lines missing.
        const QByteArray b = linea.toUtf8() + '\n';
        if (destino_.write(b) != b.size())
            throw ErrorExportacion(destino_.errorString());
        return *this;
    }

private:
    QIODevice &destino_;
};

// The breakdown is a single row whose one cell spans every main column. For example, 5 main
// columns give colspan="5". It holds the optional note, then a nested table of the breakdown rows.
void escribirDetalle(Lineas &out, const DetallePorFila &det, const QJsonObject &fila, int columnasPrincipales)
{
    out << s("<tr class=\"fila-detalle\"><td colspan=\"") + QString::number(columnasPrincipales) + s("\">");
    if (const auto nota = DetallePorFila::notaDe(fila))
        out << s("<div class=\"nota-detalle\">") + ReporteHtml::_esc(*nota) + s("</div>");
    const QList<QJsonObject> filas = DetallePorFila::filasDe(fila);
    if (!filas.isEmpty()) {
        out << s("<table class=\"detalle\">");
        QString enc = s("<thead><tr>");
        for (const ReporteColumna &c : det.columnas)
            enc += s("<th class=\"") + claseAlineacion(c) + s("\">") + ReporteHtml::_esc(c.etiqueta) + s("</th>");
        out << enc + s("</tr></thead>") << s("<tbody>");
        for (const QJsonObject &d : filas) {
            QString tr = ReporteData::esDestacada(d) ? s("<tr class=\"destacado\">") : s("<tr>");
            for (const ReporteColumna &c : det.columnas)
                tr += s("<td class=\"") + claseAlineacion(c) + s("\">")
                      + ReporteHtml::_esc(d.contains(c.clave) ? ReporteData::formatear(d.value(c.clave), c.tipo) : QString()) + s("</td>");
            out << tr + s("</tr>");
        }
        out << s("</tbody>") << s("</table>");
    }
    out << s("</td></tr>");
}

// Opens the table and writes its header row; the body stays open for `filasTabla`, possibly over
// many calls.
void abrirTabla(Lineas &out, const QList<ReporteColumna> &cols)
{
    out << s("<table>");
    QString enc = s("<thead><tr>");
    for (const ReporteColumna &c : cols)
        enc += s("<th class=\"") + claseAlineacion(c) + s("\">") + ReporteHtml::_esc(c.etiqueta) + s("</th>");
    out << enc + s("</tr></thead>") << s("<tbody>");
}

// Can be called once per batch of rows between `abrirTabla` and `cerrarTabla`. A row that is both
// emphasised and informative gets class="destacado informativo".
void filasTabla(Lineas &out, const QList<ReporteColumna> &cols, const QList<QJsonObject> &filas, const std::optional<DetallePorFila> &det)
{
    for (const QJsonObject &f : filas) {
        QStringList clases;
        if (ReporteData::esDestacada(f))
            clases << s("destacado");
        if (ReporteData::esInformativa(f))
            clases << s("informativo");
        QString tr = clases.isEmpty() ? s("<tr>") : s("<tr class=\"") + clases.join(QLatin1Char(' ')) + s("\">");
        for (const ReporteColumna &c : cols)
            tr += s("<td class=\"") + claseAlineacion(c) + s("\">") + ReporteHtml::_esc(ReporteData::formatear(f.value(c.clave), c.tipo))
                  + s("</td>");
        out << tr + s("</tr>");
        // The breakdown row follows its own row only when the report defines a breakdown and this
        // row carries one.
        if (det && DetallePorFila::tiene(f))
            escribirDetalle(out, *det, f, int(cols.size()));
    }
}

// The footer is written only when there are totals. The first column shows "TOTAL" when it has no
// total of its own; any other column without a total is left blank.
void cerrarTabla(Lineas &out, const QList<ReporteColumna> &cols, const QJsonObject &totales)
{
    out << s("</tbody>");
    if (!totales.isEmpty()) {
        QString tr = s("<tfoot><tr>");
        for (int i = 0; i < cols.size(); ++i) {
            const ReporteColumna &c = cols.at(i);
            QString t = totales.contains(c.clave) ? ReporteData::formatear(totales.value(c.clave), c.tipo) : QString();
            if (i == 0 && t.isEmpty())
                t = s("TOTAL");
            tr += s("<td class=\"") + claseAlineacion(c) + s("\">") + ReporteHtml::_esc(t) + s("</td>");
        }
        out << tr + s("</tr></tfoot>");
    }
    out << s("</table>");
}

void escribirTabla(Lineas &out, const QList<ReporteColumna> &cols, const QList<QJsonObject> &filas, const QJsonObject &totales,
                   const std::optional<DetallePorFila> &det)
{
    abrirTabla(out, cols);
    filasTabla(out, cols, filas, det);
    cerrarTabla(out, cols, totales);
}

// Everything before the main table's rows: the head, the heading block and the table's head.
void escribirInicio(Lineas &out, const ReporteData &d, const std::optional<QByteArray> &logo, const QString &etiquetaNegocio)
{
    // The stylesheet is inlined in the head, so the page needs no other file.
    out << s("<!DOCTYPE html>") << s("<html lang=\"es\">") << s("<head>") << s("<meta charset=\"utf-8\">")
        << s("<title>") + ReporteHtml::_esc(d.titulo) + s("</title>") << s("<style>") << ReporteHtml::_css() << s("</style>") << s("</head>")
        << s("<body>") << s("<div class=\"hoja\">") << s("<div class=\"encabezado\">");
    // The logo appears only when `dataUriDeLogo` returns a data URI for it; otherwise the heading
    // starts with the business name.
    if (const auto uri = logo_negocio::dataUriDeLogo(logo))
        out << s("<img class=\"logo\" src=\"") + *uri + s("\" alt=\"") + ReporteHtml::_esc(etiquetaNegocio) + s("\">");
    out << s("<div class=\"negocio\">") + ReporteHtml::_esc(etiquetaNegocio.toUpper()) + s("</div>")
        << s("<h1>") + ReporteHtml::_esc(d.titulo) + s("</h1>");
    if (!d.subtitulo.isEmpty())
        out << s("<div class=\"sub\">") + ReporteHtml::_esc(d.subtitulo) + s("</div>");
    if (const auto p = d.periodoTexto())
        out << s("<div class=\"sub\">") + ReporteHtml::_esc(*p) + s("</div>");
    out << s("</div>");
    // The main table's title, when the report has one, sits between the heading block and the
    // table opened just below.
    if (const auto t = d.tituloTablaPrincipal())
        out << s("<h2 class=\"titulo-tabla\">") + ReporteHtml::_esc(*t) + s("</h2>");
    abrirTabla(out, d.columnas);
}

// Everything after the main table's rows: its totals, the other tables and the summaries.
void escribirFin(Lineas &out, const ReporteData &d, const QString &etiquetaNegocio)
{
    // Closes the table that `escribirInicio` opened, with the totals carried by `d`.
    cerrarTabla(out, d.columnas, d.totales);
    if (const auto extra = d.tablaExtra()) {
        out << s("<h2 class=\"titulo-tabla\">") + ReporteHtml::_esc(extra->titulo) + s("</h2>");
        // The extra table and the cash count are written whole, with no totals row and no
        // breakdown.
        escribirTabla(out, extra->columnas, extra->filas, {}, std::nullopt);
    }
    if (const auto arqueo = d.arqueoCaja()) {
        out << s("<h2 class=\"titulo-tabla\">")
                   + ReporteHtml::_esc(arqueo->titulo + (arqueo->estadoTexto ? s(" (") + *arqueo->estadoTexto + s(")") : QString())) + s("</h2>");
        escribirTabla(out, arqueo->columnas, arqueo->filas, {}, std::nullopt);
    }
    for (const SeccionResumen &sec : d.seccionesResumen()) {
        QString clase = s("resumen");
        // The state adds "ok" or "error" to the box's class, which colours its border green or
        // red; any other state leaves the plain border.
        if (sec.estado == EstadoCuadre::ok)
            clase += s(" ok");
        else if (sec.estado == EstadoCuadre::error)
            clase += s(" error");
        // The state text, when present, follows the title in parentheses.
        out << s("<div class=\"") + clase + s("\">")
            << s("<div class=\"resumen-titulo\">")
                   + ReporteHtml::_esc(sec.titulo + (sec.estadoTexto ? s(" (") + *sec.estadoTexto + s(")") : QString())) + s("</div>");
        for (const LineaResumen &l : sec.lineas) {
            QString c = s("linea-resumen");
            if (l.destacado)
                c += s(" fuerte");
            if (l.separador)
                c += s(" separador");
            out << s("<div class=\"") + c + s("\"><span>") + ReporteHtml::_esc(l.etiqueta) + s("</span><strong>") + ReporteHtml::_esc(l.valor)
                       + s("</strong></div>");
        }
        out << s("</div>");
    }
    // The footer then closes the sheet div, body and html that `escribirInicio` opened.
    out << s("<div class=\"pie\">Generado por ") + ReporteHtml::_esc(etiquetaNegocio) + s("</div>") << s("</div>") << s("</body>") << s("</html>");
}
}

// The ampersand goes first, so the entities added afterwards are not escaped again. For example,
// "<" becomes "&lt;", not "&amp;lt;". Single quotes are left as they are; every attribute written
// here is double-quoted.
QString ReporteHtml::_esc(const QString &texto)
{
    QString r = texto;
    r.replace(QLatin1Char('&'), s("&amp;"));
    r.replace(QLatin1Char('<'), s("&lt;"));
    r.replace(QLatin1Char('>'), s("&gt;"));
    r.replace(QLatin1Char('"'), s("&quot;"));
    return r;
}

// One rule per line. Class names here must match those used by the writers above (der, destacado,
// informativo, fila-detalle, resumen, linea-resumen, pie).
QString ReporteHtml::_css()
{
    const QStringList reglas = {
        s("* { box-sizing: border-box; }"),
        s("body { font-family: -apple-system, Segoe UI, Roboto, Arial, sans-serif; background: #f3f4f6; margin: 0; padding: 24px; color: #111827; }"),
        s(".hoja { background: #fff; max-width: 900px; margin: 0 auto; padding: 32px; border-radius: 12px; box-shadow: 0 1px 6px rgba(0,0,0,.08); }"),
        s(".encabezado { border-bottom: 2px solid #000000; padding-bottom: 14px; margin-bottom: 18px; }"),
        s(".negocio { color: #000000; font-weight: 800; font-size: 13px; letter-spacing: 1px; }"),
        s("/* The logo is bounded in width as well as in height: a very wide logo bounded only in height would overflow the sheet. */"),
        s(".logo { display: block; max-height: 56px; max-width: 220px; margin-bottom: 10px; }"),
        s("h1 { font-size: 22px; margin: 6px 0 4px; }"),
        s(".sub { color: #6B7280; font-size: 13px; }"),
        s("table { width: 100%; border-collapse: collapse; font-size: 13px; }"),
        s("th { background: #000000; color: #fff; padding: 8px 10px; text-align: left; white-space: nowrap; }"),
        s("td { padding: 7px 10px; border-bottom: 1px solid #E5E7EB; }"),
        s("tbody tr:nth-child(even) { background: #F3F4F6; }"),
        s("tbody tr.destacado td { font-weight: 700; background: #E8EAF6; border-top: 1px solid #000000; }"),
        s("tbody tr.informativo td { font-style: italic; color: #6B7280; }"),
        s("tfoot td { font-weight: 700; border-top: 2px solid #000000; }"),
        s(".titulo-tabla { font-size: 15px; margin: 20px 0 8px; }"),
        s("/* The breakdown row is indented and set smaller: it reads as the content of the row above, not as another table. */"),
        s("tbody tr.fila-detalle > td { background: #FAFAFA; padding: 8px 10px 12px 34px; border-bottom: 1px solid #D1D5DB; }"),
        s(".nota-detalle { font-size: 11.5px; font-weight: 700; color: #4B5563; margin-bottom: 6px; }"),
        s("table.detalle { font-size: 11.5px; }"),
        s("/* The breakdown table lives inside the main table's body: reset the alternate band and the highlighted-row look it would inherit. */"),
        s("table.detalle th { background: transparent; color: #6B7280; font-size: 10.5px; text-transform: uppercase; letter-spacing: .4px; padding: 2px 8px; border-bottom: 1px solid #E5E7EB; }"),
        s("table.detalle tbody tr { background: transparent; }"),
        s("table.detalle td { color: #4B5563; padding: 3px 8px; border-bottom: none; }"),
        s("table.detalle tbody tr.destacado td { font-weight: 800; color: #111827; background: transparent; border-top: 1px solid #D1D5DB; }"),
        s(".der { text-align: right; }"),
        s(".centro { text-align: center; }"),
        s(".izq { text-align: left; }"),
        s(".resumen { margin-top: 14px; padding: 12px 16px; border: 1.5px solid #000000; border-radius: 8px; max-width: 380px; }"),
        s(".resumen.ok { border-color: #16A34A; }"),
        s(".resumen.error { border-color: #DC2626; }"),
        s(".resumen-titulo { font-weight: 800; font-size: 12px; letter-spacing: .5px; text-transform: uppercase; margin-bottom: 6px; }"),
        s(".linea-resumen { display: flex; justify-content: space-between; padding: 3px 0; font-size: 13px; }"),
        s(".linea-resumen.fuerte { font-weight: 800; }"),
        s(".linea-resumen.separador { border-top: 1px solid #E5E7EB; margin-top: 3px; padding-top: 5px; }"),
        s(".pie { margin-top: 20px; color: #9CA3AF; font-size: 11px; text-align: center; }"),
    };
    // Joined with newlines, so the stylesheet goes out as a single `Lineas` write inside the style
    // element.
    return reglas.join(QLatin1Char('\n'));
}

// The same writers as `exportar`, but with all rows in one batch and the lines collected in
// memory. The result is the buffer's bytes decoded from UTF-8.
QString ReporteHtml::construir(const ReporteData &d, const std::optional<QByteArray> &logo, const QString &etiquetaNegocio)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Lineas out(buffer);
    escribirInicio(out, d, logo, etiquetaNegocio);
    filasTabla(out, d.columnas, d.filas, d.detallePorFila());
    escribirFin(out, d, etiquetaNegocio);
    return QString::fromUtf8(buffer.data());
}

// A report held whole becomes a source of one page, so both overloads share one writer.
QCoro::Task<QString> ReporteHtml::exportar(ReporteData reporte, std::optional<QByteArray> logo, QString etiquetaNegocio)
{
    co_return co_await exportar(FuenteReporte(std::move(reporte)), std::move(logo), std::move(etiquetaNegocio));
}

QCoro::Task<QString> ReporteHtml::exportar(FuenteReporte fuente, std::optional<QByteArray> logo, QString etiquetaNegocio)
{
    // The file name is built from the slug of the title, plus the file extension.
    const QString nombre = guardar_archivo::nombreArchivoUnico(ReportePdf::_slug(fuente.documento().titulo), QStringLiteral("html"));
    // The writer lambda captures by reference. The source, logo and business label live in this
    // coroutine's frame while `guardarYAbrirPorPartes` awaits it.
    co_return co_await guardar_archivo_io::guardarYAbrirPorPartes(nombre, [&](QIODevice &destino) -> QCoro::Task<void> {
        Lineas out(destino);
        const ReporteData &d = fuente.documento();
        // The breakdown definition is read once and reused for every page's rows.
        const std::optional<DetallePorFila> det = d.detallePorFila();
        escribirInicio(out, d, logo, etiquetaNegocio);
        // The totals (and the summaries made of them) are those of the last page read.
        ReporteData cierre = d;
        // Each page's rows are written straight to the file as they arrive, inside the table
        // `escribirInicio` opened.
        cierre.totales = co_await fuente.recorrer([&](const QList<QJsonObject> &filas) { filasTabla(out, d.columnas, filas, det); });
        escribirFin(out, cierre, etiquetaNegocio);
    });
}
