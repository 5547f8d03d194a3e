#include "utils/export/libro_xlsx.h"

#include "utils/export/error_exportacion.h"

#include <QFile>
#include <QTemporaryDir>

namespace libro_xlsx {

QByteArray construir(const std::function<void(lxw_workbook *)> &escribir)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        throw ErrorExportacion(QStringLiteral("no se pudo crear una carpeta temporal"));
    const QString ruta = dir.filePath(QStringLiteral("libro.xlsx"));
    lxw_workbook *libro = workbook_new(QFile::encodeName(ruta).constData());
    if (!libro)
        throw ErrorExportacion(QStringLiteral("no se pudo crear el libro"));
    try {
        escribir(libro);
    } catch (...) {
        workbook_close(libro);
        throw;
    }
    const lxw_error err = workbook_close(libro);
    if (err != LXW_NO_ERROR)
        throw ErrorExportacion(QStringLiteral("no se pudo escribir el libro: ") + QString::fromUtf8(lxw_strerror(err)));
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
}
