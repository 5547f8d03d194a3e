/*
 * Builds the empty-catalogue placeholder: the static helpers choose the title and detail from the
 * search text and the fractional-only flag, and the constructor passes them to AppEmptyState
 * together with a button that calls onRegistrar.
 */
#include "widgets/shared/estado_vacio_productos.h"

#include "widgets/shared/app_button.h"

QString EstadoVacioProductos::tituloPara(const QString &busqueda, bool soloFraccionables)
{
    const QString t = busqueda.trimmed();
    if (!t.isEmpty())
        return QStringLiteral("Sin resultados para \"") + t + QLatin1Char('"');
    if (soloFraccionables)
        return QStringLiteral("Ningún producto fraccionable en el catálogo");
    return QStringLiteral("Todavía no hay productos");
}

QString EstadoVacioProductos::detallePara(const QString &busqueda, bool soloFraccionables)
{
    // A non-blank search or the fractional-only filter means the list was narrowed, so the detail
    // invites registering the missing product; otherwise the catalogue is empty.
    if (!busqueda.trimmed().isEmpty() || soloFraccionables)
        return QStringLiteral("Ningún producto coincide con lo que buscas. Puedes registrarlo de una vez.");
    return QStringLiteral("Registra el primer producto del catálogo para poder venderlo.");
}

EstadoVacioProductos::EstadoVacioProductos(const QString &busqueda, bool soloFraccionables, std::function<void()> onRegistrar,
                                           QWidget *parent)
    : AppEmptyState(QStringLiteral("package"), tituloPara(busqueda, soloFraccionables), detallePara(busqueda, soloFraccionables),
                    AppButton::secondary(QStringLiteral("Registrar producto"),
                                         {.icono = QStringLiteral("plus"), .onPressed = std::move(onRegistrar)}),
                    parent)
{
}
