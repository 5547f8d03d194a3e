#include "core/llamante.h"

bool Llamante::puede(const QString &seccion, const QString &accion) const
{
    if (esSuper || esAdmin)
        return true;
    return permisos.value(seccion).contains(accion);
}

std::optional<qint64> Llamante::sedeAtada() const
{
    if (esSuper || idUsuario <= 0 || esAdmin || esSupernumerario || idSede <= 0)
        return std::nullopt;
    // The client takes the role of that name for an administrator whatever its flag says.
    if (rol.compare(QLatin1String("administrador"), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return idSede;
}
