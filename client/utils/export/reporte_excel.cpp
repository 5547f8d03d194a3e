/*
 * Writes a report as a one-sheet XLSX workbook with libxlsxwriter. LibroReporte fills the sheet
 * from top to bottom. Its constructor writes the heading and the table header, filas adds data
 * rows and may be called once per batch, and terminar writes the totals and the blocks beneath
 * them. Hoja creates each combination of bold, italic and alignment as a workbook format only
 * once. planDe resolves every column's four formats before any row, so the row loop only looks
 * them up. construir builds the bytes in memory in one pass. exportar streams the rows from a
 * FuenteReporte into a uniquely named file and opens it.
 */
#include "utils/export/reporte_excel.h"

#include "utils/export/guardar_archivo.h"
#include "utils/export/guardar_archivo_io.h"
#include "utils/export/libro_xlsx.h"
#include "utils/export/reporte_pdf.h"

#include <QHash>

namespace {
QString s(const char *t) { return QString::fromUtf8(t); }

// How a column's values are written, decided once from its type.
enum class Clase { numero, fecha, texto };
// Any type other than the three numeric ones and "fecha", including an unknown one, is written as
// text.
Clase claseDe(const QString &tipo)
{
    if (tipo == s("moneda") || tipo == s("numero") || tipo == s("porcentaje"))
        return Clase::numero;
    return tipo == s("fecha") ? Clase::fecha : Clase::texto;
}

uint8_t alineacionDe(const QString &alinear)
{
    // Anything other than "der" or "centro", including an empty string, aligns left.
    return alinear == s("der") ? LXW_ALIGN_RIGHT : alinear == s("centro") ? LXW_ALIGN_CENTER : LXW_ALIGN_LEFT;
}

// The sheet being written, with its formats made once per (bold, italic, alignment).
class Hoja {
public:
    Hoja(lxw_workbook *libro, lxw_worksheet *hoja) : libro_(libro), hoja_(hoja) {}

    void escribir(int fila, int col, const QVariant &v, bool negrita, bool cursiva, const QString &alinear)
    {
        lxw_format *f = formato(negrita, cursiva, alineacionDe(alinear));
        // Only a QVariant holding a double becomes a numeric cell. An integer or a string is
        // written as its text, which is why _valor returns numbers as double.
        if (v.typeId() == QMetaType::Double)
            numero(fila, col, v.toDouble(), f);
        else
            texto(fila, col, v.toString(), f);
    }
    void numero(int fila, int col, double v, lxw_format *f) { worksheet_write_number(hoja_, lxw_row_t(fila), lxw_col_t(col), v, f); }
    void texto(int fila, int col, const QString &t, lxw_format *f = nullptr)
    {
        worksheet_write_string(hoja_, lxw_row_t(fila), lxw_col_t(col), t.toUtf8().constData(), f);
    }
    // Style without value (a totals cell of a column without total).
    void vacia(int fila, int col, bool negrita, const QString &alinear)
    {
        worksheet_write_blank(hoja_, lxw_row_t(fila), lxw_col_t(col), formato(negrita, false, alineacionDe(alinear)));
    }

    lxw_format *formato(bool negrita, bool cursiva, uint8_t al)
    {
        // Bit 0 is bold, bit 1 is italic, and the alignment sits from bit 2 upward, so every
        // combination maps to a distinct key.
        const int clave = (negrita ? 1 : 0) | (cursiva ? 2 : 0) | (al << 2);
        if (lxw_format *f = formatos_.value(clave))
            return f;
        // Formats from workbook_add_format belong to the workbook. The cache keeps the pointers so
        // each combination is added only once per sheet.
        lxw_format *f = workbook_add_format(libro_);
        if (negrita)
            format_set_bold(f);
        if (cursiva)
            format_set_italic(f);
        format_set_align(f, al);
        formatos_.insert(clave, f);
        return f;
    }

private:
    lxw_workbook *libro_;
    lxw_worksheet *hoja_;
    QHash<int, lxw_format *> formatos_;
};

// The columns of a table as the row loop writes them: key, value class and the format of each
// (emphasised, informative) combination, all resolved before the first row.
struct ColumnaHoja {
    QString clave;
    QString tipo;
    Clase clase;
    // planDe fills these as plain, italic, bold, and bold italic. So "destacada" renders bold and
    // "informativa" renders italic: a row that is both uses index 3.
    lxw_format *formatos[4]; // [destacada * 2 + informativa]
};

QList<ColumnaHoja> planDe(Hoja &h, const QList<ReporteColumna> &cols)
{
    QList<ColumnaHoja> plan;
    for (const ReporteColumna &c : cols) {
        const uint8_t al = alineacionDe(c.alinear);
        plan.append({c.clave, c.tipo, claseDe(c.tipo),
                     {h.formato(false, false, al), h.formato(false, true, al), h.formato(true, false, al), h.formato(true, true, al)}});
    }
    return plan;
}

// One row of a table: numbers as numbers, dates as dd/MM/yyyy, anything else as its text (an
// absent key as an empty text).
void escribirFila(Hoja &h, int fila, int primera, const QList<ColumnaHoja> &plan, const QJsonObject &f, bool destacada, bool informativa)
{
    const int estilo = (destacada ? 2 : 0) + (informativa ? 1 : 0);
    for (int i = 0; i < plan.size(); ++i) {
        const ColumnaHoja &c = plan.at(i);
        lxw_format *formato = c.formatos[estilo];
        const auto it = f.constFind(c.clave);
        // An absent, null or undefined value still writes an empty text with the column's format,
        // so the cell keeps its style.
        if (it == f.constEnd() || it->isNull() || it->isUndefined()) {
            h.texto(fila, primera + i, QString(), formato);
            continue;
        }
        const QJsonValue v = *it;
        // A numeric column whose value numeroDe cannot read falls through and is written as text
        // instead of being dropped.
        if (c.clase == Clase::numero) {
            if (const auto n = ReporteData::numeroDe(v)) {
                h.numero(fila, primera + i, *n, formato);
                continue;
            }
        }
        h.texto(fila, primera + i, c.clase == Clase::fecha ? ReporteData::formatear(v, c.tipo) : ReporteData::textoDe(v), formato);
    }
}

int escribirDetalle(Hoja &h, int a, const DetallePorFila &det, const QList<ColumnaHoja> &plan, const QJsonObject &fila)
{
    // The optional note goes in italics in column 1. It is written even when the breakdown has no
    // rows.
    if (const auto nota = DetallePorFila::notaDe(fila)) {
        h.escribir(a, 1, *nota, false, true, s("izq"));
        ++a;
    }
    const QList<QJsonObject> filas = DetallePorFila::filasDe(fila);
    if (filas.isEmpty())
        return a;
    // The breakdown is indented by one column. Its header is italic and its rows can be bold but
    // never italic.
    for (int i = 0; i < det.columnas.size(); ++i)
        h.escribir(a, i + 1, det.columnas.at(i).etiqueta, false, true, det.columnas.at(i).alinear);
    ++a;
    for (const QJsonObject &d : filas)
        escribirFila(h, a++, 1, plan, d, ReporteData::esDestacada(d), false);
    return a;
}

// The rows of a table: each row, then its breakdown when it has one. Returns the next free row.
int escribirFilas(Hoja &h, int r, const QList<ColumnaHoja> &plan, const QList<ColumnaHoja> &planDetalle, const QList<QJsonObject> &filas,
                  const std::optional<DetallePorFila> &det)
{
    for (const QJsonObject &f : filas) {
        escribirFila(h, r++, 0, plan, f, ReporteData::esDestacada(f), ReporteData::esInformativa(f));
        // A breakdown is written only when the report defines one and the row has one.
        // escribirDetalle returns the next free row.
        if (det && DetallePorFila::tiene(f))
            r = escribirDetalle(h, r, *det, planDetalle, f);
    }
    return r;
}

void escribirEncabezado(Hoja &h, int a, const QList<ReporteColumna> &cols)
{
    for (int i = 0; i < cols.size(); ++i)
        h.escribir(a, i, cols.at(i).etiqueta, true, false, cols.at(i).alinear);
}

int escribirTotales(Hoja &h, int r, const QList<ReporteColumna> &cols, const QJsonObject &totales)
{
    // Without totals, no row is written and the next block starts directly under the data.
    if (totales.isEmpty())
        return r;
    for (int i = 0; i < cols.size(); ++i) {
        const ReporteColumna &c = cols.at(i);
        // A column with a total gets the value converted by its type. The first column without one
        // reads "TOTAL", and the rest get bold blank cells so the row is styled evenly.
        if (totales.contains(c.clave))
            h.escribir(r, i, ReporteExcel::_valor(totales.value(c.clave), c.tipo), true, false, c.alinear);
        else if (i == 0)
            h.escribir(r, i, s("TOTAL"), true, false, c.alinear);
        else
            h.vacia(r, i, true, c.alinear);
    }
    return r + 1;
}

int escribirTabla(Hoja &h, int a, const QList<ReporteColumna> &cols, const QList<QJsonObject> &filas)
{
    escribirEncabezado(h, a, cols);
    const QList<ColumnaHoja> plan = planDe(h, cols);
    // Secondary tables never carry a per-row breakdown.
    return escribirFilas(h, a + 1, plan, {}, filas, std::nullopt);
}

// The sheet written top to bottom, rows in order: the heading and the main table's header, then
// the main table's rows as they come, then its totals and everything under it.
class LibroReporte {
public:
    // The layout depends on the optional lines. With subtitle, period and table title, the title
    // sits in row 0, the subtitle in 1, the period in 2, row 3 is blank, the table title is in 4,
    // the header in 5, and data starts at 6. With none of them, the header is in row 2 and data
    // starts at 3.
    LibroReporte(lxw_workbook *libro, const ReporteData &d)
        : d_(d), h_(libro, workbook_add_worksheet(libro, "Reporte")), det_(d.detallePorFila())
    {
        h_.texto(0, 0, d.titulo);
        int siguiente = 1;
        if (!d.subtitulo.isEmpty()) {
            h_.texto(1, 0, d.subtitulo);
            siguiente = 2;
        }
        if (const auto p = d.periodoTexto()) {
            h_.texto(siguiente, 0, *p);
            ++siguiente;
        }
        int inicio = siguiente + 1;
        if (const auto t = d.tituloTablaPrincipal()) {
            h_.escribir(inicio, 0, *t, true, false, s("izq"));
            ++inicio;
        }
        escribirEncabezado(h_, inicio, d.columnas);
        plan_ = planDe(h_, d.columnas);
        if (det_)
            planDetalle_ = planDe(h_, det_->columnas);
        fila_ = inicio + 1;
    }

    // Each call continues from fila_, so batches land one after another in the order received.
    void filas(const QList<QJsonObject> &filas) { fila_ = escribirFilas(h_, fila_, plan_, planDetalle_, filas, det_); }

    // The totals given are those of the whole report, and so are the summaries made of them.
    void terminar(const QJsonObject &totales)
    {
        // A copy is taken so that seccionesResumen is computed from the totals passed in, not from
        // those stored in d_.
        ReporteData conTotales = d_;
        conTotales.totales = totales;
        int e = escribirTotales(h_, fila_, d_.columnas, totales);
        if (const auto extra = d_.tablaExtra()) {
            // Each block below leaves one empty row: its title goes at e + 1 and its table starts
            // at e + 2.
            h_.escribir(e + 1, 0, extra->titulo, true, false, s("izq"));
            e = escribirTabla(h_, e + 2, extra->columnas, extra->filas);
        }
        if (const auto arqueo = d_.arqueoCaja()) {
            h_.escribir(e + 1, 0, arqueo->titulo + (arqueo->estadoTexto ? s(" (") + *arqueo->estadoTexto + s(")") : QString()), true, false,
                        s("izq"));
            e = escribirTabla(h_, e + 2, arqueo->columnas, arqueo->filas);
        }
        for (const SeccionResumen &sec : conTotales.seccionesResumen()) {
            h_.escribir(e + 1, 0, sec.titulo + (sec.estadoTexto ? s(" (") + *sec.estadoTexto + s(")") : QString()), true, false, s("izq"));
            int r = e + 2;
            for (const LineaResumen &l : sec.lineas) {
                // A separator line first skips one row, leaving a gap above that line.
                if (l.separador)
                    ++r;
                h_.escribir(r, 0, l.etiqueta, l.destacado, false, s("izq"));
                h_.escribir(r, 1, l.valor, l.destacado, false, s("izq"));
                ++r;
            }
            e = r;
        }
    }

private:
    // This is a reference, so the ReporteData given to the constructor must outlive the
    // LibroReporte.
    const ReporteData &d_;
    Hoja h_;
    std::optional<DetallePorFila> det_;
    QList<ColumnaHoja> plan_;
    QList<ColumnaHoja> planDetalle_;
    int fila_ = 0;
};
}

QVariant ReporteExcel::_valor(const QJsonValue &valor, const QString &tipo)
{
    // Null or undefined becomes an empty text, and escribir then writes it as an empty string
    // cell.
    if (valor.isNull() || valor.isUndefined())
        return QString();
    const Clase clase = claseDe(tipo);
    if (clase == Clase::numero) {
        if (const auto n = ReporteData::numeroDe(valor))
            return *n;
    }
    if (clase == Clase::fecha)
        return ReporteData::formatear(valor, tipo);
    return ReporteData::textoDe(valor);
}

QByteArray ReporteExcel::construir(const ReporteData &reporte)
{
    // Here all rows are written in one call, between the constructor and terminar.
    return libro_xlsx::construir([&](lxw_workbook *libro) {
        LibroReporte l(libro, reporte);
        l.filas(reporte.filas);
        l.terminar(reporte.totales);
    });
}

QCoro::Task<QString> ReporteExcel::exportar(ReporteData reporte)
{
    co_return co_await exportar(FuenteReporte(std::move(reporte)));
}

QCoro::Task<QString> ReporteExcel::exportar(FuenteReporte fuente)
{
    const QString nombre = guardar_archivo::nombreArchivoUnico(ReportePdf::_slug(fuente.documento().titulo), QStringLiteral("xlsx"));
    // The rows arrive batch by batch from recorrer, which returns the totals after the last batch.
    // terminar runs only then, because totals and summaries go below every row.
    co_return co_await guardar_archivo_io::guardarYAbrirPorPartes(nombre, [&](QIODevice &destino) -> QCoro::Task<void> {
        // A report of one page keeps the whole sheet until it is closed, as a small book always
        // was; a paged one lets each row go once written.
        co_await libro_xlsx::escribirEn(destino, fuente.paginada(), [&](lxw_workbook *libro) -> QCoro::Task<void> {
            LibroReporte l(libro, fuente.documento());
            const QJsonObject totales = co_await fuente.recorrer([&](const QList<QJsonObject> &filas) { l.filas(filas); });
            l.terminar(totales);
        });
    });
}
