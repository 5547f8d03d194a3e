#include "pdf/documento_pdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>

namespace pdf {

QString familiaHelvetica()
{
    static const QString familia = [] {
        const QString nombre = QStringLiteral("Nimbus Sans");
        const QStringList carpetas = {QStringLiteral("/usr/share/fonts/opentype/urw-base35"),
                                      QCoreApplication::applicationDirPath() + QStringLiteral("/fonts")};
        const char *archivos[] = {"NimbusSans-Regular.otf", "NimbusSans-Bold.otf", "NimbusSans-Italic.otf",
                                  "NimbusSans-BoldItalic.otf"};
        for (const QString &c : carpetas) {
            for (const char *a : archivos) {
                const QString ruta = QDir(c).filePath(QLatin1String(a));
                if (QFile::exists(ruta))
                    QFontDatabase::addApplicationFont(ruta);
            }
        }
        if (QFontDatabase::hasFamily(nombre))
            return nombre;
        qWarning("Nimbus Sans no está instalada: los documentos usan la Helvetica del sistema");
        return QStringLiteral("Helvetica");
    }();
    return familia;
}

}
