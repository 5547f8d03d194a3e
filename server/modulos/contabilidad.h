#pragma once
// The accounts of the chart (PUC) the accounting exports post each concept to: the standard
// account of every concept and the business's own choices over them.
#include <QList>
#include <QString>

class BaseDatos;

namespace contabilidad {
struct Cuenta {
    QString concepto;
    QString codigo;
    QString nombre;
};
// Every concept with its standard account, in display order.
const QList<Cuenta> &cuentasEstandar();
// The account a business posts a concept to (its own choice, else the standard one).
Cuenta cuentaDe(BaseDatos &db, qint64 idNegocio, const QString &concepto);
}
