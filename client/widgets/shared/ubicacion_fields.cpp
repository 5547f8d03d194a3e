/*
 * Fills two drop-downs from the colombia_geo table: the department list once at construction, and
 * the municipality list again each time setDepartamento is called.
 */
#include "widgets/shared/ubicacion_fields.h"

#include "utils/colombia_geo.h"

namespace {
OpcionesDropdown opcionesDe(const QStringList &nombres)
{
    OpcionesDropdown o;
    o.reserve(nombres.size());
    for (const QString &n : nombres)
        o.append({n, n});
    return o;
}
}

DepartamentoDropdown::DepartamentoDropdown(const QString &label, QWidget *parent)
    : AppDropdownField(label, QStringLiteral("Selecciona..."), parent)
{
    setObjectName(QStringLiteral("departamento"));
    setOptions(opcionesDe(colombia_geo::nombresDepartamentos()));
}

MunicipioDropdown::MunicipioDropdown(const QString &label, QWidget *parent)
    : AppDropdownField(label, QStringLiteral("Selecciona..."), parent)
{
    setObjectName(QStringLiteral("municipio"));
    setDisabledHint(QStringLiteral("Primero elige un departamento"));
    // Starts with an empty department, so the field is disabled and shows the disabled hint until
    // one is given.
    setDepartamento(QString());
}

void MunicipioDropdown::setDepartamento(const QString &departamento)
{
    departamento_ = departamento;
    // Rebuilt from the table on each change of department.
    setOptions(opcionesDe(colombia_geo::municipiosDe(departamento)));
    setEnabled(!departamento.isEmpty());
}
