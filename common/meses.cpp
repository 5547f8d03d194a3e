#include "common/meses.h"

#include <QStringList>

namespace meses {

QString nombre(int mes)
{
    static const QStringList nombres = {QStringLiteral("Enero"),      QStringLiteral("Febrero"), QStringLiteral("Marzo"),
                                        QStringLiteral("Abril"),      QStringLiteral("Mayo"),    QStringLiteral("Junio"),
                                        QStringLiteral("Julio"),      QStringLiteral("Agosto"),  QStringLiteral("Septiembre"),
                                        QStringLiteral("Octubre"),    QStringLiteral("Noviembre"), QStringLiteral("Diciembre")};
    return mes >= 1 && mes <= 12 ? nombres.at(mes - 1) : QString();
}
}
