/*
 * Keeps the server address: an address set with fijarDireccionServidor wins, otherwise the
 * ORVANE_SERVER variable or the build's default, in each case with trailing slashes removed.
 */
#include "utils/constantes.h"

namespace {
QString &direccion()
{
    static QString d;
    return d;
}
}

namespace constantes {
QString direccionServidor()
{
    if (!direccion().isEmpty())
        return direccion();
    const QString env = qEnvironmentVariable("ORVANE_SERVER");
    QString d = env.isEmpty() ? QStringLiteral(ORVANE_DEFAULT_SERVER) : env;
    while (d.endsWith(QLatin1Char('/')))
        d.chop(1);
    return d;
}

void fijarDireccionServidor(const QString &url)
{
    QString d = url;
    while (d.endsWith(QLatin1Char('/')))
        d.chop(1);
    // Setting an empty address clears the override, so the next read falls back to the
    // environment.
    direccion() = d;
}
}
