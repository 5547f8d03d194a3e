#include "utils/export/reporte_excel.h"

#include "utils/export/guardar_archivo.h"
#include "utils/export/guardar_archivo_io.h"
#include "utils/export/libro_xlsx.h"
#include "utils/export/reporte_pdf.h"

#include <QHash>

namespace {
QString s(const char *t) { return QString::fromUtf8(t); }

// The sheet being written, with its formats made once per (bold, italic, alignment).
class Hoja {
public:
    Hoja(lxw_workbook *libro, lxw_worksheet *hoja) : libro_(libro), hoja_(hoja) {}

    void escribir(int fila, int col, const QVariant &v, bool negrita, bool cursiva, const QString &alinear)
    {
        lxw_format *f = formato(negrita, cursiva, alinear);
        if (v.typeId() == QMetaType::Double)
            worksheet_write_number(hoja_, lxw_row_t(fila), lxw_col_t(col), v.toDouble(), f);
        else
            worksheet_write_string(hoja_, lxw_row_t(fila), lxw_col_t(col), v.toString().toUtf8().constData(), f);
    }
    // A plain text cell (title lines): no style at all.
    void texto(int fila, int col, const QString &t)
    {
        worksheet_write_string(hoja_, lxw_row_t(fila), lxw_col_t(col), t.toUtf8().constData(), nullptr);
    }
    // Style without value (a totals cell of a column without total).
    void vacia(int fila, int col, bool negrita, const QString &alinear)
    {
        worksheet_write_blank(hoja_, lxw_row_t(fila), lxw_col_t(col), formato(negrita, false, alinear));
    }

private:
    lxw_format *formato(bool negrita, bool cursiva, const QString &alinear)
    {
        const uint8_t al = alinear == s("der") ? LXW_ALIGN_RIGHT : alinear == s("centro") ? LXW_ALIGN_CENTER : LXW_ALIGN_LEFT;
        const int clave = (negrita ? 1 : 0) | (cursiva ? 2 : 0) | (al << 2);
        if (lxw_format *f = formatos_.value(clave))
            return f;
        lxw_format *f = workbook_add_format(libro_);
        if (negrita)
            format_set_bold(f);
        if (cursiva)
            format_set_italic(f);
        format_set_align(f, al);
        formatos_.insert(clave, f);
        return f;
    }

    lxw_workbook *libro_;
    lxw_worksheet *hoja_;
    QHash<int, lxw_format *> formatos_;
};

int escribirDetalle(Hoja &h, int a, const DetallePorFila &det, const QJsonObject &fila)
{
    if (const auto nota = DetallePorFila::notaDe(fila)) {
        h.escribir(a, 1, *nota, false, true, s("izq"));
        ++a;
    }
    const QList<QJsonObject> filas = DetallePorFila::filasDe(fila);
    if (filas.isEmpty())
        return a;
    for (int i = 0; i < det.columnas.size(); ++i)
        h.escribir(a, i + 1, det.columnas.at(i).etiqueta, false, true, det.columnas.at(i).alinear);
    ++a;
    for (const QJsonObject &d : filas) {
        const bool dest = ReporteData::esDestacada(d);
        for (int j = 0; j < det.columnas.size(); ++j) {
            const ReporteColumna &c = det.columnas.at(j);
            h.escribir(a, j + 1, d.contains(c.clave) ? ReporteExcel::_valor(d.value(c.clave), c.tipo) : QVariant(QString()), dest, false,
                       c.alinear);
        }
        ++a;
    }
    return a;
}

int escribirTabla(Hoja &h, int a, const QList<ReporteColumna> &cols, const QList<QJsonObject> &filas, const QJsonObject &totales,
                  const std::optional<DetallePorFila> &det)
{
    for (int i = 0; i < cols.size(); ++i)
        h.escribir(a, i, cols.at(i).etiqueta, true, false, cols.at(i).alinear);
    int r = a + 1;
    for (const QJsonObject &f : filas) {
        const bool dest = ReporteData::esDestacada(f);
        const bool inf = ReporteData::esInformativa(f);
        for (int i = 0; i < cols.size(); ++i) {
            const ReporteColumna &c = cols.at(i);
            h.escribir(r, i, f.contains(c.clave) ? ReporteExcel::_valor(f.value(c.clave), c.tipo) : QVariant(QString()), dest, inf, c.alinear);
        }
        ++r;
        if (det && DetallePorFila::tiene(f))
            r = escribirDetalle(h, r, *det, f);
    }
    if (totales.isEmpty())
        return r;
    for (int i = 0; i < cols.size(); ++i) {
        const ReporteColumna &c = cols.at(i);
        if (totales.contains(c.clave))
            h.escribir(r, i, ReporteExcel::_valor(totales.value(c.clave), c.tipo), true, false, c.alinear);
        else if (i == 0)
            h.escribir(r, i, s("TOTAL"), true, false, c.alinear);
        else
            h.vacia(r, i, true, c.alinear);
    }
    return r + 1;
}

void escribirLibro(lxw_workbook *libro, const ReporteData &d)
{
    lxw_worksheet *ws = workbook_add_worksheet(libro, "Reporte");
    Hoja h(libro, ws);
    h.texto(0, 0, d.titulo);
    int siguiente = 1;
    if (!d.subtitulo.isEmpty()) {
        h.texto(1, 0, d.subtitulo);
        siguiente = 2;
    }
    if (const auto p = d.periodoTexto()) {
        h.texto(siguiente, 0, *p);
        ++siguiente;
    }
    int inicio = siguiente + 1;
    if (const auto t = d.tituloTablaPrincipal()) {
        h.escribir(inicio, 0, *t, true, false, s("izq"));
        ++inicio;
    }
    int e = escribirTabla(h, inicio, d.columnas, d.filas, d.totales, d.detallePorFila());
    if (const auto extra = d.tablaExtra()) {
        h.escribir(e + 1, 0, extra->titulo, true, false, s("izq"));
        e = escribirTabla(h, e + 2, extra->columnas, extra->filas, {}, std::nullopt);
    }
    if (const auto arqueo = d.arqueoCaja()) {
        h.escribir(e + 1, 0, arqueo->titulo + (arqueo->estadoTexto ? s(" (") + *arqueo->estadoTexto + s(")") : QString()), true, false, s("izq"));
        e = escribirTabla(h, e + 2, arqueo->columnas, arqueo->filas, {}, std::nullopt);
    }
    for (const SeccionResumen &sec : d.seccionesResumen()) {
        h.escribir(e + 1, 0, sec.titulo + (sec.estadoTexto ? s(" (") + *sec.estadoTexto + s(")") : QString()), true, false, s("izq"));
        int r = e + 2;
        for (const LineaResumen &l : sec.lineas) {
            if (l.separador)
                ++r;
            h.escribir(r, 0, l.etiqueta, l.destacado, false, s("izq"));
            h.escribir(r, 1, l.valor, l.destacado, false, s("izq"));
            ++r;
        }
        e = r;
    }
}
}

QVariant ReporteExcel::_valor(const QJsonValue &valor, const QString &tipo)
{
    if (valor.isNull() || valor.isUndefined())
        return QString();
    if (tipo == s("moneda") || tipo == s("numero") || tipo == s("porcentaje")) {
        if (const auto n = ReporteData::numeroDe(valor))
            return *n;
    }
    if (tipo == s("fecha"))
        return ReporteData::formatear(valor, tipo);
    return ReporteData::textoDe(valor);
}

QByteArray ReporteExcel::construir(const ReporteData &reporte)
{
    return libro_xlsx::construir([&](lxw_workbook *libro) { escribirLibro(libro, reporte); });
}

QCoro::Task<QString> ReporteExcel::exportar(ReporteData reporte)
{
    const QByteArray bytes = construir(reporte);
    co_return co_await guardar_archivo_io::guardarYAbrir(
        guardar_archivo::nombreArchivoUnico(ReportePdf::_slug(reporte.titulo), QStringLiteral("xlsx")), bytes);
}
