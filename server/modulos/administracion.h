#pragma once
// Pieces shared by the administration resources: the role matrix as a body sends it, the account
// record as the lists send it, password resets and the audit of changes made
// on a business (also by a super administrator, who has no business of their own).
#include "core/base_datos.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class Contexto;

namespace administracion {

// Reads a role's matrix from a request body ({"SECCION": ["ver", ...]}): sections of the shared
// catalogue (common/secciones.h) and the actions it supports only, each action once, sections without actions left out. 400 otherwise.
QJsonObject leerMatriz(const QJsonValue &v);

// SELECT of the account record (alias u for usuarios, r for roles); finish it with WHERE/ORDER.
QString selectCuenta();
const FormatoFila &formatoCuenta();
// Turns a row of selectCuenta() into the record the client reads (code, role code, flags).
QJsonObject cuentaDeFila(const QJsonObject &fila);
// The account record by id, or nothing.
std::optional<QJsonObject> cuentaPorId(BaseDatos &db, qint64 idUsuario);

// A new temporary password for a business account: stored hashed, marked to be changed at the
// next sign-in, and every open session of the account ended. Returns the temporary password.
QString resetearPassword(BaseDatos &db, qint64 idUsuario);

// Audit entry on the given business, by whoever is asking (business user or super administrator).
void auditar(const Contexto &c, qint64 idNegocio, const QString &accion, const QString &entidad,
             const QVariant &idRegistro, const QString &detalle = QString());

// The caller may act on accounts holding an administrator role (business administrators and
// super administrators only).
bool puedeTocarAdministradores(const Contexto &c);

// Nobody but an administrator grants a right they do not hold: the caller holds every right of
// `matriz` (administrators and super administrators hold them all).
bool cubre(const Contexto &c, const QJsonObject &matriz);
// A role (a row with es_admin and permisos) is no stronger than the caller's own: it gives
// nothing the caller lacks.
bool noMasFuerte(const Contexto &c, const QJsonObject &rol);
// The role row (es_admin and permisos decoded) by id, or nothing.
std::optional<QJsonObject> rolPorId(BaseDatos &db, qint64 idRol);

// The business's main branch (the first one when none is marked); 0 when it has none.
qint64 sedePrincipal(BaseDatos &db, qint64 idNegocio);
// The login accounts linked to an employee work where the employee does: they take its branch
// (none: the business's main branch, as an account made for it would) and its supernumerary
// flag. Only accounts out of step are written, so an unchanged employee leaves the signed-in
// callers' cache alone; a write raises the access version and counts from the next request.
void alinearCuentasDeEmpleado(BaseDatos &db, qint64 idEmpleado);

// The user name of a new account (account creation and business sign-up): no blanks, 3 to 60
// characters, not in use whatever its case, and not the console's access keyword (that
// comparison counts in the keyword's per-address limit).
QString leerUsernameNuevo(Contexto &c, const QJsonObject &b);
}
