#pragma once
// The linked department and municipality drop-downs of every address form, over the built-in
// table of utils/colombia_geo. The values are the names themselves ("Antioquia", "Medellín").
//
//   auto *dep = new DepartamentoDropdown;            // label "DEPARTAMENTO"
//   auto *mun = new MunicipioDropdown;               // label "MUNICIPIO"
//   connect(dep, &AppDropdownField::changed, this, [=](const QVariant &v) {
//       dep->setValue(v); mun->setDepartamento(v.toString()); mun->setValue({});   // the form clears it
//   });
//   connect(mun, &AppDropdownField::changed, this, [=](const QVariant &v) { mun->setValue(v); });
//
// Neither field changes or clears a value by itself: the form holding the two values does.
#include "widgets/shared/form_fields.h"

class DepartamentoDropdown : public AppDropdownField {
    Q_OBJECT
public:
    explicit DepartamentoDropdown(const QString &label = QStringLiteral("DEPARTAMENTO"), QWidget *parent = nullptr);
};

class MunicipioDropdown : public AppDropdownField {
    Q_OBJECT
public:
    explicit MunicipioDropdown(const QString &label = QStringLiteral("MUNICIPIO"), QWidget *parent = nullptr);
    // The department whose municipalities are offered; enabled only when one is given.
    void setDepartamento(const QString &departamento);
    QString departamento() const { return departamento_; }

private:
    QString departamento_;
};
