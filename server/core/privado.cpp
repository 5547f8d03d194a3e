/*
 * Creates data-folder paths with owner-only permissions set at creation, and checks a file's group
 * and other read bits. Each create accepts an existing folder or file unchanged, and counts a race
 * with another creator as success when the path exists afterwards.
 */
#include "core/privado.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace privado {
bool crearCarpeta(const QString &ruta)
{
    const QFileInfo info(ruta);
    if (info.isDir())
        return true;
    const QString absoluta = info.absoluteFilePath();
    if (!QDir().mkpath(QFileInfo(absoluta).absolutePath()))
        return false;
    return QDir().mkdir(absoluta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) || QFileInfo(absoluta).isDir();
}

bool crearArchivo(const QString &ruta)
{
    QFile f(ruta);
    if (f.exists())
        return true;
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return f.exists(); // another process made it meanwhile
    return true;
}

bool legiblePorOtros(const QString &ruta)
{
    return QFile::permissions(ruta) & (QFile::ReadGroup | QFile::ReadOther);
}
}
