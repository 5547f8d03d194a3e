#pragma once
// The roles screen (section ROLES, "Roles y Permisos"): the roles of the business with their
// section count, accounts holding them and kind (system or custom); "Nuevo rol" and the edit
// button open the role editor with the catalogue narrowed to the business mode; the delete
// button confirms and lets the server decide (a role in use is refused with its message).
// The system role is shown but neither edited nor deleted; ROLES crear / editar / eliminar gate
// the actions.
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppButton;
class AppKpiCard;
class QVBoxLayout;
struct AppTableColumn;

class RolesScreen : public QWidget {
    Q_OBJECT
public:
    explicit RolesScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    static const QList<AppTableColumn> &columnas();
    // The delete dialog's text for a role with `usuarios` accounts.
    static QString textoEliminar(const QString &nombre, qint64 usuarios);
    // The catalogue the editor gets: the held one narrowed to the session's business mode.
    QList<QJsonObject> catalogoDelModo() const;

signals:
    void cargado();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void cargar(bool silent);
    void abrirModal(std::optional<QJsonObject> rol);
    QCoro::Task<> confirmarEliminar(QJsonObject rol);
    void pintar();
    QWidget *construirCuerpo();
    QWidget *construirFila(const QJsonObject &rol);
    bool puede(const QString &accion) const;

    AmbitoRaiz &ambito_;
    AppButton *nuevo_;
    AppKpiCard *kpi_;
    QVBoxLayout *contenedor_;
    QPointer<QWidget> cuerpo_;
};
