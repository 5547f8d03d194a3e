#pragma once
// The floor of a restaurant (section SALON): the zones with their tables live, which are occupied
// (since when, covers, running total, how many accounts), counters for the whole floor, and the
// strip of open take-away and delivery orders. A free table opens a new account (covers and
// waiter); an occupied one goes to its account, or lets the user choose among the accounts of a
// split table. It reloads by itself every 20 s, silently; both lists reload when an account page
// closes. Users who may create or edit in SALON reach the floor administration from here.
#include "utils/peticion_vigente.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppKpiCard;
class QTimer;
class QVBoxLayout;

class SalonScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefrescoMs = 20000;

    explicit SalonScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    QCoro::Task<> cargar(bool silencioso = false);
    QCoro::Task<> cargarPedidos(bool silencioso = false);
    void actualizarTodo();
    // What a tap on a table does (the table as last loaded).
    QCoro::Task<> tocarMesa(QJsonObject mesa);
    QCoro::Task<> irACuenta(qint64 idCuenta);
    QCoro::Task<> abrirCuenta(QJsonObject mesa);
    QCoro::Task<> abrirAdministracion();
    QCoro::Task<> abrirPedidoSinMesa();
    void setFiltroZona(std::optional<qint64> idZona);

    const QJsonArray &zonas() const { return mapa_.filas; }
    bool cargando() const { return mapa_.cargando; }
    bool conError() const { return mapa_.error; }
    QTimer *temporizador() const { return timer_; }

    // Tables, occupied and free over every zone (whatever the filter).
    struct Conteo {
        int mesas = 0;
        int ocupadas = 0;
        int libres() const { return mesas - ocupadas; }
    };
    static Conteo contar(const QJsonArray &zonas);
    // The earliest `abierta_en` of a table's open accounts (compared as text; the first on a tie).
    static QJsonValue primeraApertura(const QJsonArray &cuentas);

signals:
    void pintado();

private:
    void pintar();
    QWidget *seccionPedidos();
    QWidget *tileMesa(const QJsonObject &mesa);
    bool puedeAdministrar() const;

    // One list of the screen (the floor map, the open orders) with its flags; only the answer of
    // the last read started is applied.
    struct Carga {
        QJsonArray filas;
        bool cargando = true, error = false;
        PeticionVigente turno;
    };
    QCoro::Task<> cargarEn(Carga &carga, bool silencioso, QCoro::Task<std::optional<QJsonArray>> (*leer)(qint64));

    AmbitoRaiz &ambito_;
    Carga mapa_, pedidos_;
    std::optional<qint64> filtroZona_;
    QTimer *timer_;
    AppKpiCard *kpiMesas_, *kpiOcupadas_, *kpiLibres_, *kpiPedidos_;
    QWidget *cuerpo_ = nullptr;
    QVBoxLayout *raiz_;
};
