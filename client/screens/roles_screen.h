#pragma once
// The roles screen (section ROLES, "Roles y Permisos"): the roles of the business with their
// section count, accounts holding them and kind (system or custom); "Nuevo rol" and the edit
// button open the role editor with the catalogue narrowed to the business mode; the delete
// button confirms and lets the server decide (a role in use is refused with its message).
//
// A list screen on the shared pattern (screens/pantalla_lista.h), without search or pages: the
// server lists every role. The system role is shown but neither edited nor deleted; ROLES crear /
// editar / eliminar gate the actions (muted, "Sin permiso").
#include "screens/pantalla_lista.h"

#include <QJsonObject>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppButton;
class AppKpiCard;

class RolesScreen : public PantallaLista<QJsonObject> {
    Q_OBJECT
public:
    explicit RolesScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // The roles list of the scope (the screen's holder).
    static ListaRemota<QJsonObject> &listaEn(AmbitoRaiz &ambito);
    static const QList<AppTableColumn> &columnas();
    // The delete dialog's text for a role with `usuarios` accounts.
    static QString textoEliminar(const QString &nombre, qint64 usuarios);
    // The catalogue the editor gets: the held one narrowed to the session's business mode.
    QList<QJsonObject> catalogoDelModo() const;

private:
    AppCelda celda(const QJsonObject &rol, int columna) const;
    AccionesFila acciones(const QJsonObject &rol);
    QCoro::Task<> abrirModal(std::optional<QJsonObject> rol);
    QCoro::Task<> confirmarEliminar(QJsonObject rol);

    AppButton *nuevo_;
    AppKpiCard *kpi_;
};
