#pragma once
// The accounts screen (section USUARIOS, "Usuarios y Accesos"): the login accounts of the
// business, 20 a page, with the "Total cuentas" card, a search box (300 ms after the last
// keystroke), a status filter, sortable columns and the paginator; per row: edit, password reset
// (the temporary password shown once) and deactivate or reactivate.
//
// A list screen on the shared pattern (screens/pantalla_lista.h). Row locks: a
// super-administrator account cannot be touched here; the signed-in user edits but neither resets
// nor deactivates their own account; a reset needs an active account; rights USUARIOS crear /
// editar / eliminar gate the actions (muted, "Sin permiso").
#include "screens/pantalla_lista.h"

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppButton;
class AppKpiCard;

class UsuariosScreen : public PantallaLista<QJsonObject> {
    Q_OBJECT
public:
    explicit UsuariosScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // The accounts list of the scope (the screen's holder).
    static ListaRemota<QJsonObject> &listaEn(AmbitoRaiz &ambito);
    // The roles the signed-in user may give an account (the list's answer carries them); read
    // from the server first when the list has not been loaded yet.
    static QCoro::Task<QList<QJsonObject>> rolesAsignables(QPointer<AmbitoRaiz> ambito);
    static const QList<AppTableColumn> &columnas();
    // "Nunca" for null, "dd/MM/yyyy HH:mm" in local time, "-" when it does not parse.
    static QString fechaAcceso(const QJsonValue &v);
    // The role badge's text: `rol_nombre`, else `rol`, first letter upper-cased.
    static QString etiquetaRol(const QJsonObject &cuenta);
    // The badge colour: accent for "administrador", #4527A0 for "superusuario", else one of five
    // tones by the sum of the label's UTF-16 units mod 5.
    static QColor colorRol(const QJsonObject &cuenta);
    static int indiceColorRol(const QString &etiqueta);

private:
    AppCelda celda(const QJsonObject &c, int columna) const;
    AccionesFila acciones(const QJsonObject &c);
    void abrirFormulario(std::optional<QJsonObject> cuenta);
    QCoro::Task<> resetear(QJsonObject cuenta);

    AppButton *nuevo_;
    AppKpiCard *kpiTotal_;
};
