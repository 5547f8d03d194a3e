#include "orvane_app.h"
#include "providers/ambito_raiz.h"
#include "utils/constantes.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QApplication::setApplicationDisplayName(constantes::kNombreApp);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Colombia));
    // The toolkit's own texts in Spanish, when the system has them.
    QTranslator textosQt;
    if (textosQt.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&textosQt);

    QCommandLineParser parser;
    parser.setApplicationDescription(constantes::kNombreApp);
    parser.addHelpOption();
    const QCommandLineOption servidor(QStringLiteral("server"),
                                      QStringLiteral("Dirección base del servidor (por defecto la de la compilación)."),
                                      QStringLiteral("URL"));
    parser.addOption(servidor);
    parser.process(app);
    if (parser.isSet(servidor))
        constantes::fijarDireccionServidor(parser.value(servidor));

    AmbitoRaiz ambito;
    OrvaneApp ventana(ambito);
    ventana.show();
    return app.exec();
}
