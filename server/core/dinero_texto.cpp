#include "core/dinero_texto.h"

QString textoPesos(const Dinero &monto)
{
    const qint64 c = monto.centavos();
    const qint64 pesos = ((c < 0 ? -c : c) + 50) / 100;
    QString d = QString::number(pesos);
    for (int i = d.size() - 3; i > 0; i -= 3)
        d.insert(i, QLatin1Char('.'));
    return (c < 0 ? QStringLiteral("-$ ") : QStringLiteral("$ ")) + d;
}
