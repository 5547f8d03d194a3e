#include "libro_prueba.h"

#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>
#include <zip.h>

#include <stdexcept>

namespace libro_prueba {

QByteArray libroXlsx(const QList<Hoja> &hojas, bool constantMemory)
{
    QTemporaryDir dir;
    const QByteArray ruta = QFile::encodeName(dir.filePath(QStringLiteral("libro.xlsx")));
    lxw_workbook_options op{};
    op.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *libro = workbook_new_opt(ruta.constData(), &op);
    if (!libro)
        throw std::runtime_error("workbook_new failed");
    lxw_format *fecha = workbook_add_format(libro);
    format_set_num_format(fecha, "dd/mm/yyyy");
    for (const Hoja &h : hojas) {
        lxw_worksheet *ws = workbook_add_worksheet(libro, h.nombre.toUtf8().constData());
        for (int f = 0; f < h.filas.size(); ++f) {
            const QVariantList &fila = h.filas.at(f);
            for (int c = 0; c < fila.size(); ++c) {
                const QVariant &v = fila.at(c);
                const auto r = lxw_row_t(f);
                const auto k = lxw_col_t(c);
                if (!v.isValid())
                    continue;
                if (v.canConvert<Formula>() && v.userType() == qMetaTypeId<Formula>()) {
                    const Formula fo = v.value<Formula>();
                    worksheet_write_formula_num(ws, r, k, fo.formula.toUtf8().constData(), nullptr, fo.valor);
                } else if (v.userType() == qMetaTypeId<Fecha>()) {
                    worksheet_write_number(ws, r, k, v.value<Fecha>().serie, fecha);
                } else if (v.typeId() == QMetaType::Bool) {
                    worksheet_write_boolean(ws, r, k, v.toBool() ? 1 : 0, nullptr);
                } else if (v.typeId() == QMetaType::QString) {
                    worksheet_write_string(ws, r, k, v.toString().toUtf8().constData(), nullptr);
                } else {
                    worksheet_write_number(ws, r, k, v.toDouble(), nullptr);
                }
            }
        }
        for (const QString &rango : h.combinadas) {
            const QStringList ext = rango.split(QLatin1Char(':'));
            const auto celda = [](const QString &ref, lxw_row_t *fila, lxw_col_t *col) {
                int c = 0, i = 0;
                while (i < ref.size() && ref.at(i).isLetter())
                    c = c * 26 + (ref.at(i++).unicode() - u'A' + 1);
                *col = lxw_col_t(c - 1);
                *fila = lxw_row_t(ref.mid(i).toInt() - 1);
            };
            lxw_row_t f1, f2;
            lxw_col_t c1, c2;
            celda(ext.at(0), &f1, &c1);
            celda(ext.value(1, ext.at(0)), &f2, &c2);
            worksheet_merge_range(ws, f1, c1, f2, c2, "", nullptr);
        }
    }
    if (workbook_close(libro) != LXW_NO_ERROR)
        throw std::runtime_error("workbook_close failed");
    QFile f(dir.filePath(QStringLiteral("libro.xlsx")));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the workbook");
    return f.readAll();
}

QByteArray zip(const QList<Parte> &partes)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("partes.zip"));
    zipFile z = zipOpen64(QFile::encodeName(ruta).constData(), APPEND_STATUS_CREATE);
    if (!z)
        throw std::runtime_error("zipOpen failed");
    for (const Parte &p : partes) {
        zip_fileinfo info{};
        if (zipOpenNewFileInZip64(z, p.ruta.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                  p.comprimir ? Z_DEFLATED : 0, p.comprimir ? 6 : 0, 1) != ZIP_OK)
            throw std::runtime_error("zipOpenNewFileInZip failed");
        if (p.generador) {
            for (QByteArray b = p.generador(); !b.isEmpty(); b = p.generador())
                zipWriteInFileInZip(z, b.constData(), unsigned(b.size()));
        } else if (!p.datos.isEmpty()) {
            zipWriteInFileInZip(z, p.datos.constData(), unsigned(p.datos.size()));
        }
        zipCloseFileInZip(z);
    }
    zipClose(z, nullptr);
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the zip");
    return f.readAll();
}

std::function<QByteArray()> hojaLarga(const QByteArray &cabecera, int filas)
{
    auto siguiente = std::make_shared<int>(0);   // 0: not started; then the next row number
    return [=]() -> QByteArray {
        if (*siguiente == 0) {
            *siguiente = 2;
            return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\">" + cabecera
                   + "</row>";
        }
        if (*siguiente > filas + 2)
            return {};
        if (*siguiente == filas + 2) {
            ++*siguiente;
            return "</sheetData></worksheet>";
        }
        QByteArray b;
        for (int i = 0; i < 1000 && *siguiente < filas + 2; ++i, ++*siguiente) {
            const QByteArray n = QByteArray::number(*siguiente);
            b += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>Gaseosa</t></is></c><c r=\"B" + n
                 + "\"><v>3500</v></c></row>";
        }
        return b;
    };
}

std::function<QByteArray()> repetida(const QByteArray &inicio, const QByteArray &bloque, int veces, const QByteArray &fin)
{
    auto dados = std::make_shared<int>(-1);
    return [=]() -> QByteArray {
        const int i = (*dados)++;
        if (i < 0)
            return inicio;
        if (i < veces)
            return bloque;
        return i == veces ? fin : QByteArray();
    };
}

QList<Parte> partesLibro(const QList<std::pair<QString, QByteArray>> &hojas, const QByteArray &compartidas, const QByteArray &estilos)
{
    const QByteArray nsRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray tipos = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    QByteArray raiz = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"" + nsRel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    QByteArray libro = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                       "xmlns:r=\"" + nsRel + "\"><sheets>";
    QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QList<Parte> partes;
    for (int i = 0; i < hojas.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        libro += "<sheet name=\"" + hojas.at(i).first.toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + nsRel + "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        partes.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), hojas.at(i).second});
    }
    libro += "</sheets></workbook>";
    if (!compartidas.isEmpty()) {
        rels += "<Relationship Id=\"rIdS\" Type=\"" + nsRel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        partes.append({QStringLiteral("xl/sharedStrings.xml"), compartidas});
    }
    if (!estilos.isEmpty()) {
        rels += "<Relationship Id=\"rIdE\" Type=\"" + nsRel + "/styles\" Target=\"styles.xml\"/>";
        partes.append({QStringLiteral("xl/styles.xml"), estilos});
    }
    rels += "</Relationships>";
    partes.prepend({QStringLiteral("xl/_rels/workbook.xml.rels"), rels});
    partes.prepend({QStringLiteral("xl/workbook.xml"), libro});
    partes.prepend({QStringLiteral("_rels/.rels"), raiz});
    partes.prepend({QStringLiteral("[Content_Types].xml"), tipos});
    return partes;
}

QByteArray xlsxDesdeXml(const QList<std::pair<QString, QByteArray>> &hojas, const QByteArray &compartidas, const QByteArray &estilos)
{
    return zip(partesLibro(hojas, compartidas, estilos));
}
}
