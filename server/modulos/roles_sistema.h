#pragma once
// The roles every business starts with beside its administrator: staff roles defined by the system
// (`es_sistema`: shown, never edited or deleted), each narrowed to the sections of the business mode.
// So a new business can give a cashier or a seller an account without handing out the administrator
// role.
#include "core/base_datos.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace roles_sistema {
struct RolSistema {
    QString nombre;
    QString descripcion;
    QJsonObject permisos;   // section code -> actions, only sections of the mode
};

// The system roles of a mode, in the order they are offered (the first is a new account's default).
QList<RolSistema> delModo(const QString &modo);
// Creates them in a business, leaving out any whose name the business already uses. Runs inside the
// caller's transaction (the sign-up's).
void sembrar(BaseDatos &db, qint64 idNegocio, const QString &modo, const QString &ahora);
// Once per database (marked in the server settings table): the businesses created before system roles
// existed get them.
void completarNegociosExistentes(BaseDatos &db);
}
