#pragma once
// The kitchen stations (grill, cold kitchen, bar...), a full page over the kitchen board: creating
// and editing them (name and order), taking one down (its dishes then show under "Sin estación"
// on the board) and bringing it back. Inactive stations show on request.
#include "screens/restaurante_comun.h"

#include <optional>

class AdministrarEstacionesScreen : public PaginaAdministracion {
    Q_OBJECT
public:
    explicit AdministrarEstacionesScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    QCoro::Task<> formulario(std::optional<QJsonObject> estacion = std::nullopt);
    QCoro::Task<> eliminar(QJsonObject estacion);
    QCoro::Task<> reactivar(QJsonObject estacion);

protected:
    QCoro::Task<std::optional<QJsonArray>> leer(qint64 idNegocio, bool inactivas) override;
    QWidget *tarjeta(const QJsonObject &estacion) override;
    QCoro::Task<> crear() override { return formulario(); }
};
