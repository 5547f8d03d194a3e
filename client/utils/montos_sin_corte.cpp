#include "utils/montos_sin_corte.h"

namespace moneda {
namespace {
constexpr QChar kSinCorte(0x00A0);
}

QString montosSinCorte(const QString &texto)
{
    QString out = texto;
    for (qsizetype i = out.indexOf(QStringLiteral("$ ")); i >= 0; i = out.indexOf(QStringLiteral("$ "), i + 1))
        if (i + 2 < out.size() && out.at(i + 2).isDigit())
            out[i + 1] = kSinCorte;
    return out;
}

QString montosConEspacio(const QString &texto)
{
    QString out = texto;
    for (qsizetype i = out.indexOf(QStringLiteral("$") + kSinCorte); i >= 0; i = out.indexOf(QStringLiteral("$") + kSinCorte, i + 1))
        out[i + 1] = QLatin1Char(' ');
    return out;
}
}
