#pragma once
// The business record (`FichaNegocio`) and the operating settings (`ConfigNegocio`) are JSON maps
// (NegocioService reads and writes them); these readers apply the defaults every part of the
// client agrees on.
//
//   if (config_negocio::activo(cfg, "inventario_permitir_negativo")) ...
//   const QString modo = config_negocio::modo(cfg);          // "comercio" when missing
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace config_negocio {
// The text form of a value: a text as it is, a number by its digits, a boolean "true"/"false",
// null or missing empty.
QString textoDe(const QJsonValue &v);
// A text setting (missing or null: the default; any other value: its text form).
QString texto(const QJsonObject &cfg, const QString &clave, const QString &porDefecto = {});
// A number setting (missing, null or not a number: the default).
double numero(const QJsonObject &cfg, const QString &clave, double porDefecto);
// A boolean setting: on only when it is the JSON true.
bool activo(const QJsonObject &cfg, const QString &clave);
// `reteica_transmitir_dian`: on only when its text form is "1".
bool reteicaTransmite(const QJsonObject &cfg);
// "19%", "5%" or "Exento" for the default sales rate (0.19 when missing).
QString ivaTexto(const QJsonObject &cfg);
// `negocio_modo` ("comercio" when missing).
QString modo(const QJsonObject &cfg);
}
