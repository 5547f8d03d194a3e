/*
 * Checks a role's permission matrix against the section catalogue, builds the account record from
 * one SELECT plus derived fields, resets passwords, and applies the checks that stop a caller from
 * granting rights they lack. cuentaPorId runs selectCuenta with a WHERE, formats the row with
 * formatoCuenta and shapes it with cuentaDeFila. noMasFuerte relies on cubre, and cubre on
 * puedeTocarAdministradores, all reading the caller from the Contexto. The err:: calls end the
 * request: the code after each check assumes it passed, as where `s` is used right after its null
 * test.
 */
#include "modulos/administracion.h"
#include "core/base_datos.h"
#include "core/claves.h"
#include "core/http.h"
#include "core/seguridad.h"
#include "modulos/sesion.h"
#include "common/secciones.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <algorithm>

namespace administracion {
QJsonObject leerMatriz(const QJsonValue &v)
{
    // A missing or null matrix reads as empty, so a body without permissions is no error.
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isObject())
        err::solicitudInvalida(QStringLiteral("Los permisos deben ser un objeto de secciones y acciones"));
    const QJsonObject o = v.toObject();
    // The section count is checked before any catalogue lookup, so an oversized body is turned
    // away at once.
    if (o.size() > 100)
        err::solicitudInvalida(QStringLiteral("Demasiadas secciones en los permisos"));
    QJsonObject matriz;
    for (auto it = o.begin(); it != o.end(); ++it) {
        const secciones::Seccion *s = secciones::seccion(it.key());
        if (!s)
            err::solicitudInvalida(QStringLiteral("Sección desconocida en los permisos: %1").arg(it.key().left(60)));
        // A null value passes here and its toArray() is empty, so {"VENTAS": null} simply leaves
        // the section out.
        if (!it.value().isArray() && !it.value().isNull())
            err::solicitudInvalida(QStringLiteral("Los permisos de %1 deben ser una lista de acciones").arg(s->label));
        QStringList acciones;
        for (const QJsonValue &a : it.value().toArray()) {
            const QString accion = a.toString();
            // A non-string element fails too, and its message says "indicada" instead of echoing
            // it: ["ver", 3] is rejected on the 3.
            if (!a.isString() || !s->acciones.contains(accion))
                err::solicitudInvalida(QStringLiteral("La sección %1 no admite la acción %2")
                                           .arg(s->label, a.isString() ? accion.left(30) : QStringLiteral("indicada")));
            // Repeats are kept once, in first-seen order: ["ver","ver","crear"] becomes
            // ["ver","crear"].
            if (!acciones.contains(accion))
                acciones.append(accion);
        }
        if (!acciones.isEmpty())
            matriz.insert(s->codigo, QJsonArray::fromStringList(acciones));
    }
    return matriz;
}

QString selectCuenta()
{
    // ultimo_acceso is the latest INICIAR_SESION audit row of the account, null if it never signed
    // in. The trailing space lets callers append WHERE or ORDER directly.
    return QStringLiteral(
        "SELECT u.id_usuario, u.id_negocio, u.username, u.nombre_completo, u.id_rol, u.id_empleado, u.id_sede, "
        "u.activo, u.es_supernumerario, u.debe_cambiar_password, u.creado_en, r.nombre AS rol_nombre, r.es_admin, "
        "(SELECT MAX(a.fecha) FROM auditoria a WHERE a.id_usuario = u.id_usuario AND a.accion = 'INICIAR_SESION') AS ultimo_acceso "
        "FROM usuarios u LEFT JOIN roles r ON r.id_rol = u.id_rol ");
}

const FormatoFila &formatoCuenta()
{
    // A function-local static, built on the first call and shared by reference with every caller.
    static const FormatoFila f{{QStringLiteral("activo"), QStringLiteral("es_supernumerario"),
                                QStringLiteral("debe_cambiar_password"), QStringLiteral("es_admin")},
                               {}};
    return f;
}

QJsonObject cuentaDeFila(const QJsonObject &fila)
{
    QJsonObject c = fila;
    const qint64 id = c.value(QStringLiteral("id_usuario")).toInteger();
    // The account's code: stable and unique, derived from its id.
    c.insert(QStringLiteral("codigo_comercial"), QStringLiteral("USR-%1").arg(id, 5, 10, QLatin1Char('0')));
    const QString nombreRol = c.value(QStringLiteral("rol_nombre")).toString();
    const bool esAdmin = c.value(QStringLiteral("es_admin")).toBool();
    // Writing both back replaces the nulls of an account without a role (LEFT JOIN) with false and
    // "". rol is "administrador" for any admin role whatever its name, otherwise the name in lower
    // case: "Cajero" gives "cajero".
    c.insert(QStringLiteral("es_admin"), esAdmin);
    c.insert(QStringLiteral("rol_nombre"), nombreRol);
    c.insert(QStringLiteral("rol"), esAdmin ? QStringLiteral("administrador") : nombreRol.toLower());
    return c;
}

std::optional<QJsonObject> cuentaPorId(BaseDatos &db, qint64 idUsuario)
{
    const auto f = db.fila(selectCuenta() + QStringLiteral("WHERE u.id_usuario = :i"), {{":i", idUsuario}}, formatoCuenta());
    if (!f)
        return std::nullopt;
    return cuentaDeFila(*f);
}

QString resetearPassword(BaseDatos &db, qint64 idUsuario)
{
    const QString temporal = seguridad::passwordTemporal(12);
    // Only the hash is stored. The plain temporary password is only returned to the caller.
    db.ejecutar(QStringLiteral("UPDATE usuarios SET password_hash = :h, debe_cambiar_password = 1 WHERE id_usuario = :u"),
                {{":h", seguridad::hashPassword(temporal)}, {":u", idUsuario}});
    cerrarSesiones(db, idUsuario, 0);
    return temporal;
}

void auditar(const Contexto &c, qint64 idNegocio, const QString &accion, const QString &entidad,
             const QVariant &idRegistro, const QString &detalle)
{
    const Llamante &yo = c.yo();
    // The caller's id and user name are recorded against the business passed in, not the caller's
    // own, which is what lets a super administrator audit on the business acted upon.
    registrarAuditoria(c.db, idNegocio, yo.idUsuario, yo.username, accion, entidad, idRegistro, c.ahoraIso(), detalle);
}

bool puedeTocarAdministradores(const Contexto &c)
{
    const Llamante &yo = c.yo();
    return yo.esSuper || yo.esAdmin;
}

bool cubre(const Contexto &c, const QJsonObject &matriz)
{
    // Administrators skip the comparison entirely.
    if (puedeTocarAdministradores(c))
        return true;
    const Llamante &yo = c.yo();
    for (auto it = matriz.begin(); it != matriz.end(); ++it) {
        // A section the caller lacks yields an empty list, so any action in it fails. A caller
        // with {"VENTAS":["ver"]} is refused {"VENTAS":["ver","crear"]} on "crear". An empty
        // matrix passes.
        const QStringList propias = yo.permisos.value(it.key());
        for (const QJsonValue &a : it.value().toArray())
            if (!propias.contains(a.toString()))
                return false;
    }
    return true;
}

bool noMasFuerte(const Contexto &c, const QJsonObject &rol)
{
    if (puedeTocarAdministradores(c))
        return true;
    // For a caller who is not an administrator, an admin role is always too strong, whatever its
    // permisos hold.
    return !rol.value(QStringLiteral("es_admin")).toBool() && cubre(c, rol.value(QStringLiteral("permisos")).toObject());
}

std::optional<QJsonObject> rolPorId(BaseDatos &db, qint64 idRol)
{
    return db.fila(QStringLiteral("SELECT id_rol, id_negocio, nombre, es_admin, permisos FROM roles WHERE id_rol = :r"), {{":r", idRol}},
                   {{QStringLiteral("es_admin")}, {QStringLiteral("permisos")}});
}

QString leerUsernameNuevo(Contexto &c, const QJsonObject &b)
{
    const QString u = campos::texto(b, QStringLiteral("username"), QStringLiteral("nombre de usuario"), 60);
    // Any whitespace counts, tabs included, not only spaces.
    if (u.contains(QRegularExpression(QStringLiteral("\\s"))))
        err::solicitudInvalida(QStringLiteral("El nombre de usuario no puede tener espacios"));
    if (u.size() < 3)
        err::solicitudInvalida(QStringLiteral("El nombre de usuario debe tener al menos 3 caracteres"));
    // User names are unique across the service (sign-in looks them up without a business).
    if (c.db.valor(QStringLiteral("SELECT 1 FROM usuarios WHERE username_clave = :u"), {{":u", claves::deTexto(u)}}).isValid())
        err::conflicto(QStringLiteral("El nombre de usuario ya está en uso"));
    // The sign-in form tries what is typed as user name as the console's access keyword first:
    // an account named like the keyword could never sign in. Creating accounts is no sign-in: it
    // spends none of the address's keyword attempts (an administrator adding staff, sign-ups
    // from one office).
    if (esClaveAcceso(c, u))
        err::conflicto(QStringLiteral("El nombre de usuario ya está en uso"));
    return u;
}

qint64 sedePrincipal(BaseDatos &db, qint64 idNegocio)
{
    // es_principal DESC puts a marked branch first, and ties are broken by the lowest id. With no
    // rows the invalid value converts to 0.
    return db.valor(QStringLiteral("SELECT id_sede FROM sedes WHERE id_negocio = :n ORDER BY es_principal DESC, id_sede LIMIT 1"),
                    {{":n", idNegocio}}).toLongLong();
}

void alinearCuentasDeEmpleado(BaseDatos &db, qint64 idEmpleado)
{
    const auto e = db.fila(QStringLiteral("SELECT id_negocio, id_sede, es_supernumerario FROM empleados WHERE id_empleado = :e"),
                           {{":e", idEmpleado}});
    if (!e)
        return;
    // A null branch reads as 0 and falls back to the main branch.
    qint64 sede = e->value(QStringLiteral("id_sede")).toVariant().toLongLong();
    if (sede <= 0)
        sede = sedePrincipal(db, e->value(QStringLiteral("id_negocio")).toVariant().toLongLong());
    // Any non-zero flag is stored as 1.
    const int supernumerario = e->value(QStringLiteral("es_supernumerario")).toVariant().toLongLong() != 0 ? 1 : 0;
    // The second half of the WHERE skips rows already in step. COALESCE compares a null id_sede as
    // 0, and :s2 uses max(sede, 0), so when the business has no branch (sede 0, written as NULL) a
    // row already null matches and is not rewritten. Example: employee branch 7 and account NULL
    // gives 0 <> 7, so the row is written.
    db.ejecutar(QStringLiteral("UPDATE usuarios SET id_sede = :s, es_supernumerario = :x WHERE id_empleado = :e "
                               "AND (COALESCE(id_sede, 0) <> :s2 OR es_supernumerario <> :x2)"),
                {{":s", sede > 0 ? QVariant(sede) : QVariant()}, {":x", supernumerario}, {":e", idEmpleado},
                 {":s2", std::max<qint64>(sede, 0)}, {":x2", supernumerario}});
}
}
