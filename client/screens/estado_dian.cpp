/*
 * Builds the DIAN state parts the purchase screens share: a badge picked from three state strings,
 * the DIAN's message as a label, and the button that sends the document again.
 */
#include "screens/estado_dian.h"

#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"

#include <QLabel>

namespace estado_dian {

std::optional<Insignia> insignia(const QString &estado, const Textos &textos)
{
    if (estado == QStringLiteral("emitida"))
        return Insignia{textos.emitida, &OrvaneColors::success};
    if (estado == QStringLiteral("rechazada"))
        return Insignia{textos.rechazada, &OrvaneColors::danger};
    if (estado == QStringLiteral("pendiente"))
        return Insignia{textos.enCola, &OrvaneColors::warning};
    // Any other state, an empty one included, gives no badge, and callers then show none.
    return std::nullopt;
}

QLabel *mensaje(const QString &texto, const QString &nombre)
{
    QLabel *l = AppType::etiqueta(texto, AppTextStyle::caption, &OrvaneColors::danger);
    l->setWordWrap(true);
    l->setObjectName(nombre);
    return l;
}

AppButton *botonReintentar(const QString &nombre, std::function<QCoro::Task<>()> reintentar)
{
    auto *b = AppButton::secondary(QStringLiteral("Reintentar emisión"),
                                   {.icono = QStringLiteral("arrow-clockwise"), .onPressedAsync = std::move(reintentar), .small = true});
    b->setObjectName(nombre);
    return b;
}
}
