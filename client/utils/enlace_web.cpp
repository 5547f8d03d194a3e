/*
 * Accepts an address for opening only when it parses strictly as http or https with a non-empty
 * host.
 */
#include "utils/enlace_web.h"

namespace enlace_web {
std::optional<QUrl> abrible(const QString &direccion)
{
    const QUrl url(direccion.trimmed(), QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || (esquema != QLatin1String("https") && esquema != QLatin1String("http")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}
}
