#include "utils/numero_es.h"

#include "common/decimal.h"

namespace numero_es {
QString agrupar(const QString &digitos)
{
    QString r;
    const int n = int(digitos.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            r += QLatin1Char('.');
        r += digitos.at(i);
    }
    return r;
}

QString formatearNumero(double valor, int minDecimales, int maxDecimales)
{
    const std::optional<decimal::Notacion> n = decimal::deDouble(valor);
    if (!n)
        return QStringLiteral("0");
    const decimal::Fijo f = decimal::redondear(*n, maxDecimales);
    QString decimales = f.fraccion;
    while (decimales.size() > minDecimales && decimales.endsWith(QLatin1Char('0')))
        decimales.chop(1);
    QString texto = agrupar(f.entero);
    if (!decimales.isEmpty())
        texto += QLatin1Char(',') + decimales;
    if (f.negativo)
        texto.prepend(QLatin1Char('-'));
    return texto;
}

std::optional<QString> textoDecimal(const QString &texto)
{
    QString limpio;
    bool hayDigito = false;
    for (QChar ch : texto) {
        const bool digito = ch.unicode() >= '0' && ch.unicode() <= '9';
        hayDigito = hayDigito || digito;
        if (digito || ch == QLatin1Char(',') || ch == QLatin1Char('.') || ch == QLatin1Char('-'))
            limpio += ch;
    }
    if (!hayDigito)
        return std::nullopt;
    const bool negativo = limpio.startsWith(QLatin1Char('-'));
    limpio.remove(QLatin1Char('-'));
    limpio.remove(QLatin1Char('.'));
    limpio.replace(QLatin1Char(','), QLatin1Char('.'));
    if (limpio.count(QLatin1Char('.')) > 1)
        return std::nullopt;
    return negativo ? QLatin1Char('-') + limpio : limpio;
}
}
