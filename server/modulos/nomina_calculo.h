#pragma once
// One employee's month of Colombian payroll, worked out in integer cents.
//
//   const nomina::Parametros p = nomina::parametros(db, 2026, 3);    // minimum wage, hours, types
//   nomina::Entrada e;  e.dias = 30;  e.horas = {{"HED", 2}};  e.comisiones = Dinero::pesos(50000);
//   const nomina::Liquidacion l = nomina::liquidar(p, salarioBase, aportes, e);
//   l.neto ... l.devengados (JSON in pesos) ...
//
// Earnings: the salary in proportion to the days (30 a month), the transport allowance (in
// proportion too) for salaries up to two minimum wages unless the record or the period says
// otherwise, overtime (the whole hour plus its percentage) and surcharges (only the percentage)
// over the ordinary hour (salary / monthly hours), commissions, and the non-salary payments.
// Contribution base (IBC): the salary-bearing earnings plus what the non-salary payments exceed of
// 40 % of the month's pay, at least the minimum wage for the days and at most 25 minimum wages.
// Employee deductions: health 4 %, pension 4 %, the pension solidarity fund from 4 minimum wages
// (1 % up to 2 % from 20), withholding at source, loans and other deductions as reported.
// Employer: health 8.5 %, pension 12 %, ARL 0.522 % (risk class I), family fund 4 %, SENA 2 %,
// ICBF 3 % over the IBC, each one when the employee's flags say so. Provisions: severance 8.33 %
// and its interest 12 % of it, service bonus 8.33 % (over the salary-bearing earnings and the
// transport allowance) and holidays 4.17 % of the salary.
#include "common/dinero.h"
#include "core/configuracion.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class BaseDatos;

namespace nomina {

// "", "Enero", ..., "Diciembre": index 1 to 12.
QString nombreMes(int mes);

// An overtime or surcharge type: its code, label, the percentage of the ordinary hour it adds,
// and whether the whole hour is paid too (overtime) or only the percentage (surcharge).
struct TipoHora {
    QString tipo;
    QString nombre;
    double porcentaje = 0;
    bool extra = false;
};

// What a month needs. `disponible` false (with `mensaje`) when the year's figures are not known.
struct Parametros {
    int anio = 0;
    int mes = 0;
    bool disponible = false;
    QString mensaje;
    Dinero smmlv;
    Dinero auxilioTransporte;
    int jornadaSemanal = 0;          // the law's reduction of the working week, by month
    int horasMes = 0;                // jornadaSemanal × 5 (30 days of 6 working days a week)
    QList<TipoHora> tipos;
    QJsonObject json() const;
};
Parametros parametros(BaseDatos &db, int anio, int mes);

// Writes the years' figures that the server's settings give, at start: a year without a row gets
// one, and a year whose stored figures differ is corrected, unless a period of that year was
// closed: its payslips were paid and sent with the stored figures and are not liquidated again,
// so the year keeps them and the log says why. Drafts of a corrected year keep their amounts
// until they are liquidated again, and cannot be closed before; the log counts them. Each year is one transaction.
void fijarCifrasAnios(BaseDatos &db, const QList<CifrasNominaAnio> &anios);

// The employer's contribution flags of the employee record, after the period's overrides.
// auxilioTransporte: nothing means automatic (up to two minimum wages).
struct Aportes {
    std::optional<bool> auxilioTransporte;
    bool saludEmpleador = true;
    bool pensionEmpleador = true;
    bool arl = true;
    bool caja = true;
    bool sena = true;
    bool icbf = true;
};

// One employee's novelties of the month.
struct Entrada {
    int dias = 30;
    QList<QPair<QString, double>> horas;   // type code -> hours, in the order they came
    Dinero comisiones;
    Dinero bonificaciones;
    Dinero otrosDevengados;
    Dinero prestamos;
    Dinero otrasDeducciones;
    Dinero retencionFuente;
};

struct Liquidacion {
    Dinero ibc;
    Dinero totalDevengado;
    Dinero totalDeducido;
    Dinero neto;
    Dinero totalAportes;
    Dinero totalProvisiones;
    QJsonObject devengados;       // salario, auxilio_transporte, horas_extra, recargos, comisiones, bonificaciones, otros_devengados
    QJsonObject deducciones;      // salud, pension, fsp, retencion_fuente, prestamos, otras_deducciones
    QJsonObject aportesEmpleador; // salud, pension, arl, caja, sena, icbf
    QJsonObject provisiones;      // cesantias, intereses_cesantias, prima, vacaciones
    QJsonArray detalleHoras;      // {tipo, nombre, cantidad, porcentaje, valor} per type with hours
};

// Hours of a code the parameters do not know are ignored; callers check them first.
Liquidacion liquidar(const Parametros &p, Dinero salarioBase, const Aportes &aportes, const Entrada &e);

// The percentage of the pension solidarity fund for an IBC.
double porcentajeFsp(Dinero ibc, Dinero smmlv);
}
