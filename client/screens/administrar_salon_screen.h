#pragma once
// The set-up of the floor, a full page over the floor view: every zone as a card with its tables,
// creating and editing zones (name, order, branch) and tables (name, seats, zone), and deleting
// them softly (the records stay, inactive). A table with an open account cannot be deleted: the
// page offers that account instead. Inactive zones and tables show on request.
#include "screens/restaurante_comun.h"
#include "services/resultado_servicio.h"

#include <optional>

class AdministrarSalonScreen : public PaginaAdministracion {
    Q_OBJECT
public:
    explicit AdministrarSalonScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    QCoro::Task<> formularioZona(std::optional<QJsonObject> zona = std::nullopt);
    QCoro::Task<> formularioMesa(QJsonObject zona, std::optional<QJsonObject> mesa = std::nullopt);
    QCoro::Task<> eliminarZona(QJsonObject zona);
    QCoro::Task<> eliminarMesa(QJsonObject mesa);
    const QJsonArray &zonas() const { return registros(); }

protected:
    QCoro::Task<std::optional<QJsonArray>> leer(qint64 idNegocio, bool inactivas) override;
    QWidget *tarjeta(const QJsonObject &zona) override;
    QCoro::Task<> crear() override { return formularioZona(); }

private:
    QCoro::Task<> manejarBorrado(ResultadoServicio r, QString sustantivo);
};
