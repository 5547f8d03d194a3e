/*
 * Loads Qt's own Spanish catalogue for Colombia from Qt's translations folder and installs it at
 * most once per run.
 */
#include "utils/textos_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace textos_qt {
bool instalar()
{
    static QTranslator *instalado = nullptr;
    // The static remembers a successful install only; after a failed load it stays null, so a
    // later call tries again.
    if (instalado)
        return true;
    // The application instance owns the translator, so it is destroyed with the application.
    auto *t = new QTranslator(QCoreApplication::instance());
    // es_CO falls back to the catalogue of Spanish as a whole (qtbase_es).
    if (!t->load(QLocale(QLocale::Spanish, QLocale::Colombia), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    instalado = t;
    return true;
}
}
