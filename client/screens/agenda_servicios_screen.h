#pragma once
// The service agenda (section AGENDA_SERVICIOS): the scheduled service orders of one day or one
// week (Monday to Sunday), grouped by technician and in time order within each, read-only. It
// reads one large page of the orders' history limited to the window's dates and filters and
// groups it here: voided orders and orders without a readable schedule are left out. A row opens
// the order's detail without actions.
#include "models/estado_carga.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QWidget>
#include <QCoroTask>

class AmbitoRaiz;
class AppSegmented;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

class AgendaServiciosScreen : public QWidget {
    Q_OBJECT
public:
    enum class ModoAgenda { dia, semana };
    static constexpr int kPorPagina = 500;

    explicit AgendaServiciosScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // "Lun 3": the weekday's first three letters and the day of the month.
    static QString diaCortoAgenda(const QDate &fecha);
    // [start, end) of the window holding `referencia`.
    static QPair<QDateTime, QDateTime> ventana(ModoAgenda modo, const QDateTime &referencia);
    // The records scheduled inside the window, voided ones and unreadable schedules left out,
    // earliest first.
    static QList<QJsonObject> enVentana(const QList<QJsonObject> &filas, const QPair<QDateTime, QDateTime> &v);
    // By technician name (trimmed; "Sin asignar" when blank), the names in plain text order.
    static QList<QPair<QString, QList<QJsonObject>>> agrupadasPorTecnico(const QList<QJsonObject> &enVentana);
    // "Lunes 4 de mayo de 2026"; "4 may — 10 may de 2026".
    static QString tituloVentana(ModoAgenda modo, const QDateTime &referencia);

    ModoAgenda modo() const { return modo_; }
    QDateTime referencia() const { return referencia_; }
    bool cargando() const { return estado_.cargandose(); }
    QList<QPair<QString, QList<QJsonObject>>> grupos() const;
    QString titulo() const;

    // What the navigation does.
    void setModo(ModoAgenda modo);
    void mover(int paso);
    void hoy();
    QCoro::Task<> cargar();
    QCoro::Task<> verDetalle(QJsonObject orden);

signals:
    void cargado();

private:
    void pintar();
    QWidget *grupo(const QString &tecnico, const QList<QJsonObject> &ordenes);

    AmbitoRaiz &ambito_;
    ModoAgenda modo_ = ModoAgenda::dia;
    QDateTime referencia_;
    EstadoCarga estado_;
    QList<QJsonObject> filas_;

    AppSegmented *modos_;
    QLabel *titulo_;
    QStackedLayout *pila_;
    QLabel *textoFallo_;
    QLabel *textoVacio_;
    QVBoxLayout *gruposCol_;
};
