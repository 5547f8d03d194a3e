/*
 * Lays the report out as a PDF, either on A4 pages or on one 80 mm roll page. `documento` builds
 * the whole layout from a report held in memory. The streaming path works in two passes.
 * `preparar` reads the source, measures the main table and keeps the rows in a `Reserva`.
 * `fluirReporte` then sends the heading, the rows one batch at a time and the closing pieces
 * through a `FlujoPaginas`, which hands out each page as it fills. `exportar` and `escribir` feed
 * those pages to a PDF writer; `imprimir` feeds them to the printer.
 */
#include "utils/export/reporte_pdf.h"

#include "utils/export/error_exportacion.h"
#include "utils/export/guardar_archivo.h"
#include "utils/export/guardar_archivo_io.h"
#include "utils/export/impresion.h"
#include "utils/export/logo_documento.h"
#include "pdf/flujo_pdf.h"
#include "pdf/motor_pdf.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTemporaryFile>
#include <QWidget>

#include <algorithm>

using namespace pdf;

namespace {
QString s(const char *t) { return QString::fromUtf8(t); }

const QColor kTinta(0, 0, 0);
const QColor kGris(0x6B, 0x72, 0x80);
const QColor kRegla(0xBD, 0xBD, 0xBD);
const QColor kBanda(0xF3, 0xF4, 0xF6);
const QColor kBlanco(0xFF, 0xFF, 0xFF);

// Everything that depends on the layout: the base size and the roll flag.
struct Ctx {
    // `b` is the base font size. `documento` and `Preparado` set it to 9 for A4 and 7 for the
    // roll. Other sizes are offsets from it: a header cell is b - 1, a section title b + 1.
    bool rollo = false;
    double b = 9;
    // Picks a value by layout. For example, v(14, 6) gives 14 on A4 and 6 on the roll.
    double v(double a4, double rollo_) const { return rollo ? rollo_ : a4; }
};

Alineacion alineacionDe(const ReporteColumna &c)
{
    return c.esDerecha() ? Alineacion::derecha : c.esCentro() ? Alineacion::centro : Alineacion::izquierda;
}

Estilo estilo(double tamano, bool negrita = false, const QColor &color = kTinta, bool cursiva = false, double espaciado = 0)
{
    return {.tamano = tamano, .negrita = negrita, .cursiva = cursiva, .color = color, .espaciado = espaciado};
}

// A cell: amounts, numbers, percentages and dates are never wrapped nor cut (their column gets
// their whole width); texts wrap at the blanks between words.
Nodo celda(const QString &t, const Estilo &e, const ReporteColumna &c)
{
    // `textoSinCorte` keeps a formatted number or date on one line, so the column is widened to
    // fit it. Only text columns may wrap.
    return c.esTexto() ? texto(t, e, alineacionDe(c)) : textoSinCorte(t, e, alineacionDe(c));
}

// A column's label wraps at its blanks rather than widen the column past its values.
Nodo celdaEtiqueta(const ReporteColumna &c, const Estilo &e)
{
    return texto(c.etiqueta, e, alineacionDe(c));
}

// Small headings are upper-cased and bold, with 0.8 extra letter spacing.
Nodo rotulo(const QString &t, double tamano, const QColor &color = kTinta)
{
    return texto(t.toUpper(), estilo(tamano, true, color, false, 0.8));
}

// ---- A4 ----------------------------------------------------------------------------------------

Nodo encabezadoSeccion(const Ctx &x, const QString &titulo, const std::optional<QString> &estado = std::nullopt)
{
    // An optional state follows the title as "(STATE)" in grey, vertically centred with it.
    QList<Nodo> hijos{texto(titulo, estilo(x.b + 1, true))};
    if (estado) {
        hijos << espacio(8) << texto(s("(") + estado->toUpper() + s(")"), estilo(x.b, false, kGris));
    }
    return fila(hijos, {.cruzado = Cruzado::centro});
}


// The first column falls back to "TOTAL" only when it has no total of its own.
QString celdaTotal(const QJsonObject &totales, const ReporteColumna &c, int i)
{
    const QString t = totales.contains(c.clave) ? ReporteData::formatear(totales.value(c.clave), c.tipo) : QString();
    return i == 0 && t.isEmpty() ? s("TOTAL") : t;
}

// The header row has bold white labels, one point below the base size, on a black band.
FilaTabla filaEncabezado(const Ctx &x, const QList<ReporteColumna> &cols)
{
    FilaTabla f;
    for (const ReporteColumna &c : cols)
        f.celdas << celdaEtiqueta(c, estilo(x.b - 1, true, kBlanco));
    f.fondo = kTinta;
    return f;
}

FilaTabla filaTotales(const Ctx &x, const QList<ReporteColumna> &cols, const QJsonObject &totales)
{
    FilaTabla f;
    for (int i = 0; i < cols.size(); ++i)
        f.celdas << celda(celdaTotal(totales, cols.at(i), i), estilo(x.b, true), cols.at(i));
    // The totals row is bold, with a rule above it.
    f.lineaSuperior = 1;
    return f;
}

// 6 points of horizontal and 4 points of vertical padding, used by every table here, so separately
// built tables measure alike.
const Lados kRellenoCelda = Lados::simetricos(6, 4);

// Columns sized by their content: each gets at least its widest word or value and, when the page
// allows, its whole content; what is left over is shared in proportion to the content.
QList<AnchoColumna> columnasPorContenido(qsizetype n)
{
    return QList<AnchoColumna>(n, AnchoColumna::contenido());
}

// A row of the flat A4 table: `i` counts the body rows from 0 (every second one is banded).
FilaTabla filaA4(const Ctx &x, const QList<ReporteColumna> &cols, const QJsonObject &r, qint64 i)
{
    // An emphasised row is bold and banded, with a thin rule on top. Otherwise odd indices are
    // banded: i = 0 is plain, i = 1 is banded, i = 2 is plain. Informative rows are grey italic.
    const bool dest = ReporteData::esDestacada(r);
    const bool inf = ReporteData::esInformativa(r);
    FilaTabla f;
    const Estilo e = estilo(x.b, dest, inf ? kGris : kTinta, inf);
    for (const ReporteColumna &c : cols)
        f.celdas << celda(ReporteData::formatear(r.value(c.clave), c.tipo), e, c);
    if (dest) {
        f.fondo = kBanda;
        f.lineaSuperior = 0.5;
    } else if (i % 2 == 1) {
        f.fondo = kBanda;
    }
    return f;
}

// The header is not repeated when the flat table spans pages.
OpcionesTabla opcionesA4(const QList<AnchoColumna> &columnas, int filasEncabezado)
{
    return {.columnas = columnas,
            .rellenoCelda = kRellenoCelda,
            .lineas = 0.5,
            .colorLineas = kRegla,
            .alineacionVertical = Cruzado::inicio,
            .filasEncabezado = filasEncabezado,
            .repetirEncabezado = false};
}

// The flat A4 table.
Nodo tablaA4(const Ctx &x, const QList<ReporteColumna> &cols, const QList<QJsonObject> &filas, const QJsonObject &totales)
{
    QList<FilaTabla> fs{filaEncabezado(x, cols)};
    for (int i = 0; i < filas.size(); ++i)
        fs << filaA4(x, cols, filas.at(i), i);
    if (!totales.isEmpty())
        fs << filaTotales(x, cols, totales);
    return tabla(fs, opcionesA4(columnasPorContenido(cols.size()), 1));
}

// Fixed widths for tables that must line up one under the other: the columns sized by the
// content of all their rows together, at the A4 page's width.
QList<AnchoColumna> anchosComunes(const QList<FilaTabla> &filas, const QList<AnchoColumna> &columnas)
{
    // Lays out a throwaway table of all the given rows at the A4 content width, only to read its
    // column widths. Those widths are then frozen as fixed widths, so tables built apart still
    // line up.
    const Nodo todas = tabla(filas, {.columnas = columnas, .rellenoCelda = kRellenoCelda});
    QList<AnchoColumna> r;
    for (double w : anchosColumnas(todas, ReportePdf::paginaA4().anchoContenido()))
        r << AnchoColumna::fijo(w);
    return r;
}

FilaTabla encabezadoDetalle(const Ctx &x, const DetallePorFila &det)
{
    // The leading empty cell falls under the fixed 16-point first detail column, which indents the
    // breakdown under its row.
    FilaTabla enc;
    enc.celdas << Nodo();
    for (const ReporteColumna &c : det.columnas)
        enc.celdas << celdaEtiqueta(c, estilo(x.b - 1.5, true, kGris));
    return enc;
}

FilaTabla filaDetalle(const Ctx &x, const DetallePorFila &det, const QJsonObject &d)
{
    FilaTabla f;
    f.celdas << Nodo();
    const bool dest = ReporteData::esDestacada(d);
    for (const ReporteColumna &c : det.columnas)
        f.celdas << celda(ReporteData::valorDetalle(d, c), estilo(x.b - 1, dest), c);
    return f;
}

QList<Nodo> detalleDeFila(const Ctx &x, const DetallePorFila &det, const QList<AnchoColumna> &cols, const QJsonObject &fila)
{
    QList<Nodo> r;
    if (const auto nota = DetallePorFila::notaDe(fila))
        r << caja(texto(*nota, estilo(x.b - 1, true, kGris)), {.relleno = {16, 1, 0, 1}});
    const QList<QJsonObject> filas = DetallePorFila::filasDe(fila);
    if (!filas.isEmpty()) {
        QList<FilaTabla> fs{encabezadoDetalle(x, det)};
        for (const QJsonObject &d : filas)
            fs << filaDetalle(x, det, d);
        // The breakdown table repeats its own header if it breaks across pages. The trailing 4
        // points of space separate it from the next row.
        r << tabla(fs, {.columnas = cols, .rellenoCelda = kRellenoCelda, .filasEncabezado = 1, .repetirEncabezado = true});
    }
    r << espacio(4);
    return r;
}

FilaTabla filaPrincipal(const Ctx &x, const QList<ReporteColumna> &cols, const QJsonObject &r)
{
    FilaTabla f;
    for (const ReporteColumna &c : cols)
        f.celdas << celda(ReporteData::formatear(r.value(c.clave), c.tipo), estilo(x.b), c);
    // A grey rule on top of each row separates it from the breakdown of the row before.
    f.lineaSuperior = 0.5;
    f.colorLineaSuperior = kRegla;
    return f;
}

// A row of the A4 table with a detail per row: the row as a table of its own, then its detail.
QList<Nodo> piezasConDetalle(const Ctx &x, const QList<ReporteColumna> &columnas, const QList<AnchoColumna> &cols, const DetallePorFila &det,
                             const QList<AnchoColumna> &colsDetalle, const QJsonObject &r)
{
    // The row becomes a one-row table with the shared widths, followed by its note and breakdown
    // pieces.
    return QList<Nodo>{tabla({filaPrincipal(x, columnas, r)}, {.columnas = cols, .rellenoCelda = kRellenoCelda, .alineacionVertical = Cruzado::inicio})}
           << detalleDeFila(x, det, colsDetalle, r);
}

// Two passes over the rows. The first collects every main row and every breakdown row to fix
// shared widths. The second emits the header, each row with its breakdown, and the totals as
// separate tables. Main and breakdown widths are measured apart, since they have different
// columns.
Nodo tablaConDetalleA4(const Ctx &x, const ReporteData &d, const DetallePorFila &det)
{
    // Each row and its detail are tables of their own: their columns are measured together so
    // that they line up.
    QList<FilaTabla> principales{filaEncabezado(x, d.columnas)};
    QList<FilaTabla> detalles{encabezadoDetalle(x, det)};
    for (const QJsonObject &r : d.filas) {
        principales << filaPrincipal(x, d.columnas, r);
        for (const QJsonObject &dd : DetallePorFila::filasDe(r))
            detalles << filaDetalle(x, det, dd);
    }
    if (!d.totales.isEmpty())
        principales << filaTotales(x, d.columnas, d.totales);
    const QList<AnchoColumna> cols = anchosComunes(principales, columnasPorContenido(d.columnas.size()));
    const QList<AnchoColumna> colsDetalle =
        anchosComunes(detalles, QList<AnchoColumna>{AnchoColumna::fijo(16)} << columnasPorContenido(det.columnas.size()));

    QList<Nodo> piezas{tabla({principales.first()}, {.columnas = cols, .rellenoCelda = kRellenoCelda})};
    for (const QJsonObject &r : d.filas)
        piezas << piezasConDetalle(x, d.columnas, cols, det, colsDetalle, r);
    if (!d.totales.isEmpty())
        piezas << tabla({principales.last()}, {.columnas = cols, .rellenoCelda = kRellenoCelda});
    return columna(piezas);
}

// ---- Roll --------------------------------------------------------------------------------------

Nodo reglaBloque(double grosor, const QColor &color) { return regla(grosor, color, grosor + 4); }

// The label is grey and half a point smaller. The value is bold and right-aligned, and takes all
// the room left after the label and a 6-point gap.
Nodo lineaEtiquetaValor(double b, const QString &etiqueta, const QString &valor, bool destacado = false, bool informativo = false)
{
    return columna({fila({texto(etiqueta, estilo(b - 0.5, false, kGris, informativo)), espacio(6),
                          expandido(texto(valor, estilo(destacado ? b + 1 : b, true, informativo ? kGris : kTinta, informativo),
                                          Alineacion::derecha))},
                         {.cruzado = Cruzado::inicio}),
                    espacio(1.5)});
}

// An emphasised line is framed by black rules above and below, with a bold label and a value two
// points above base.
Nodo lineaFila(double b, const QString &t, const QString &valor, bool destacado, bool informativo)
{
    if (!destacado)
        return lineaEtiquetaValor(b, t, valor, false, informativo);
    return columna({reglaBloque(1, kTinta), espacio(3),
                    fila({texto(t, estilo(b + 1, true)), espacio(6), expandido(texto(valor, estilo(b + 2, true), Alineacion::derecha))},
                         {.cruzado = Cruzado::centro}),
                    espacio(3), reglaBloque(1, kTinta)});
}

// An empty value or a lone "-" counts as no data, so the roll leaves out such lines.
bool conDato(const QJsonObject &fila, const ReporteColumna &c)
{
    const QString t = ReporteData::valorDetalle(fila, c);
    return !t.isEmpty() && t != s("-");
}

Nodo bloqueApilado(double b, const QJsonObject &fila, const QList<ReporteColumna> &cols, bool destacado, bool informativo)
{
    if (cols.isEmpty())
        return Nodo();
    // Picks the block's title column: the first text column with data, else the first column with
    // any data, else column 0.
    int ti = -1;
    for (int i = 0; i < cols.size() && ti < 0; ++i)
        if (cols.at(i).esTexto() && conDato(fila, cols.at(i)))
            ti = i;
    for (int i = 0; i < cols.size() && ti < 0; ++i)
        if (conDato(fila, cols.at(i)))
            ti = i;
    if (ti < 0)
        ti = 0;
    const ReporteColumna &tc = cols.at(ti);
    QString titulo = ReporteData::formatear(fila.value(tc.clave), tc.tipo);
    // A title taken from a column other than text or date would be a bare number, so it is
    // prefixed as "<label>: <value>".
    if (tc.tipo != s("texto") && tc.tipo != s("fecha"))
        titulo = tc.etiqueta + s(": ") + titulo;
    QList<ReporteColumna> otras;
    for (int i = 0; i < cols.size(); ++i)
        if (i != ti && conDato(fila, cols.at(i)))
            otras << cols.at(i);
    // When exactly one other column has data, the block collapses to a single label/value line.
    // Otherwise the block is the title followed by one line per column with data.
    if (otras.size() == 1)
        return lineaFila(b, titulo, ReporteData::valorDetalle(fila, otras.first()), destacado, informativo);

    QList<Nodo> hijos;
    if (destacado)
        hijos << reglaBloque(1, kTinta) << espacio(2);
    hijos << texto(titulo, estilo(destacado ? b + 2 : b + 1, true, informativo ? kGris : kTinta, informativo)) << espacio(1.5);
    for (const ReporteColumna &c : otras)
        hijos << lineaEtiquetaValor(b, c.etiqueta, fila.contains(c.clave) ? ReporteData::formatear(fila.value(c.clave), c.tipo) : QString(),
                                    destacado, informativo);
    if (destacado)
        hijos << reglaBloque(1, kTinta);
    return columna(hijos);
}

QList<Nodo> detalleDeFilaApilado(double b, const DetallePorFila &det, const QJsonObject &fila)
{
    // Rows without a breakdown add nothing.
    if (!DetallePorFila::tiene(fila))
        return {};
    QList<Nodo> r{espacio(2)};
    if (const auto nota = DetallePorFila::notaDe(fila))
        r << texto(*nota, estilo(b - 0.5, false, kGris, true)) << espacio(2);
    const QList<QJsonObject> filas = DetallePorFila::filasDe(fila);
    if (!filas.isEmpty()) {
        if (!det.titulo.isEmpty())
            r << caja(rotulo(det.titulo, b - 0.5, kGris), {.relleno = {6, 0, 0, 0}}) << espacio(2);
        // Breakdown entries are drawn half a point smaller than the row, with a thin grey rule
        // between consecutive entries.
        for (int i = 0; i < filas.size(); ++i) {
            if (i > 0)
                r << reglaBloque(0.5, kRegla);
            r << bloqueApilado(b - 0.5, filas.at(i), det.columnas, ReporteData::esDestacada(filas.at(i)), false);
        }
    }
    return r;
}

Nodo sinDatosApilado(double b)
{
    return columna({espacio(8), texto(s("Sin datos para el período seleccionado"), estilo(b, false, kGris), Alineacion::centro), espacio(8)});
}

// A row of the roll's stacked table, after a rule when neither it nor the row before
// (`anteriorDestacada`, nothing for the first row) is emphasised.
QList<Nodo> filaApilada(double b, const QList<ReporteColumna> &cols, const QJsonObject &r, std::optional<bool> anteriorDestacada,
                        const std::optional<DetallePorFila> &det)
{
    QList<Nodo> hijos;
    const bool dest = ReporteData::esDestacada(r);
    const bool inf = ReporteData::esInformativa(r);
    // Two consecutive rows that are both not emphasised are split by a rule: black and 1 point
    // when rows carry breakdowns, else thin and grey. Emphasised rows draw their own rules.
    if (anteriorDestacada && !dest && !*anteriorDestacada)
        hijos << (det ? reglaBloque(1, kTinta) : reglaBloque(0.5, kRegla));
    // A two-column table reads as one label/value line per row, the first column as label.
    if (cols.size() == 2)
        hijos << lineaFila(b, ReporteData::formatear(r.value(cols.at(0).clave), cols.at(0).tipo),
                           ReporteData::formatear(r.value(cols.at(1).clave), cols.at(1).tipo), dest, inf);
    else
        hijos << bloqueApilado(b, r, cols, dest, inf);
    if (det)
        hijos << detalleDeFilaApilado(b, *det, r);
    return hijos;
}

// The totals under the roll's rows (none when empty).
QList<Nodo> totalesApilados(double b, const QList<ReporteColumna> &cols, const QJsonObject &totales, bool ultimaDestacada)
{
    QList<Nodo> hijos;
    if (totales.isEmpty())
        return hijos;
    hijos << espacio(2);
    // The black rule is left out when the last row was emphasised, because that row's block
    // already ends with one.
    if (!ultimaDestacada)
        hijos << reglaBloque(1, kTinta);
    hijos << espacio(2) << rotulo(s("TOTALES"), b) << espacio(2);
    for (const ReporteColumna &c : cols)
        if (totales.contains(c.clave))
            hijos << lineaEtiquetaValor(b, c.etiqueta, ReporteData::formatear(totales.value(c.clave), c.tipo));
    return hijos;
}

Nodo tablaApilada(const Ctx &x, const QList<ReporteColumna> &cols, const QList<QJsonObject> &filas, const QJsonObject &totales,
                  const std::optional<DetallePorFila> &det)
{
    // With no rows the roll shows the no-data message and no totals.
    if (filas.isEmpty())
        return sinDatosApilado(x.b);
    QList<Nodo> hijos;
    for (int i = 0; i < filas.size(); ++i)
        hijos << filaApilada(x.b, cols, filas.at(i), i > 0 ? std::optional<bool>(ReporteData::esDestacada(filas.at(i - 1))) : std::nullopt, det);
    hijos << totalesApilados(x.b, cols, totales, ReporteData::esDestacada(filas.last()));
    return columna(hijos);
}

// The extra table and the cash count use this: stacked on the roll, flat on A4, never with a
// breakdown.
Nodo tablaGeneral(const Ctx &x, const QList<ReporteColumna> &cols, const QList<QJsonObject> &filas, const QJsonObject &totales = {})
{
    return x.rollo ? tablaApilada(x, cols, filas, totales, std::nullopt) : tablaA4(x, cols, filas, totales);
}

// ---- Pieces of both layouts ----------------------------------------------------------------------

Nodo encabezado(const Ctx &x, const ReporteData &d, const std::optional<QByteArray> &logo, const QString &etiqueta)
{
    // On the roll everything is centred, with the logo above the texts. On A4 the logo sits on the
    // left and the texts take the rest of the width.
    const Alineacion al = x.rollo ? Alineacion::centro : Alineacion::izquierda;
    QList<Nodo> textos{texto(etiqueta.toUpper(), estilo(x.v(13, 10), true), al), espacio(2), texto(d.titulo, estilo(x.v(16, 9), true), al)};
    if (!d.subtitulo.isEmpty())
        textos << espacio(2) << texto(d.subtitulo, estilo(x.v(9, 7), false, kGris), al);
    if (const auto p = d.periodoTexto())
        textos << espacio(2) << texto(*p, estilo(x.v(9, 7), false, kGris), al);
    if (x.rollo)
        return columna({logo_documento::logoDocumento(logo, mm(16), mm(38), {.margenInferior = 4}), columna(textos)},
                       {.cruzado = Cruzado::centro});
    return fila({logo_documento::logoDocumento(logo, mm(18), mm(30), {.margenDerecho = 12}), expandido(columna(textos))},
                {.cruzado = Cruzado::inicio});
}

QList<Nodo> secciones(const Ctx &x, const QList<SeccionResumen> &secs)
{
    QList<Nodo> r;
    for (const SeccionResumen &sec : secs) {
        // On the roll a section is a heading between black rules. On A4 it is a grey-bordered box
        // whose lines spread label and value apart.
        const QString cabeza = sec.titulo + (sec.estadoTexto ? s(" - ") + *sec.estadoTexto : QString());
        if (x.rollo) {
            r << espacio(6) << reglaBloque(1, kTinta) << espacio(2) << rotulo(cabeza, x.b) << espacio(2);
            for (const LineaResumen &l : sec.lineas) {
                if (l.separador)
                    r << reglaBloque(0.5, kRegla);
                r << lineaEtiquetaValor(x.b, l.etiqueta, l.valor, l.destacado);
            }
            r << reglaBloque(1, kTinta);
            continue;
        }
        // A separator line gets a thin rule above it inside the box.
        QList<Nodo> dentro{texto(sec.titulo.toUpper() + (sec.estadoTexto ? s(" - ") + *sec.estadoTexto : QString()), estilo(x.b, true)),
                           espacio(3)};
        for (const LineaResumen &l : sec.lineas) {
            const Nodo linea = fila({texto(l.etiqueta, estilo(x.b)), texto(l.valor, estilo(x.b, l.destacado), Alineacion::derecha)},
                                    {.principal = Principal::entre, .espacio = 24});
            if (l.separador)
                dentro << espacio(2) << regla(0.5, kRegla) << espacio(3) << linea << espacio(1);
            else
                dentro << espacio(1) << linea << espacio(1);
        }
        r << columna({caja(columna(dentro), {.relleno = Lados::todos(6),
                                             .margen = {0, 6, 0, 0},
                                             .borde = Lados::todos(0.5),
                                             .colorBorde = kRegla})},
                     {.cruzado = Cruzado::inicio});
    }
    return r;
}

// The document's content above its main table: heading and the table's title.
QList<Nodo> piezasAntes(const Ctx &x, const ReporteData &d, const std::optional<QByteArray> &logo, const QString &etiquetaNegocio)
{
    // `encabezadoSeccion` is used for the main table's title, as for the other tables.
    QList<Nodo> items{encabezado(x, d, logo, etiquetaNegocio), espacio(x.v(14, 6))};
    if (const auto t = d.tituloTablaPrincipal())
        items << encabezadoSeccion(x, *t) << espacio(x.v(6, 3));
    return items;
}

// The document's content under its main table: summaries, the other tables and the footer.
QList<Nodo> piezasDespues(const Ctx &x, const ReporteData &d, const QDateTime &ahora)
{
    // In the PDF the summaries come first, then the extra table, then the cash count, then the
    // footer with the generation time.
    QList<Nodo> items = secciones(x, d.seccionesResumen());
    if (const auto extra = d.tablaExtra())
        items << espacio(x.v(16, 8)) << encabezadoSeccion(x, extra->titulo) << espacio(x.v(6, 3)) << tablaGeneral(x, extra->columnas, extra->filas);
    if (const auto arqueo = d.arqueoCaja())
        items << espacio(x.v(16, 8)) << encabezadoSeccion(x, arqueo->titulo, arqueo->estadoTexto) << espacio(x.v(6, 3))
              << tablaGeneral(x, arqueo->columnas, arqueo->filas);
    items << espacio(x.v(16, 8)) << regla(0.5, kRegla, 16)
          << texto(s("Generado: ") + ahora.toString(s("dd/MM/yyyy HH:mm")), estilo(x.v(8, 6), false, kGris),
                   x.rollo ? Alineacion::centro : Alineacion::izquierda)
          << espacio(2)
          << texto(s("Generado con Orvane VEL v1.2.6"), estilo(6, false, kGris), x.rollo ? Alineacion::centro : Alineacion::izquierda);
    return items;
}

// ---- Page by page ----------------------------------------------------------------------------------
// A report read from a source is laid out twice over its rows: the first pass measures the
// columns (an A4 table is as wide as its widest cells, wherever they are) while it keeps the rows
// aside; the second lays the rows out a batch at a time and hands each page out as soon as it is
// full. The pages are those documento() gives for the same rows.

// The widest cells of each column over the rows seen: two rows that give a table of them the
// widths of a table of all those rows (a column takes the largest minimum and natural widths).
class Maximos {
public:
    // Keeps, for each column, the cell with the largest minimum width and the cell with the
    // largest natural width. Null cells are skipped. For example, cells with minimum/natural
    // widths 40/80 and 60/70 keep the second as minimum and the first as natural.
    void ver(const FilaTabla &f)
    {
        for (int c = 0; c < f.celdas.size(); ++c) {
            const Nodo &n = f.celdas.at(c);
            if (n.esNulo())
                continue;
            if (c >= minimo_.size()) {
                minimo_.resize(c + 1);
                natural_.resize(c + 1);
            }
            if (minimo_[c].esNulo() || n.impl()->anchoMinimo() > minimo_[c].impl()->anchoMinimo())
                minimo_[c] = n;
            if (natural_[c].esNulo() || n.impl()->anchoNatural() > natural_[c].impl()->anchoNatural())
                natural_[c] = n;
        }
    }
    // Two synthetic rows stand in for every row seen. No rows are returned when nothing was seen.
    QList<FilaTabla> filas() const
    {
        if (minimo_.isEmpty())
            return {};
        FilaTabla a, b;
        a.celdas = minimo_;
        b.celdas = natural_;
        return {a, b};
    }

private:
    QList<Nodo> minimo_;
    QList<Nodo> natural_;
};

// The rows between the two passes: as they came for a report of one page, else in a temporary
// file, one line of JSON per row, read back a batch at a time.
class Reserva {
public:
    // A report of one page keeps its rows in memory. A paged one writes them to a temporary file
    // that is removed with this object.
    explicit Reserva(bool enDisco)
    {
        if (!enDisco)
            return;
        archivo_ = std::make_unique<QTemporaryFile>();
        if (!archivo_->open())
            throw ErrorExportacion(s("no se pudo crear un archivo temporal"));
    }

    void guardar(const QList<QJsonObject> &filas)
    {
        if (!archivo_) {
            filas_ += filas;
            return;
        }
        for (const QJsonObject &f : filas) {
            // Compact JSON has no line breaks inside it, so each line of the file holds exactly
            // one row.
            const QByteArray linea = QJsonDocument(f).toJson(QJsonDocument::Compact) + '\n';
            if (archivo_->write(linea) != linea.size())
                throw ErrorExportacion(s("no se pudo escribir un archivo temporal: ") + archivo_->errorString());
        }
    }

    // Hands the rows over in batches of kFilasPorLote: what is laid out at once stays small
    // whatever a page of the source held.
    void recorrer(const std::function<void(const QList<QJsonObject> &)> &porLote) const
    {
        if (!archivo_) {
            for (qsizetype i = 0; i < filas_.size(); i += kFilasPorLote)
                porLote(filas_.mid(i, kFilasPorLote));
            return;
        }
        // Every pass flushes and seeks back to the start. This lets the rows be read again, as the
        // roll and printing do.
        if (!archivo_->flush() || !archivo_->seek(0))
            throw ErrorExportacion(s("no se pudo leer un archivo temporal: ") + archivo_->errorString());
        QList<QJsonObject> lote;
        while (!archivo_->atEnd()) {
            QJsonParseError error;
            const QJsonDocument fila = QJsonDocument::fromJson(archivo_->readLine(), &error);
            if (error.error != QJsonParseError::NoError || !fila.isObject())
                throw ErrorExportacion(s("no se pudo leer un archivo temporal"));
            lote.append(fila.object());
            // Batches hold up to 500 rows. The last batch may be shorter, and is sent only when it
            // is not empty.
            if (lote.size() == kFilasPorLote) {
                porLote(lote);
                lote.clear();
            }
        }
        if (!lote.isEmpty())
            porLote(lote);
    }

private:
    static constexpr int kFilasPorLote = 500;
    std::unique_ptr<QTemporaryFile> archivo_;
    QList<QJsonObject> filas_;
};

// The main table in parts: measured a batch at a time, then laid out a batch at a time with the
// widths of the whole table.
class TablaPorPartes {
public:
    TablaPorPartes(const Ctx &x, const ReporteData &d) : x_(x), cols_(d.columnas), det_(d.detallePorFila()) {}

    void medir(const QList<QJsonObject> &filas)
    {
        // Roll columns take the roll's width, so there is nothing to measure.
        if (x_.rollo)
            return;   // stacked blocks take the roll's width
        for (const QJsonObject &r : filas) {
            if (!det_) {
                // Index 0 is passed only to build the row's cells; the index only chooses its
                // band.
                principales_.ver(filaA4(x_, cols_, r, 0));
                continue;
            }
            principales_.ver(filaPrincipal(x_, cols_, r));
            for (const QJsonObject &dd : DetallePorFila::filasDe(r))
                detalles_.ver(filaDetalle(x_, *det_, dd));
        }
    }

    void fijarAnchos(const QJsonObject &totales)
    {
        if (x_.rollo)
            return;
        // The header, the two widest-cell rows and the totals stand for the whole table, so the
        // widths match those of a table of all rows.
        QList<FilaTabla> fs = QList<FilaTabla>{filaEncabezado(x_, cols_)} << principales_.filas();
        if (!totales.isEmpty())
            fs << filaTotales(x_, cols_, totales);
        if (det_) {
            // With a breakdown, the widths come from the same measuring as `tablaConDetalleA4`.
            // Without one, they come from the flat table's own options.
            anchos_ = anchosComunes(fs, columnasPorContenido(cols_.size()));
            anchosDetalle_ = anchosComunes(QList<FilaTabla>{encabezadoDetalle(x_, *det_)} << detalles_.filas(),
                                           QList<AnchoColumna>{AnchoColumna::fijo(16)} << columnasPorContenido(det_->columnas.size()));
            return;
        }
        anchos_.clear();
        for (double w : anchosColumnas(tabla(fs, opcionesA4(columnasPorContenido(cols_.size()), 1)), ReportePdf::paginaA4().anchoContenido()))
            anchos_ << AnchoColumna::fijo(w);
    }

    void filas(FlujoPaginas &flujo, const QList<QJsonObject> &filas)
    {
        if (filas.isEmpty())
            return;
        if (x_.rollo) {
            for (const QJsonObject &r : filas) {
                // `anteriorDestacada_` carries over between batches, so the rule between rows is
                // decided across batch boundaries too.
                for (const Nodo &n : filaApilada(x_.b, cols_, r, anteriorDestacada_, det_))
                    flujo.agregar(n);
                anteriorDestacada_ = ReporteData::esDestacada(r);
            }
            return;
        }
        if (det_) {
            // With a breakdown, the header is added as its own table once, then each row and its
            // breakdown follow as pieces.
            empezar(flujo);
            for (const QJsonObject &r : filas)
                for (const Nodo &n : piezasConDetalle(x_, cols_, anchos_, *det_, anchosDetalle_, r))
                    flujo.agregar(n);
            return;
        }
        QList<FilaTabla> fs;
        // The first batch's table carries the header row. Later batches continue the same table on
        // the flow. `indice_` keeps counting, so the banding alternates across batches: a batch
        // ending at 499 is followed by one starting at 500.
        if (!empezada_)
            fs << filaEncabezado(x_, cols_);
        for (const QJsonObject &r : filas)
            fs << filaA4(x_, cols_, r, indice_++);
        const Nodo t = tabla(fs, opcionesA4(anchos_, empezada_ ? 0 : 1));
        if (empezada_)
            flujo.continuarTabla(t);
        else
            flujo.agregar(t);
        empezada_ = true;
    }

    void terminar(FlujoPaginas &flujo, const QJsonObject &totales)
    {
        if (x_.rollo) {
            // An unset `anteriorDestacada_` means no row was laid out, so the roll shows the
            // no-data message and no totals.
            if (!anteriorDestacada_) {
                flujo.agregar(sinDatosApilado(x_.b));
                return;
            }
            for (const Nodo &n : totalesApilados(x_.b, cols_, totales, *anteriorDestacada_))
                flujo.agregar(n);
            return;
        }
        // Ensures the A4 header is out even when there were no rows, so the totals still sit under
        // it.
        empezar(flujo);
        if (totales.isEmpty())
            return;
        if (det_)
            flujo.agregar(tabla({filaTotales(x_, cols_, totales)}, {.columnas = anchos_, .rellenoCelda = kRellenoCelda}));
        else
            flujo.continuarTabla(tabla({filaTotales(x_, cols_, totales)}, opcionesA4(anchos_, 0)));
    }

    // Back to the first row, for another second pass.
    void reiniciar()
    {
        // `fluirReporte` calls this at every pass. The roll flows once to measure and again to
        // print, and the printer may lay the report out more than once.
        empezada_ = false;
        indice_ = 0;
        anteriorDestacada_.reset();
    }

private:
    // The header row, once, before the first rows (or the totals of a table without rows).
    void empezar(FlujoPaginas &flujo)
    {
        if (empezada_)
            return;
        empezada_ = true;
        if (det_)
            flujo.agregar(tabla({filaEncabezado(x_, cols_)}, {.columnas = anchos_, .rellenoCelda = kRellenoCelda}));
        else
            flujo.agregar(tabla({filaEncabezado(x_, cols_)}, opcionesA4(anchos_, 1)));
    }

    Ctx x_;
    QList<ReporteColumna> cols_;
    std::optional<DetallePorFila> det_;
    Maximos principales_, detalles_;
    QList<AnchoColumna> anchos_, anchosDetalle_;
    bool empezada_ = false;
    qint64 indice_ = 0;
    std::optional<bool> anteriorDestacada_;   // the roll: the last row laid out was emphasised
};

// A report after the first pass: its rows kept aside and its table measured.
struct Preparado {
    // Members are built in declaration order, so `tabla` sees `x` and `documento` already set. The
    // rows are cleared because they live in `reserva` from here on.
    Preparado(const FuenteReporte &fuente, bool rollo)
        : x{rollo, rollo ? 7.0 : 9.0}, documento(fuente.documento()), reserva(fuente.paginada()), tabla(x, documento)
    {
        documento.filas.clear();
    }
    Ctx x;
    ReporteData documento;   // without rows: the rows are in the reserve
    Reserva reserva;
    TablaPorPartes tabla;
    QJsonObject totales;
};

QCoro::Task<std::shared_ptr<Preparado>> preparar(const FuenteReporte &fuente, bool rollo)
{
    // The lambda holds the shared pointer, so the prepared state lives as long as the source hands
    // out pages.
    auto p = std::make_shared<Preparado>(fuente, rollo);
    p->totales = co_await fuente.recorrer([p](const QList<QJsonObject> &filas) {
        p->tabla.medir(filas);
        p->reserva.guardar(filas);
    });
    // The summaries under the table are made of the totals of the last page read.
    p->documento.totales = p->totales;
    // Widths are fixed only after every page has been measured and the final totals are known.
    p->tabla.fijarAnchos(p->totales);
    co_return p;
}

// The second pass: the whole document through `flujo`, a page at a time.
void fluirReporte(Preparado &p, FlujoPaginas &flujo, const std::optional<QByteArray> &logo, const QString &etiqueta, const QDateTime &ahora)
{
    // The heading, the reserved rows in batches, the table's close and the trailing pieces, in
    // that order. `flujo.terminar()` hands out the last page.
    p.tabla.reiniciar();
    for (const Nodo &n : piezasAntes(p.x, p.documento, logo, etiqueta))
        flujo.agregar(n);
    p.reserva.recorrer([&](const QList<QJsonObject> &filas) { p.tabla.filas(flujo, filas); });
    p.tabla.terminar(flujo, p.totales);
    for (const Nodo &n : piezasDespues(p.x, p.documento, ahora))
        flujo.agregar(n);
    flujo.terminar();
}
}

double ReportePdf::_pesoColumna(const ReporteColumna &columna, const QList<QJsonObject> &filas)
{
    // A character of a percentage counts 1.3, of a text 1.0, and of any other type 1.1. For
    // example, a money column whose label has 5 characters and whose longest value has 10 gives
    // max(5, 11) = 11, so 13.6. A 50-character text clamps to 34, so 36.6.
    const double k = columna.tipo == s("texto") ? 1.0 : columna.tipo == s("porcentaje") ? 1.3 : 1.1;
    double w = columna.etiqueta.size();
    for (const QJsonObject &f : filas) {
        const QString t = f.contains(columna.clave) ? ReporteData::formatear(f.value(columna.clave), columna.tipo) : QString();
        w = std::max(w, t.size() * k);
    }
    return std::clamp(w, 4.0, 34.0) + 2.6;
}

QString ReportePdf::_slug(const QString &texto) { return guardar_archivo::baseMinusculas(texto); }

// A4 with 32-point side margins and 28-point top and bottom margins. `anchosComunes` measures at
// this page's content width.
FormatoPagina ReportePdf::paginaA4() { return FormatoPagina::a4(QMarginsF(32, 28, 32, 28)); }

Documento ReportePdf::documento(const ReporteData &d, const std::optional<QByteArray> &logo, const QString &etiquetaNegocio, bool rollo,
                                const QDateTime &ahora)
{
    // The whole report is laid out in memory as one column of pieces on a single page format. The
    // flow splits it into pages.
    const Ctx x{rollo, rollo ? 7.0 : 9.0};
    QList<Nodo> items = piezasAntes(x, d, logo, etiquetaNegocio);
    const auto det = d.detallePorFila();
    if (rollo)
        items << tablaApilada(x, d.columnas, d.filas, d.totales, det);
    else if (det)
        items << tablaConDetalleA4(x, d, *det);
    else
        items << tablaA4(x, d.columnas, d.filas, d.totales);
    items << piezasDespues(x, d, ahora);

    Documento doc(d.titulo);
    doc.agregar(rollo ? FormatoPagina::rollo80() : paginaA4(), columna(items));
    return doc;
}

QByteArray ReportePdf::construir(const ReporteData &reporte, const std::optional<QByteArray> &logo, const QString &etiquetaNegocio)
{
    // Always A4.
    return documento(reporte, logo, etiquetaNegocio, false).pdf();
}

QCoro::Task<void> ReportePdf::imprimir(ReporteData reporte, std::optional<QByteArray> logo, QString etiquetaNegocio, bool rollo, QWidget *padre)
{
    co_await imprimir(FuenteReporte(std::move(reporte)), std::move(logo), std::move(etiquetaNegocio), rollo, padre);
}

QCoro::Task<void> ReportePdf::imprimir(FuenteReporte fuente, std::optional<QByteArray> logo, QString etiquetaNegocio, bool rollo, QWidget *padre)
{
    // If the parent widget is destroyed while the rows are being read, the dialog is opened
    // without a parent.
    QPointer<QWidget> sobre(padre);
    const std::shared_ptr<Preparado> p = co_await preparar(fuente, rollo);
    const QDateTime ahora = reloj::ahora();
    FormatoPagina formato = rollo ? FormatoPagina::rollo80() : paginaA4();
    // The flow's callback stores the height of the laid-out page in `formato`, so the printable
    // layout fits the content.
    if (rollo) {
        // The roll's one page is as tall as its content: laid out once for its height, before the
        // dialog opens, and again onto the printer.
        FlujoPaginas medida(formato, [&formato](const Documento::Pagina &pagina, const FlujoPaginas::Pintura &) {
            formato.alto = pagina.tamano.height();
        });
        fluirReporte(*p, medida, logo, etiquetaNegocio, ahora);
    }
    co_await impresion::imprimirPorPaginas(impresion::disposicionImprimible(formato, rollo), p->documento.titulo, padre && !sobre ? nullptr : padre,
                                           [&](const impresion::PaginaImpresa &imprimir) {
                                               FlujoPaginas flujo(rollo ? FormatoPagina::rollo80() : paginaA4(),
                                                                  [&imprimir](const Documento::Pagina &pagina, const FlujoPaginas::Pintura &pintar) {
                                                                      imprimir(pagina.tamano, pintar);
                                                                  });
                                               // Each print pass flows the prepared report again.
                                               // The pages go to the printer as they fill.
                                               fluirReporte(*p, flujo, logo, etiquetaNegocio, ahora);
                                           });
}

QCoro::Task<QString> ReportePdf::exportar(ReporteData reporte, std::optional<QByteArray> logo, QString etiquetaNegocio)
{
    co_return co_await exportar(FuenteReporte(std::move(reporte)), std::move(logo), std::move(etiquetaNegocio));
}

QCoro::Task<QString> ReportePdf::exportar(FuenteReporte fuente, std::optional<QByteArray> logo, QString etiquetaNegocio)
{
    // The file name is the title's slug with the date and time, ending in ".pdf".
    const QString nombre = guardar_archivo::nombreArchivoUnico(_slug(fuente.documento().titulo), QStringLiteral("pdf"));
    co_return co_await guardar_archivo_io::guardarYAbrirPorPartes(
        nombre, [&](QIODevice &destino) -> QCoro::Task<void> { co_await escribir(fuente, logo, etiquetaNegocio, destino); });
}

QCoro::Task<void> ReportePdf::escribir(const FuenteReporte &fuente, std::optional<QByteArray> logo, QString etiquetaNegocio, QIODevice &destino,
                                       QDateTime ahora)
{
    // Always A4. Each page is written to `destino` as soon as the flow fills it.
    // `escritor.terminar()` completes the file after the last page.
    const std::shared_ptr<Preparado> p = co_await preparar(fuente, false);
    EscritorPdf escritor(&destino, p->documento.titulo);
    FlujoPaginas flujo(paginaA4(), [&escritor](const Documento::Pagina &pagina, const FlujoPaginas::Pintura &pintar) {
        escritor.pagina(pagina, pintar);
    });
    fluirReporte(*p, flujo, logo, etiquetaNegocio, ahora);
    escritor.terminar();
}
