/*
 * Walks the cart lines in order and returns the default withholding concept of the first service
 * line that has one as text. Text values are used as they are, numbers in shortest form (365 gives
 * "365") and booleans as words; anything else gives an empty text and the line is skipped.
 */
#include "utils/retencion_sugerida.h"

#include <QJsonValue>
#include <QLocale>

namespace {
// A JSON value "taken as text": texts as they are, numbers in their shortest form.
QString comoTexto(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}
}

std::optional<QString> conceptoSugeridoDelCarrito(const QList<QJsonObject> &lineas)
{
    for (const QJsonObject &l : lineas) {
        if (l.value(QStringLiteral("tipo_item")).toString() != QLatin1String("servicio"))
            continue;
        const QString concepto = comoTexto(l.value(QStringLiteral("concepto_retencion_default")));
        if (!concepto.isEmpty())
            return concepto;
    }
    return std::nullopt;
}
