#pragma once
// The kitchen stations (grill, cold kitchen, bar...), a full page over the kitchen board: creating
// and editing them (name and order), taking one down (its dishes then show under "Sin estación"
// on the board) and bringing it back. Inactive stations show on request.
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class QVBoxLayout;

class AdministrarEstacionesScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdministrarEstacionesScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    QCoro::Task<> cargar();
    void setVerInactivas(bool ver);
    QCoro::Task<> formulario(std::optional<QJsonObject> estacion = std::nullopt);
    QCoro::Task<> eliminar(QJsonObject estacion);
    QCoro::Task<> reactivar(QJsonObject estacion);
    const QJsonArray &estaciones() const { return estaciones_; }

signals:
    void cargada();

private:
    void pintar();

    AmbitoRaiz &ambito_;
    QJsonArray estaciones_;
    bool cargando_ = true;
    bool verInactivas_ = false;
    QWidget *cuerpo_ = nullptr;
    QVBoxLayout *raiz_;
};
