#pragma once
// Answers as compact JSON text, byte for byte what QJsonDocument::toJson(Compact) writes (keys in
// order, the same escapes, numbers written the same way) in a fraction of its time: one buffer
// grown as it goes, strings escaped straight into it. Every answer goes out through it.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

namespace json_salida {
QByteArray compacto(const QJsonObject &o);
QByteArray compacto(const QJsonArray &a);
}
