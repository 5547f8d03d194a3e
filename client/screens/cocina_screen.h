#pragma once
// The kitchen board (section COCINA): the order lines the server lists as pending, one column per
// kitchen station (and "Sin estación" for lines without an active one), oldest first. Staff who
// may edit mark a line ready by pressing its card, or send a ready one back to preparation. The
// board reloads by itself every 4 s while the application is in front (silently: a failed poll
// keeps the last board) and stops asking while it is not. The kitchen stations are set up from
// here ("Estaciones").
#include "models/estado_carga.h"
#include "utils/peticion_vigente.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>
#include <QCoroTask>

class AmbitoRaiz;
class QTimer;
class QVBoxLayout;

class CocinaScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefrescoMs = 4000;

    explicit CocinaScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    QCoro::Task<> cargar(bool silencioso = false);
    QCoro::Task<> marcarLista(QJsonObject linea);
    QCoro::Task<> devolverAPreparacion(QJsonObject linea);
    QCoro::Task<> abrirAdministracion();
    // The application came to the front (true) or left it (false).
    void cambioDePrimerPlano(bool activa);

    QTimer *temporizador() const { return timer_; }
    const QJsonArray &estaciones() const { return estaciones_; }
    bool conError() const { return estado_.fallo(); }

    // The card's label: the table label unless the name holds "#", then " · " and the zone.
    static QString etiquetaPlato(const QJsonObject &linea);

signals:
    void pintado();

private:
    void pintar();
    QWidget *columna(const QJsonObject &estacion, bool puedeEditar);
    QWidget *tarjeta(const QJsonObject &linea, bool puedeEditar);

    AmbitoRaiz &ambito_;
    QJsonArray estaciones_;
    EstadoCarga estado_;
    PeticionVigente turno_;
    QTimer *timer_;
    QWidget *cuerpo_ = nullptr;
    QVBoxLayout *raiz_;
};
