// Login accounts of a business: list with assignable roles, create, update (name, role, state,
// password), delete-or-deactivate with its eligibility check, and temporary-password resets.
#include "core/base_datos.h"
#include "core/claves.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/modulos.h"
#include "core/seguridad.h"
#include "core/servicios.h"
#include "modulos/administracion.h"
#include "modulos/maestros.h"
#include "modulos/sesion.h"
#include "modulos/referencias.h"

#include <algorithm>

namespace {
// Permission section of every route here except the list, which also accepts EMPLEADOS and
// REPORTES.
const QString kSeccion = QStringLiteral("USUARIOS");
const QString kEntidad = QStringLiteral("USUARIO");

// The account addressed by the path (the route checked that it is of the business in scope).
QJsonObject cuentaDeRuta(Contexto &c)
{
    const auto cuenta = administracion::cuentaPorId(c.db, c.req.id(QStringLiteral("id_usuario")));
    if (!cuenta)
        err::noEncontrado(QStringLiteral("Cuenta no encontrada"));
    return *cuenta;
}

bool esPropia(const Contexto &c, const QJsonObject &cuenta)
{
    // A caller whose idUsuario is zero or negative never owns an account, even one stored with
    // that id.
    return c.yo().idUsuario > 0 && c.yo().idUsuario == cuenta.value(QStringLiteral("id_usuario")).toInteger();
}

bool esAdministrador(const QJsonObject &cuenta) { return cuenta.value(QStringLiteral("es_admin")).toBool(); }
bool estaActiva(const QJsonObject &cuenta) { return cuenta.value(QStringLiteral("activo")).toBool(); }

// Why the caller may not edit, reset or remove the account, if so: an administrator's account is
// for administrators, and an account whose role is stronger than the caller's own is out of reach
// (taking it over would give the caller rights it does not hold).
std::optional<QString> motivoIntocable(const Contexto &c, const QJsonObject &cuenta)
{
    // The administrator check runs first, so an administrator's account reports that reason rather
    // than the role-strength one.
    if (esAdministrador(cuenta) && !administracion::puedeTocarAdministradores(c))
        return QStringLiteral("Solo un administrador puede modificar una cuenta de administrador");
    const auto rol = administracion::rolPorId(c.db, cuenta.value(QStringLiteral("id_rol")).toInteger());
    // When the account's role is not found, only the administrator check applies.
    if (rol && !administracion::noMasFuerte(c, *rol))
        return QStringLiteral("No puedes modificar una cuenta con permisos que tu rol no tiene");
    return std::nullopt;
}

void exigirPuedeTocar(const Contexto &c, const QJsonObject &cuenta)
{
    if (const auto m = motivoIntocable(c, cuenta))
        err::prohibido(*m);
}

// The account is the business's only active administrator: losing it would lock the business out.
bool esUltimoAdministrador(BaseDatos &db, const QJsonObject &cuenta)
{
    // An inactive or non-administrator account is never the last one. Otherwise the count covers
    // the other active administrator accounts of the same business: with two active administrators
    // otros is 1 and the result is false.
    if (!esAdministrador(cuenta) || !estaActiva(cuenta))
        return false;
    const qint64 otros = db.valor(QStringLiteral(
        "SELECT COUNT(*) FROM usuarios u JOIN roles r ON r.id_rol = u.id_rol "
        "WHERE u.id_negocio = :n AND u.activo = 1 AND r.es_admin = 1 AND u.id_usuario <> :u"),
        {{":n", cuenta.value(QStringLiteral("id_negocio")).toInteger()},
         {":u", cuenta.value(QStringLiteral("id_usuario")).toInteger()}}).toLongLong();
    return otros == 0;
}
const QString kUltimoAdmin = QStringLiteral("El negocio debe conservar al menos una cuenta de administrador activa");

// A role of the business named in a body, that the caller may give; 404 when it is not one.
QJsonObject rolAsignable(const Contexto &c, qint64 idRol, qint64 idNegocio)
{
    const auto r = administracion::rolPorId(c.db, idRol);
    // The role must exist and belong to the business, then be no stronger than the caller's; the
    // refusal message depends on whether it is the administrator role.
    exigirDelNegocio(r, idNegocio, QStringLiteral("El rol seleccionado no existe"));
    if (!administracion::noMasFuerte(c, *r))
        err::prohibido(r->value(QStringLiteral("es_admin")).toBool()
                           ? QStringLiteral("Solo un administrador puede asignar el rol de administrador")
                           : QStringLiteral("No puedes asignar un rol con permisos que tu rol no tiene"));
    return *r;
}

QString leerPassword(const QJsonObject &b, bool obligatoria)
{
    const QJsonValue v = b.value(QStringLiteral("password"));
    // A missing key, null or an empty string all mean "no password". When one is required that is
    // an error; otherwise an empty string is returned, which actualizar reads as "leave the
    // password alone". A text of only blanks is not empty here and goes on to
    // validarPasswordNueva.
    if (v.isUndefined() || v.isNull() || (v.isString() && v.toString().isEmpty())) {
        if (obligatoria)
            err::solicitudInvalida(QStringLiteral("La contraseña es obligatoria"));
        return {};
    }
    // A number or any other non-text value is refused rather than converted.
    if (!v.isString())
        err::solicitudInvalida(QStringLiteral("La contraseña debe ser un texto"));
    validarPasswordNueva(v.toString());
    return v.toString();
}

// LIKE pattern that matches the text literally anywhere (\ escapes the wildcards).
QString patronContiene(const QString &texto)
{
    QString t = texto;
    // The backslash is escaped first so the backslashes added for % and _ are not doubled again;
    // "50%_a" becomes "%50\%\_a%".
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('%'), QStringLiteral("\\%")).replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

Respuesta listar(Contexto &c)
{
    const qint64 n = c.negocio();
    const listas::Pagina pg = listas::leerPagina(c.req, 20, 200);

    QString donde = QStringLiteral("WHERE u.id_negocio = :n");
    ParametrosLista p{{QStringLiteral(":n"), n}};
    if (const QString estado = listas::condicionEstado(c.req, QStringLiteral("u.activo")); !estado.isEmpty())
        donde += QStringLiteral(" AND ") + estado;
    // The search is trimmed and cut to 100 characters, and the same pattern is bound under two
    // names, one for each placeholder in the condition.
    const QString busqueda = c.req.q(QStringLiteral("search")).trimmed();
    if (!busqueda.isEmpty()) {
        donde += QStringLiteral(" AND (u.username {{ILIKE}} :s1 ESCAPE '\\' OR u.nombre_completo {{ILIKE}} :s2 ESCAPE '\\')");
        p.append({QStringLiteral(":s1"), patronContiene(busqueda.left(100))});
        p.append({QStringLiteral(":s2"), patronContiene(busqueda.left(100))});
    }
    // Maps the sort keys a request may name to SQL expressions, so only these fixed fragments are
    // placed into the ORDER BY string; NOMBRE is the default.
    static const QHash<QString, QString> ordenes = {
        {QStringLiteral("CODIGO"), QStringLiteral("u.id_usuario")},
        {QStringLiteral("USUARIO"), QStringLiteral("LOWER(u.username)")},
        {QStringLiteral("NOMBRE"), QStringLiteral("LOWER(u.nombre_completo)")},
        {QStringLiteral("ESTADO"), QStringLiteral("u.activo")}};
    const listas::Orden o = listas::leerOrden(c.req, ordenes, QStringLiteral("NOMBRE"));

    // Counted with the same condition and parameters but without the page limits, so total is the
    // number of all matching accounts.
    const qint64 total = c.db.valor(QStringLiteral("SELECT COUNT(*) FROM usuarios u ") + donde, p).toLongLong();
    ParametrosLista pl = p;
    pl.append({QStringLiteral(":l"), pg.perPage});
    pl.append({QStringLiteral(":o"), pg.desplazamiento()});
    // u.id_usuario in the same direction breaks ties, so rows with equal names keep a fixed order
    // and pages do not overlap or skip rows.
    const QJsonArray filas = c.db.filas(administracion::selectCuenta() + donde
                                            + QStringLiteral(" ORDER BY %1 %2, u.id_usuario %2 LIMIT :l OFFSET :o").arg(o.sql, o.direccion()),
                                        pl, administracion::formatoCuenta());
    QJsonArray usuarios;
    for (const QJsonValue &f : filas)
        usuarios.append(administracion::cuentaDeFila(f.toObject()));

    // Roles the caller may give: custom roles first (the first one is the default of a new
    // account), then the system staff roles in the order they were created (cashier first), and
    // the administrator role last; none stronger than the caller's own (the administrator role only
    // for administrators).
    QJsonArray asignables;
    for (const QJsonValue &r : c.db.filas(QStringLiteral("SELECT id_rol, nombre, es_admin, permisos FROM roles WHERE id_negocio = :n "
                                                         "ORDER BY es_admin, es_sistema, CASE WHEN es_sistema = 1 THEN id_rol ELSE 0 END, "
                                                         "LOWER(nombre), id_rol"), {{":n", n}},
                                          {{QStringLiteral("es_admin")}, {QStringLiteral("permisos")}})) {
        const QJsonObject o = r.toObject();
        // The filter runs after the query, so the assignable roles keep the SQL order.
        if (!administracion::noMasFuerte(c, o))
            continue;
        asignables.append(QJsonObject{{QStringLiteral("id_rol"), o.value(QStringLiteral("id_rol"))},
                                      {QStringLiteral("nombre"), o.value(QStringLiteral("nombre"))}});
    }
    QJsonObject out = listas::pagina(QStringLiteral("usuarios"), usuarios, total, pg);
    out.insert(QStringLiteral("roles_asignables"), asignables);
    return Respuesta::ok(out);
}

Respuesta crear(Contexto &c)
{
    const QJsonObject b = c.req.cuerpo();
    const qint64 n = c.negocio();
    // Checks run in this order, so a missing password is reported before a bad name or role.
    const QString password = leerPassword(b, true);
    const QString nombre = campos::texto(b, QStringLiteral("nombre_completo"), QStringLiteral("nombre completo"), 150);
    const QJsonObject rol = rolAsignable(c, referencias::idObligatorio(b, QStringLiteral("id_rol"), QStringLiteral("rol")), n);

    // An account made for an employee works where the employee does: its branch (none: the main
    // branch) and its supernumerary flag.
    QVariant idEmpleado;
    qint64 idSede = 0;
    int supernumerario = 0;
    if (const auto e = referencias::id(b, QStringLiteral("id_empleado"), QStringLiteral("empleado"))) {
        const auto emp = c.db.fila(QStringLiteral("SELECT id_negocio, id_sede, es_supernumerario FROM empleados WHERE id_empleado = :e"),
                                   {{":e", *e}});
        exigirDelNegocio(emp, n, QStringLiteral("El empleado seleccionado no existe"));
        // One account per employee: a second account for the same employee is refused.
        if (c.db.valor(QStringLiteral("SELECT 1 FROM usuarios WHERE id_empleado = :e"), {{":e", *e}}).isValid())
            err::conflicto(QStringLiteral("Ese empleado ya tiene una cuenta de acceso"));
        idEmpleado = *e;
        // An employee without a branch yields 0 here, which sends the account to the main branch
        // below.
        idSede = emp->value(QStringLiteral("id_sede")).toVariant().toLongLong();
        supernumerario = emp->value(QStringLiteral("es_supernumerario")).toVariant().toLongLong() != 0 ? 1 : 0;
    }
    // If no main branch is found either, id_sede is stored as NULL in the insert below.
    if (idSede <= 0)
        idSede = administracion::sedePrincipal(c.db, n);

    const QString username = administracion::leerUsernameNuevo(c, b);
    // Two requests at the same time for "Ana" and "ana": the key's unique index refuses the second.
    const qint64 id = siDuplicado(QStringLiteral("El nombre de usuario ya está en uso"), [&] {
        return c.db.insertar(QStringLiteral(
            "INSERT INTO usuarios (id_negocio, id_empleado, id_rol, id_sede, es_supernumerario, username, username_clave, password_hash, "
            "nombre_completo, creado_en) VALUES (:n, :e, :r, :s, :x, :u, :uc, :h, :nc, :c) RETURNING id_usuario"),
            {{":n", n}, {":e", idEmpleado}, {":r", rol.value(QStringLiteral("id_rol")).toInteger()},
             {":s", idSede > 0 ? QVariant(idSede) : QVariant()}, {":x", supernumerario}, {":u", username}, {":uc", claves::deTexto(username)},
             {":h", seguridad::hashPassword(password)}, {":nc", nombre}, {":c", c.ahoraIso()}});
    });
    administracion::auditar(c, n, QStringLiteral("CREAR"), kEntidad, id,
                            QStringLiteral("Cuenta @%1 con rol %2").arg(username, rol.value(QStringLiteral("nombre")).toString()));
    const QString m = QStringLiteral("Cuenta creada");
    // The reply rereads the account just inserted so it has the shape listar returns.
    return Respuesta::exito(m, {{QStringLiteral("id_usuario"), id}, {QStringLiteral("usuario"), *administracion::cuentaPorId(c.db, id)}}, 201);
}

Respuesta actualizar(Contexto &c)
{
    const QJsonObject cuenta = cuentaDeRuta(c);
    const qint64 id = cuenta.value(QStringLiteral("id_usuario")).toInteger();
    const qint64 n = cuenta.value(QStringLiteral("id_negocio")).toInteger();
    // The permission check on the target account runs before the body is read, so a forbidden
    // account is refused whatever the body holds.
    exigirPuedeTocar(c, cuenta);
    const QJsonObject b = c.req.cuerpo();
    const bool propia = esPropia(c, cuenta);

    QStringList sets;
    QStringList cambios;
    ParametrosLista p;
    // Only the fields present in the body are written; cambios collects a label for each one for
    // the audit text.
    if (b.contains(QStringLiteral("nombre_completo"))) {
        sets << QStringLiteral("nombre_completo = :nc");
        p.append({QStringLiteral(":nc"), campos::texto(b, QStringLiteral("nombre_completo"), QStringLiteral("nombre completo"), 150)});
        cambios << QStringLiteral("nombre");
    }
    bool quedaAdmin = esAdministrador(cuenta);
    if (const auto idRol = referencias::id(b, QStringLiteral("id_rol"), QStringLiteral("rol"))) {
        // Sending the current role is not a change. A different role is refused on one's own
        // account and must be assignable by the caller.
        if (*idRol != cuenta.value(QStringLiteral("id_rol")).toInteger()) {
            if (propia)
                err::noProcesable(QStringLiteral("No puedes cambiar el rol de tu propia cuenta"));
            const QJsonObject rol = rolAsignable(c, *idRol, n);
            quedaAdmin = rol.value(QStringLiteral("es_admin")).toBool();
            sets << QStringLiteral("id_rol = :r");
            p.append({QStringLiteral(":r"), *idRol});
            cambios << QStringLiteral("rol %1").arg(rol.value(QStringLiteral("nombre")).toString());
        }
    }
    bool quedaActiva = estaActiva(cuenta);
    if (const auto activo = campos::booleano(b, QStringLiteral("activo"), QStringLiteral("activo"))) {
        // Sending the current state is not a change either. Deactivating one's own account is
        // refused, but reactivating it is not.
        if (*activo != quedaActiva) {
            if (!*activo && propia)
                err::noProcesable(QStringLiteral("No puedes desactivar tu propia cuenta"));
            quedaActiva = *activo;
            sets << QStringLiteral("activo = :a");
            p.append({QStringLiteral(":a"), *activo ? 1 : 0});
            cambios << (*activo ? QStringLiteral("reactivada") : QStringLiteral("desactivada"));
        }
    }
    const QString password = leerPassword(b, false);
    if (!password.isEmpty()) {
        sets << QStringLiteral("password_hash = :h");
        p.append({QStringLiteral(":h"), seguridad::hashPassword(password)});
        cambios << QStringLiteral("contraseña");
    }
    // Checked on the resulting state and before any write: demoting or deactivating the business's
    // only active administrator is refused. For example, setting activo to false on that account
    // makes quedaActiva false, and esUltimoAdministrador is true.
    if ((!quedaAdmin || !quedaActiva) && esUltimoAdministrador(c.db, cuenta))
        err::noProcesable(kUltimoAdmin);
    // A body with no effective change writes nothing and logs no audit entry, but still answers
    // with the current account.
    if (!sets.isEmpty()) {
        p.append({QStringLiteral(":i"), id});
        c.db.ejecutar(QStringLiteral("UPDATE usuarios SET %1 WHERE id_usuario = :i").arg(sets.join(QStringLiteral(", "))), p);
        // A deactivated account, or one whose password someone else replaced, is signed out
        // everywhere; a new password of one's own ends one's other sessions.
        if (!quedaActiva || (!password.isEmpty() && !propia))
            cerrarSesiones(c.db, id, 0);
        else if (!password.isEmpty())
            cerrarSesiones(c.db, id, 0, c.yo().sesion);
        administracion::auditar(c, n, QStringLiteral("EDITAR"), kEntidad, id,
                                QStringLiteral("Cuenta @%1: %2").arg(cuenta.value(QStringLiteral("username")).toString(),
                                                                     cambios.join(QStringLiteral(", "))));
    }
    const QString m = QStringLiteral("Cuenta actualizada");
    return Respuesta::exito(m, {{QStringLiteral("usuario"), *administracion::cuentaPorId(c.db, id)}});
}

// Whether the account can go: deleted when it never acted (no entry of its own in the audit
// trail), deactivated otherwise; some accounts cannot be touched at all.
QJsonObject estadoEliminable(Contexto &c, const QJsonObject &cuenta)
{
    const qint64 id = cuenta.value(QStringLiteral("id_usuario")).toInteger();
    // Any audit entry made by this account counts as activity.
    const bool actividad = c.db.valor(QStringLiteral("SELECT 1 FROM auditoria WHERE id_usuario = :u LIMIT 1"), {{":u", id}}).isValid();
    QJsonValue motivo = QJsonValue::Null;
    bool bloqueado = true;
    // The first matching reason wins, and the account is blocked in every case but the last. An
    // active account with activity is not blocked, but puede_eliminar is false, so it can only be
    // deactivated. An inactive account without activity can still be deleted.
    if (esPropia(c, cuenta))
        motivo = QStringLiteral("Es tu propia cuenta: no puedes eliminarla ni desactivarla");
    else if (const auto m = motivoIntocable(c, cuenta))
        motivo = *m;
    else if (esUltimoAdministrador(c.db, cuenta))
        motivo = QStringLiteral("Es la única cuenta de administrador activa del negocio");
    else if (actividad && !estaActiva(cuenta))
        motivo = QStringLiteral("La cuenta ya está inactiva");
    else {
        bloqueado = false;
        if (actividad)
            motivo = QStringLiteral("Tiene actividad registrada");
    }
    QString nombre = cuenta.value(QStringLiteral("nombre_completo")).toString();
    // Accounts with a blank name are shown as @username.
    if (nombre.trimmed().isEmpty())
        nombre = QLatin1Char('@') + cuenta.value(QStringLiteral("username")).toString();
    return {{QStringLiteral("success"), true},
            {QStringLiteral("id_usuario"), id},
            {QStringLiteral("nombre"), nombre},
            {QStringLiteral("activo"), estaActiva(cuenta)},
            {QStringLiteral("tiene_actividad"), actividad},
            {QStringLiteral("bloqueado"), bloqueado},
            {QStringLiteral("puede_eliminar"), !bloqueado && !actividad},
            {QStringLiteral("motivo"), motivo}};
}

Respuesta eliminable(Contexto &c)
{
    const QJsonObject cuenta = cuentaDeRuta(c);
    return Respuesta::ok(estadoEliminable(c, cuenta));
}

Respuesta eliminar(Contexto &c)
{
    const QJsonObject cuenta = cuentaDeRuta(c);
    const qint64 id = cuenta.value(QStringLiteral("id_usuario")).toInteger();
    const qint64 n = cuenta.value(QStringLiteral("id_negocio")).toInteger();
    const QString username = cuenta.value(QStringLiteral("username")).toString();
    // The same conditions that estadoEliminable reports as information are enforced here as
    // errors, before the outcome is decided.
    if (esPropia(c, cuenta))
        err::noProcesable(QStringLiteral("No puedes eliminar ni desactivar tu propia cuenta"));
    exigirPuedeTocar(c, cuenta);
    if (esUltimoAdministrador(c.db, cuenta))
        err::noProcesable(kUltimoAdmin);
    const QJsonObject estado = estadoEliminable(c, cuenta);
    maestros::Retiro r;
    r.mensajes = {QStringLiteral("La cuenta ya estaba inactiva"), QStringLiteral("Cuenta desactivada"),
                  QStringLiteral("La cuenta tiene registros asociados: se desactivó"), QStringLiteral("Cuenta eliminada")};
    r.activo = estaActiva(cuenta);
    // Deletion is attempted only when estadoEliminable allows it; otherwise the account is kept
    // and deactivated.
    r.conservar = !estado.value(QStringLiteral("puede_eliminar")).toBool();
    // Records of other modules may still point at the account: then it is deactivated instead.
    r.puntoGuardado = QStringLiteral("borrar_usuario");
    // The lambdas capture locals by reference, so they are only valid while retirar runs inside
    // this function. The account's tokens and idempotency rows are deleted before the account row
    // itself.
    r.borrar = [&] {
        c.db.ejecutar(QStringLiteral("DELETE FROM tokens WHERE id_usuario = :u"), {{":u", id}});
        c.db.ejecutar(QStringLiteral("DELETE FROM idempotencia WHERE id_usuario = :u"), {{":u", id}});
        c.db.ejecutar(QStringLiteral("DELETE FROM usuarios WHERE id_usuario = :u"), {{":u", id}});
    };
    // Deactivation also ends every session of the account and logs its own audit entry; alBorrar
    // logs the entry for a real deletion.
    r.desactivar = [&] {
        c.db.ejecutar(QStringLiteral("UPDATE usuarios SET activo = 0 WHERE id_usuario = :u"), {{":u", id}});
        cerrarSesiones(c.db, id, 0);
        administracion::auditar(c, n, QStringLiteral("ELIMINAR"), kEntidad, id, QStringLiteral("Cuenta @%1 desactivada").arg(username));
    };
    r.alBorrar = [&] {
        administracion::auditar(c, n, QStringLiteral("ELIMINAR"), kEntidad, id, QStringLiteral("Cuenta @%1 eliminada").arg(username));
    };
    const maestros::Eliminacion hecho = maestros::retirar(c.db, r);
    return Respuesta::eliminacion(hecho.eliminado, hecho.mensaje);
}

Respuesta resetear(Contexto &c)
{
    const QJsonObject cuenta = cuentaDeRuta(c);
    const qint64 id = cuenta.value(QStringLiteral("id_usuario")).toInteger();
    // Refusals come before the reset: one's own account, an account out of the caller's reach, and
    // an inactive account.
    if (esPropia(c, cuenta))
        err::noProcesable(QStringLiteral("Usa \"Cambiar contraseña\" para cambiar tu propia contraseña"));
    exigirPuedeTocar(c, cuenta);
    if (!estaActiva(cuenta))
        err::noProcesable(QStringLiteral("La cuenta está desactivada: reactívala antes de restablecer su contraseña"));
    const QString temporal = administracion::resetearPassword(c.db, id);
    administracion::auditar(c, cuenta.value(QStringLiteral("id_negocio")).toInteger(), QStringLiteral("RESETEAR_PASSWORD"), kEntidad, id,
                            QStringLiteral("Contraseña temporal para @%1").arg(cuenta.value(QStringLiteral("username")).toString()));
    const QString m = QStringLiteral("Contraseña temporal generada");
    // The temporary password is handed back to the caller in this reply.
    return Respuesta::exito(m, {{QStringLiteral("password_temporal"), temporal}});
}
}

void registrarUsuarios(Enrutador &r)
{
    // Every route except the list requires the given action on the USUARIOS section.
    const auto permiso = [](const char *accion) { return Acceso::permiso(kSeccion, QString::fromLatin1(accion)); };
    r.propiedad(QStringLiteral("id_usuario"), QStringLiteral("usuarios"), QStringLiteral("Cuenta no encontrada"));
    // The employees screen reads the assignable roles and the reports offer a cashier filter.
    r.get(QStringLiteral("/api/usuarios/<id_negocio>"),
          Acceso::alguno({kSeccion, QStringLiteral("EMPLEADOS"), QStringLiteral("REPORTES")}, QStringLiteral("ver")), listar);
    r.post(QStringLiteral("/api/usuarios"), permiso("crear"), crear);
    r.put(QStringLiteral("/api/usuarios/<id_usuario>"), permiso("editar"), actualizar);
    r.del(QStringLiteral("/api/usuarios/<id_usuario>"), permiso("eliminar"), eliminar);
    // Reading whether an account can be removed needs only "ver", while resetting its password
    // needs "editar".
    r.get(QStringLiteral("/api/usuarios/<id_usuario>/eliminable"), permiso("ver"), eliminable);
    r.post(QStringLiteral("/api/usuarios/<id_usuario>/resetear-password"), permiso("editar"), resetear);
}
