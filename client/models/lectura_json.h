#pragma once
// Accessors of a record's values that apply the record's defaults: a missing number is 0, a
// missing text is empty, "exactly true" means a JSON true. Every model and reader uses these.
//
//   const qint64 id = lectura::entero(o.value("id_cliente")).value_or(0);
//   const Dinero total = lectura::dinero(o.value("total"));
//   const QList<QJsonObject> filas = lectura::objetos(o.value("clientes").toArray());
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include "common/dinero.h"

#include <optional>

namespace lectura {
// The first text among `claves` in `o`; an empty optional when none holds a text.
std::optional<QString> primerTexto(const QJsonObject &o, const QStringList &claves);
// The objects of a JSON list (anything else in it is skipped).
QList<QJsonObject> objetos(const QJsonArray &a);
bool esVerdadero(const QJsonValue &v);               // exactly the JSON boolean true
double numero(const QJsonValue &v, double porDefecto = 0);
// A JSON number, or a text holding one (records that send amounts as text); 0 when missing or unreadable.
double numeroOTexto(const QJsonValue &v);
// An amount: a JSON number or a text holding one, rounded to cents; 0 when missing or unreadable.
Dinero dinero(const QJsonValue &v);
std::optional<qint64> entero(const QJsonValue &v);   // a JSON number with an integral value
QString texto(const QJsonValue &v, const QString &porDefecto = {});   // a JSON text, else the default
}
