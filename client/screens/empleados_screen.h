#pragma once
// The employees screen (section EMPLEADOS, "Empleados"): the staff of the business, 20 a page,
// with three KPI cards, a search box (300 ms after the last keystroke), a status filter, sortable
// columns and the paginator; per row: edit (the employee form), "Crear acceso" (a login account
// linked to the employee), delete-or-deactivate, and reactivate.
//
// A list screen on the shared pattern (screens/pantalla_lista.h). Rights EMPLEADOS crear / editar
// / eliminar and USUARIOS crear gate the actions (muted, "Sin permiso"; the main button hides).
#include "screens/pantalla_lista.h"

#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppButton;
class AppKpiCard;

class EmpleadosScreen : public PantallaLista<QJsonObject> {
    Q_OBJECT
public:
    explicit EmpleadosScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // The employees list of the scope (the screen's holder).
    static ListaRemota<QJsonObject> &listaEn(AmbitoRaiz &ambito);
    static const QList<AppTableColumn> &columnas();

private:
    AppCelda celda(const QJsonObject &e, int columna) const;
    AccionesFila acciones(const QJsonObject &e);
    void abrirFormulario(std::optional<QJsonObject> empleado);
    QCoro::Task<> reactivar(QJsonObject empleado);
    QCoro::Task<> crearAcceso(QJsonObject empleado);
    void pintarCabecera(const EstadoLista<QJsonObject> &s);

    AppButton *nuevo_;
    AppKpiCard *kpiTotal_, *kpiActivos_, *kpiNuevos_;
};
