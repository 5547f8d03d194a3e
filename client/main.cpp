/*
 * Starts the desktop client. It sets the application's identity and a Spanish (Colombia) default
 * locale, and installs Qt's own Spanish texts when they are available. It then reads an optional
 * --server URL, builds the root scope and the main window over it, and runs the event loop.
 */
#include "orvane_app.h"
#include "providers/ambito_raiz.h"
#include "utils/constantes.h"
#include "utils/textos_qt.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Qt's QSettings and standard paths use these names to locate per-user data.
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QApplication::setApplicationDisplayName(constantes::kNombreApp);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
    // The toolkit's own dialogs in Spanish, when the system has Qt's catalogue.
    if (!textos_qt::instalar())
        qWarning("Sin la traducción de Qt al español: los diálogos de impresión y de archivos saldrán en inglés.");

    QCommandLineParser parser;
    parser.setApplicationDescription(constantes::kNombreApp);
    parser.addHelpOption();
    const QCommandLineOption servidor(QStringLiteral("server"),
                                      QStringLiteral("Dirección base del servidor (por defecto la de la compilación)."),
                                      QStringLiteral("URL"));
    parser.addOption(servidor);
    // process exits on --help or on an unknown option, before any window exists.
    parser.process(app);
    if (parser.isSet(servidor))
        constantes::fijarDireccionServidor(parser.value(servidor));

    // Declared before the window so that it is destroyed after the window that is built over it.
    AmbitoRaiz ambito;
    OrvaneApp ventana(ambito);
    ventana.show();
    return app.exec();
}
