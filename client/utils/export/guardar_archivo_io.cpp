#include "utils/export/guardar_archivo_io.h"

#include "providers/preferencias_provider.h"
#include "utils/export/error_exportacion.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace guardar_archivo_io {

QString carpetaDestino()
{
    const QVariant v = QSettings().value(PreferenciasNotifier::kCarpetaDescargas);
    if (v.typeId() == QMetaType::QString) {
        const QString carpeta = v.toString();
        if (!carpeta.isEmpty() && QFileInfo(carpeta).isDir())
            return carpeta;
    }
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QCoro::Task<QString> guardarYAbrir(QString nombre, QByteArray bytes)
{
    const QString carpeta = carpetaDestino();
    if (carpeta.isEmpty())
        throw ErrorExportacion(QStringLiteral("no se encontró la carpeta de documentos"));
    if (!QDir().mkpath(carpeta))
        throw ErrorExportacion(QStringLiteral("no se pudo crear la carpeta %1").arg(QDir::toNativeSeparators(carpeta)));
    const QString ruta = carpeta + QLatin1Char('/') + nombre;
    // Written to a temporary file next to it, flushed to disk, then put in place: a failure never
    // leaves a half-written file under the final name.
    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly))
        throw ErrorExportacion(archivo.errorString());
    if (archivo.write(bytes) != bytes.size()) {
        const QString error = archivo.errorString();
        archivo.cancelWriting();
        throw ErrorExportacion(error);
    }
    if (!archivo.commit())
        throw ErrorExportacion(archivo.errorString());
    QDesktopServices::openUrl(QUrl::fromLocalFile(ruta));
    co_return ruta;
}
}
