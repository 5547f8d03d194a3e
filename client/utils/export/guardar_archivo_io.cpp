/*
 * Picks the destination folder and reserves a free name in it by creating an empty file. It then
 * writes the content through a temporary file that replaces the reservation only once whole, and
 * opens the result. guardarYAbrir wraps a byte array in the piecewise writer, so both share the
 * folder choice, the reservation and the cleanup.
 */
#include "utils/export/guardar_archivo_io.h"

#include "utils/export/error_exportacion.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace guardar_archivo_io {

QString carpetaDestino()
{
    const QVariant v = QSettings().value(kClaveCarpeta);
    // Only a stored text naming an existing folder counts. Anything else falls back to documents,
    // which may itself be empty and is then refused by the caller.
    if (v.typeId() == QMetaType::QString) {
        const QString carpeta = v.toString();
        if (!carpeta.isEmpty() && QFileInfo(carpeta).isDir())
            return carpeta;
    }
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString reservarNombre(const QString &carpeta, const QString &nombre)
{
    const QFileInfo info(nombre);
    // completeBaseName keeps every dot but the last: "informe.v2.pdf" gives base "informe.v2" and
    // extension ".pdf", so the third try is "informe.v2_3.pdf". A name without an extension just
    // gets the bare suffix.
    const QString base = info.completeBaseName();
    const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 1; n <= 999; ++n) {
        const QString ruta = carpeta + QLatin1Char('/') + (n == 1 ? nombre : base + QLatin1Char('_') + QString::number(n) + extension);
        // Created only when absent: two exports never take the same name.
        QFile f(ruta);
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return ruta;
        // An existing file means the name is taken, so the next number is tried; after 999 taken
        // names the result is empty.
        if (!QFileInfo::exists(ruta))
            return {};   // not taken, yet it cannot be created: the folder refuses
    }
    return {};
}

QCoro::Task<QString> guardarYAbrir(QString nombre, QByteArray bytes)
{
    co_return co_await guardarYAbrirPorPartes(std::move(nombre), [bytes](QIODevice &destino) -> QCoro::Task<void> {
        if (destino.write(bytes) != bytes.size())
            throw ErrorExportacion(destino.errorString());
        co_return;
    });
}

QCoro::Task<QString> guardarYAbrirPorPartes(QString nombre, Escritura escribir)
{
    const QString carpeta = carpetaDestino();
    if (carpeta.isEmpty())
        throw ErrorExportacion(QStringLiteral("no se encontró la carpeta de documentos"));
    if (!QDir().mkpath(carpeta))
        throw ErrorExportacion(QStringLiteral("no se pudo crear la carpeta %1").arg(QDir::toNativeSeparators(carpeta)));
    const QString ruta = reservarNombre(carpeta, nombre);
    if (ruta.isEmpty())
        throw ErrorExportacion(QStringLiteral("no se pudo crear el archivo en %1").arg(QDir::toNativeSeparators(carpeta)));
    // Written to a temporary file next to it, flushed to disk, then put in place of the reserved
    // empty file: a failure never leaves a half-written file under the final name.
    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly)) {
        const QString error = archivo.errorString();
        // From here on every failure removes the reserved empty file, so a failed export leaves
        // its name free for the next one.
        QFile::remove(ruta);
        throw ErrorExportacion(error);
    }
    try {
        co_await escribir(archivo);
    } catch (...) {
        archivo.cancelWriting();
        QFile::remove(ruta);
        throw;
    }
    if (!archivo.commit()) {
        const QString error = archivo.errorString();
        QFile::remove(ruta);
        throw ErrorExportacion(error);
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(ruta));
    co_return ruta;
}
}
