#pragma once
// The set-up of the floor, a full page over the floor view: every zone as a card with its tables,
// creating and editing zones (name, order, branch) and tables (name, seats, zone), and deleting
// them softly (the records stay, inactive). A table with an open account cannot be deleted: the
// page offers that account instead. Inactive zones and tables show on request.
#include "services/resultado_servicio.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>
#include <QCoroTask>

class AmbitoRaiz;
class QVBoxLayout;

class AdministrarSalonScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdministrarSalonScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    QCoro::Task<> cargar();
    void setVerInactivas(bool ver);
    QCoro::Task<> formularioZona(std::optional<QJsonObject> zona = std::nullopt);
    QCoro::Task<> formularioMesa(QJsonObject zona, std::optional<QJsonObject> mesa = std::nullopt);
    QCoro::Task<> eliminarZona(QJsonObject zona);
    QCoro::Task<> eliminarMesa(QJsonObject mesa);
    const QJsonArray &zonas() const { return zonas_; }

signals:
    void cargada();

private:
    QCoro::Task<> manejarBorrado(ResultadoServicio r, QString sustantivo);
    void pintar();
    QWidget *cardZona(const QJsonObject &zona);

    AmbitoRaiz &ambito_;
    QJsonArray zonas_;
    bool cargando_ = true;
    bool verInactivas_ = false;
    QWidget *cuerpo_ = nullptr;
    QVBoxLayout *raiz_;
};
