#pragma once
// The history of table accounts and orders without a table (section CUENTAS_MESA): every account
// of the business in every state, newest first, 20 a page, filtered by state; a row opens the
// account's page, and the list reloads when it closes.
#include "screens/pantalla_lista.h"

#include <QHash>
#include <QJsonObject>
#include <QCoroTask>

class AppKpiCard;

class HistorialCuentasMesaScreen : public PantallaLista<QJsonObject> {
    Q_OBJECT
public:
    explicit HistorialCuentasMesaScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    static const QList<AppTableColumn> &columnas();
    // "MESA / PEDIDO" of a row: the table's name, or the kind of order and its receiver.
    static QString mesaOPedido(const QJsonObject &cuenta, const QHash<qint64, QString> &mesas);
    QCoro::Task<> verCuenta(QJsonObject cuenta);

private:
    QCoro::Task<> cargarMesas();
    AppCelda celda(const QJsonObject &o, int columna) const;

    QHash<qint64, QString> mesas_;   // id_mesa -> "Zona · Mesa"
    AppKpiCard *kpiAbiertas_, *kpiTotal_;
};
