/*
 * Builds an xlsx workbook in a temporary folder with libxlsxwriter. It hands the result back
 * either whole as bytes or copied in pieces into a device. Archivo owns the folder and the open
 * workbook, and the workbook must be closed through cerrar before its file is read.
 */
#include "utils/export/libro_xlsx.h"

#include "utils/export/error_exportacion.h"

#include <QFile>
#include <QTemporaryDir>

namespace libro_xlsx {

namespace {
// The book's file in a temporary folder, and the book open on it.
struct Archivo {
    QTemporaryDir dir;
    QString ruta;
    lxw_workbook *libro = nullptr;

    explicit Archivo(bool memoriaConstante)
    {
        if (!dir.isValid())
            throw ErrorExportacion(QStringLiteral("no se pudo crear una carpeta temporal"));
        ruta = dir.filePath(QStringLiteral("libro.xlsx"));
        lxw_workbook_options opciones{};
        opciones.constant_memory = memoriaConstante ? LXW_TRUE : LXW_FALSE;
        libro = memoriaConstante ? workbook_new_opt(QFile::encodeName(ruta).constData(), &opciones)
                                 : workbook_new(QFile::encodeName(ruta).constData());
        if (!libro)
            throw ErrorExportacion(QStringLiteral("no se pudo crear el libro"));
    }
    // Runs when escribir throws. The workbook is closed before the members are destroyed, so the
    // file is released before the temporary folder holding it is removed.
    ~Archivo()
    {
        if (libro)
            workbook_close(libro);
    }
    void cerrar()
    {
        const lxw_error err = workbook_close(libro);
        // Cleared before the check, so the destructor does not repeat a failed close.
        libro = nullptr;
        if (err != LXW_NO_ERROR)
            throw ErrorExportacion(QStringLiteral("no se pudo escribir el libro: ") + QString::fromUtf8(lxw_strerror(err)));
    }
};
}

QByteArray construir(const std::function<void(lxw_workbook *)> &escribir)
{
    Archivo a(false);
    escribir(a.libro);
    a.cerrar();
    QFile f(a.ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QCoro::Task<void> escribirEn(QIODevice &destino, bool memoriaConstante, std::function<QCoro::Task<void>(lxw_workbook *)> escribir)
{
    Archivo a(memoriaConstante);
    co_await escribir(a.libro);
    a.cerrar();
    QFile f(a.ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw ErrorExportacion(QStringLiteral("no se pudo leer el libro escrito"));
    // Copied a piece at a time: a workbook of a year of rows never stands whole in memory.
    while (!f.atEnd()) {
        // 1 << 20 bytes is 1 MiB per read.
        const QByteArray trozo = f.read(1 << 20);
        if (trozo.isEmpty() && f.error() != QFileDevice::NoError)
            throw ErrorExportacion(f.errorString());
        if (destino.write(trozo) != trozo.size())
            throw ErrorExportacion(destino.errorString());
    }
}
}
