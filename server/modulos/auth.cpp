// Sign-in, token refresh, verification, business sign-up, password change, and the
// super administrator's access keyword and sign-in.
#include "core/base_datos.h"
#include "core/claves.h"
#include "core/http.h"
#include "core/json_salida.h"
#include "core/modulos.h"
#include "common/secciones.h"
#include "core/seguridad.h"
#include "core/servicios.h"
#include "modulos/administracion.h"
#include "modulos/roles_sistema.h"
#include "modulos/sesion.h"

#include <QJsonArray>

namespace {
// Message of every 429 refusal that the sign-in limits and the password-change limit give.
const QString kIntentosLogin = QStringLiteral("Demasiados intentos fallidos. Espera unos minutos e inténtalo de nuevo");

// Reads a field only when it is a JSON string. A number, null, array or missing key comes back
// empty, so the callers' emptiness checks refuse those too.
QString textoPlano(const QJsonObject &o, const QString &clave)
{
    const QJsonValue v = o.value(clave);
    return v.isString() ? v.toString() : QString();
}

// Failed sign-ins are limited per user name and address, and per address across user names.
struct LimiteLogin {
    // Key of the per-name counter: the prefix, the user name lowercased and cut to 100 characters,
    // a '|', then the remote address.
    QString nombreYDireccion;
    // Key of the per-address counter: the prefix and the remote address alone, shared by every
    // user name tried from there.
    QString direccion;
};

// Builds both keys and refuses with 429 before any database lookup or hash check when either
// counter is blocked. For example, prefix "super|" and name "Ana" give the keys "super|ana|" plus
// the address, and "super|" plus the address.
LimiteLogin limiteLogin(Contexto &c, const QString &prefijo, const QString &username)
{
    // Lowercasing makes "Ana" and "ANA" share one counter. The 100-character cut keeps the key
    // short whatever length the name has.
    LimiteLogin l{prefijo + username.toLower().left(100) + QLatin1Char('|') + c.req.ipRemota, prefijo + c.req.ipRemota};
    if (c.srv.intentosLogin.bloqueado(l.nombreYDireccion) || c.srv.intentosLoginDireccion.bloqueado(l.direccion))
        throw ErrorApi(429, kIntentosLogin);
    return l;
}

// Called only when the password check fails, and it counts in both keys. Refusals for an inactive
// user or business come after a correct password and are not counted.
void anotarFallo(Contexto &c, const LimiteLogin &l)
{
    c.srv.intentosLogin.anotar(l.nombreYDireccion);
    c.srv.intentosLoginDireccion.anotar(l.direccion);
}

// The password against the account's hash; an unknown account is checked against a hash of the
// same cost, so that both refusals take the same time.
bool passwordValida(const std::optional<QJsonObject> &cuenta, const QString &password)
{
    // An unknown account and an account with an empty hash both leave `hash` empty.
    const QString hash = cuenta ? cuenta->value(QStringLiteral("password_hash")).toString() : QString();
    const bool valida = seguridad::verificarPassword(hash.isEmpty() ? seguridad::hashFicticio() : hash, password);
    // The verification result counts only when a real account with a real hash was checked.
    return cuenta && !hash.isEmpty() && valida;
}

// Sign-in order: inputs, limit check, lookup by exact user name, password, active flags, then
// tokens, audit and the session data.
Respuesta login(Contexto &c)
{
    const QJsonObject b = c.req.cuerpo();
    const QString username = textoPlano(b, QStringLiteral("username")).trimmed();
    const QString password = textoPlano(b, QStringLiteral("password"));
    // The user name is trimmed but the password is not, so spaces inside a password are kept.
    if (username.isEmpty() || password.isEmpty())
        err::solicitudInvalida(QStringLiteral("Usuario y contraseña son obligatorios"));
    const LimiteLogin limite = limiteLogin(c, QString(), username);
    // The join brings the business's active flag in the same row as the user's.
    const auto u = c.db.fila(QStringLiteral(
        "SELECT u.id_usuario, u.password_hash, u.activo, n.activo AS negocio_activo FROM usuarios u "
        "JOIN negocios n ON n.id_negocio = u.id_negocio WHERE u.username = :u"), {{":u", username}});
    // Unknown name and wrong password get the same message, so the answer does not tell which one
    // happened.
    if (!passwordValida(u, password)) {
        anotarFallo(c, limite);
        err::solicitudInvalida(QStringLiteral("Usuario o contraseña incorrectos"));
    }
    // The inactive checks come after the password, so only someone who knows it learns that the
    // account or business is inactive.
    if (u->value(QStringLiteral("activo")).toInteger() == 0)
        err::prohibido(QStringLiteral("Tu usuario está inactivo. Habla con el administrador del negocio"));
    if (u->value(QStringLiteral("negocio_activo")).toInteger() == 0)
        err::prohibido(QStringLiteral("El negocio está inactivo"));
    // Only the name-and-address counter is cleared. The address counter keeps its failures, so
    // guesses spread over many names from one address still add up.
    c.srv.intentosLogin.limpiar(limite.nombreYDireccion);
    const qint64 id = u->value(QStringLiteral("id_usuario")).toInteger();
    // A user session carries the user id and 0 as the super id; superLogin does the reverse.
    QJsonObject r = emitirTokens(c.db, c.srv, nuevaSesion(id, 0));
    const QJsonObject sesion = sesionDeUsuario(c.db, id);
    // The audit time is taken in the business's own configured time zone, read from its settings.
    registrarAuditoria(c.db, sesion.value(QStringLiteral("id_negocio")).toInteger(), id, username,
                       QStringLiteral("INICIAR_SESION"), QStringLiteral("USUARIO"), id,
                       zona::ahoraIso(c.srv.reloj, configNegocio(c.db, sesion.value(QStringLiteral("id_negocio")).toInteger())
                                                       .value(QStringLiteral("zona_horaria")).toString()));
    r.insert(QStringLiteral("usuario"), sesion);
    r.insert(QStringLiteral("success"), true);
    return Respuesta::ok(r);
}

// Renewal: a Bearer refresh token is looked up by hash, checked for revocation, expiry and reuse,
// its account is checked as still active, and a new pair is issued.
Respuesta refresh(Contexto &c)
{
    const QByteArray auth = c.req.cabecera("authorization");
    // "Bearer " is seven characters, so mid(7) keeps just the token. Any other scheme leaves it
    // empty.
    const QString token = auth.startsWith("Bearer ") ? QString::fromLatin1(auth.mid(7).trimmed()) : QString();
    // Over-long values are refused before they are hashed or looked up.
    if (token.isEmpty() || token.size() > 200)
        err::noAutenticado(QStringLiteral("Falta el token de renovación"));
    const QString vencida = QStringLiteral("La sesión venció. Vuelve a iniciar sesión");
    // Tokens are stored only as hashes, and only rows of type 'refresco' can match here.
    const auto t = c.db.fila(QStringLiteral("SELECT id_token, id_usuario, id_super, sesion, expira_en, reemplazado_en, revocado "
                                            "FROM tokens WHERE hash_token = :h AND tipo = 'refresco'"),
                             {{":h", seguridad::hashToken(token)}});
    const qint64 ahora = c.srv.reloj.segundos();
    // Unknown, revoked and expired tokens all get the same "session expired" answer.
    if (!t || t->value(QStringLiteral("revocado")).toInteger() != 0
        || t->value(QStringLiteral("expira_en")).toInteger() < ahora)
        err::noAutenticado(vencida);
    // Rotation: each refresh token is good once; a short grace covers an answer lost on the way.
    const QJsonValue reemplazado = t->value(QStringLiteral("reemplazado_en"));
    // Reuse is allowed only within the grace. With a grace of 30 s and a token replaced at second
    // 1000, a reuse at 1020 passes (20 < 30) and one at 1030 is refused.
    if (!reemplazado.isNull() && ahora - reemplazado.toInteger() >= c.srv.config.graciaRefrescoSeg)
        err::noAutenticado(vencida);
    // A token belongs either to a user (idUsuario > 0) or to a super administrator. The branch
    // below checks whichever one it is.
    const qint64 idUsuario = t->value(QStringLiteral("id_usuario")).toInteger();
    const qint64 idSuper = t->value(QStringLiteral("id_super")).toInteger();
    // Deactivating a user or a business ends its sessions at their next refresh, because both
    // flags are read again here.
    if (idUsuario > 0) {
        const auto u = c.db.fila(QStringLiteral("SELECT u.activo, n.activo AS na FROM usuarios u JOIN negocios n "
                                                "ON n.id_negocio = u.id_negocio WHERE u.id_usuario = :u"), {{":u", idUsuario}});
        if (!u || u->value(QStringLiteral("activo")).toInteger() == 0 || u->value(QStringLiteral("na")).toInteger() == 0)
            err::noAutenticado(QStringLiteral("La cuenta ya no está activa"));
    } else if (!c.db.valor(QStringLiteral("SELECT 1 FROM superusuarios WHERE id_super = :s AND activo = 1"),
                           {{":s", idSuper}}).isValid()) {
        // An inactive or deleted super administrator gets the same refusal as an inactive user.
        err::noAutenticado(QStringLiteral("La cuenta ya no está activa"));
    }
    // Tokens issued before sessions were recorded start one here.
    QString sesion = t->value(QStringLiteral("sesion")).toString();
    // The session id is derived from the token with the server key, so renewing the same old token
    // twice yields the same session.
    if (sesion.isEmpty())
        sesion = seguridad::tokenDerivado(c.srv.claveTokens, "sesion|" + token.toUtf8());
    // Starts from a fresh random refresh token and an empty access token. The user path below
    // overwrites both with derived values.
    TokensSesion nuevos{idUsuario, idSuper, sesion, seguridad::nuevoToken(), QString()};
    // The super path returns before the rotation UPDATE, so `reemplazado_en` is never set on a
    // super administrator's refresh token and the grace check never refuses it.
    if (idSuper > 0) {
        // A super administrator's client keeps its first refresh token for the whole (memory-only)
        // session, so that token is not rotated: only a new access token is issued.
        QJsonObject r = emitirTokens(c.db, c.srv, nuevos);
        r.insert(QStringLiteral("success"), true);
        return Respuesta::ok(r);
    }
    // The pair that replaces a refresh token is derived from it: the same token used again within
    // its grace gets the same pair back, so a lost answer never splits the session in two chains.
    const QByteArray base = token.toUtf8();
    // The distinct prefixes "acceso|" and "refresco|" make the two derived tokens differ from each
    // other while staying the same for a repeated request.
    nuevos.acceso = seguridad::tokenDerivado(c.srv.claveTokens, "acceso|" + base);
    nuevos.refresco = seguridad::tokenDerivado(c.srv.claveTokens, "refresco|" + base);
    // Only one request turns the token over (the row lock makes a concurrent one wait and then
    // find it turned over); any other gets the pair already stored.
    const bool primero = reemplazado.isNull()
                         && c.db.ejecutar(QStringLiteral("UPDATE tokens SET reemplazado_en = :a WHERE id_token = :i AND reemplazado_en IS NULL"),
                                          {{":a", ahora}, {":i", t->value(QStringLiteral("id_token")).toInteger()}})
                                    .numRowsAffected() == 1;
    // The answer is built one of two ways: new tokens stored by the request that won the UPDATE,
    // or the already stored pair rebuilt from its derivation.
    QJsonObject r;
    // The winning request stores and returns the derived pair through emitirTokens.
    if (primero) {
        r = emitirTokens(c.db, c.srv, nuevos);
    } else {
        // A losing request finds the winner's access token by the hash of the same derived value.
        const auto acceso = c.db.fila(QStringLiteral("SELECT expira_en, revocado FROM tokens WHERE hash_token = :h AND tipo = 'acceso'"),
                                      {{":h", seguridad::hashToken(nuevos.acceso)}});
        // Refused when that access token is not there (not yet stored, or gone) or was revoked.
        if (!acceso || acceso->value(QStringLiteral("revocado")).toInteger() != 0)
            err::noAutenticado(vencida);
        // Rebuilt from the derived values, with the remaining lifetime clamped at zero. For
        // example, expira_en 2000 and ahora 1900 give expires_in 100.
        r = {{QStringLiteral("access_token"), nuevos.acceso},
             {QStringLiteral("refresh_token"), nuevos.refresco},
             {QStringLiteral("token_type"), QStringLiteral("Bearer")},
             {QStringLiteral("expires_in"), std::max<qint64>(0, acceso->value(QStringLiteral("expira_en")).toInteger() - ahora)}};
    }
    r.insert(QStringLiteral("success"), true);
    return Respuesta::ok(r);
}

// Confirms the session and returns the user's session data. A super administrator gets only the
// flag.
Respuesta verify(Contexto &c)
{
    const Llamante &yo = c.yo();
    if (yo.esSuper) {
        // A super administrator visiting a business keeps the session it built itself.
        return Respuesta::ok({{QStringLiteral("success"), true}, {QStringLiteral("es_superusuario"), true}});
    }
    // Kept with the caller, as text, while nothing that shapes it changes (core/llamantes.h).
    const QByteArray sesion = c.srv.llamantes.sesion(yo, [&] { return json_salida::compacto(sesionDeUsuario(c.db, yo.idUsuario)); });
    Respuesta r;
    // The cached text is already compact JSON, so it is spliced in as the value of "usuario"
    // without being parsed again.
    r.json = "{\"success\":true,\"usuario\":" + sesion + '}';
    return r;
}

// Password change for whoever is signed in, a business user or a super administrator. The current
// password must be right before the new one is checked or stored.
Respuesta cambiarPassword(Contexto &c)
{
    const Llamante &yo = c.yo();
    const QJsonObject b = c.req.cuerpo();
    const QString actual = textoPlano(b, QStringLiteral("password_actual"));
    const QString nueva = textoPlano(b, QStringLiteral("password_nueva"));
    if (actual.isEmpty() || nueva.isEmpty())
        err::solicitudInvalida(QStringLiteral("La contraseña actual y la nueva son obligatorias"));
    // Table and column are chosen only between fixed literals, which is why they can go into the
    // SQL text by arg(). The id is bound.
    const QString tabla = yo.esSuper ? QStringLiteral("superusuarios") : QStringLiteral("usuarios");
    const QString idCol = yo.esSuper ? QStringLiteral("id_super") : QStringLiteral("id_usuario");
    const qint64 id = yo.esSuper ? yo.idSuper : yo.idUsuario;
    // Wrong current passwords are limited per account: a stolen session cannot guess it freely.
    const QString limite = idCol + QLatin1Char('|') + QString::number(id);
    // The block is checked before any hash is computed, so a blocked account costs no
    // verification.
    if (c.srv.intentosCambioPassword.bloqueado(limite))
        throw ErrorApi(429, kIntentosLogin);
    const QString hash = c.db.valor(QStringLiteral("SELECT password_hash FROM %1 WHERE %2 = :i").arg(tabla, idCol), {{":i", id}}).toString();
    if (!seguridad::verificarPassword(hash, actual)) {
        // Each wrong current password counts against this account's key.
        c.srv.intentosCambioPassword.anotar(limite);
        err::solicitudInvalida(QStringLiteral("La contraseña actual no es correcta"));
    }
    // The counter is cleared only after the current password matched.
    c.srv.intentosCambioPassword.limpiar(limite);
    // The new password is validated only after the current one is proven. Identical passwords are
    // then refused separately.
    validarPasswordNueva(nueva);
    if (nueva == actual)
        err::solicitudInvalida(QStringLiteral("La nueva contraseña debe ser distinta de la actual"));
    // Business users also get debe_cambiar_password reset to 0. The superusuarios update touches
    // only the hash.
    if (yo.esSuper)
        c.db.ejecutar(QStringLiteral("UPDATE superusuarios SET password_hash = :h WHERE id_super = :i"),
                      {{":h", seguridad::hashPassword(nueva)}, {":i", id}});
    else
        c.db.ejecutar(QStringLiteral("UPDATE usuarios SET password_hash = :h, debe_cambiar_password = 0 WHERE id_usuario = :i"),
                      {{":h", seguridad::hashPassword(nueva)}, {":i", id}});
    // Whoever held the old password is signed out everywhere else.
    cerrarSesiones(c.db, yo.idUsuario, yo.idSuper, yo.sesion);
    // Audited under the entity USUARIO with the caller's id, whichever table was updated.
    c.auditar(QStringLiteral("CAMBIAR_PASSWORD"), QStringLiteral("USUARIO"), id);
    return Respuesta::exito(QStringLiteral("Contraseña actualizada"));
}

// Compares the submitted access keyword and answers only with whether it matched.
Respuesta claveAccesoSuper(Contexto &c)
{
    // The keyword is only compared here, never logged. Every comparison counts in the
    // per-address limit, ordinary sign-ins (which ask with their user name first) included: an
    // existing user name is a guess like any other, since anyone can create one.
    const QJsonObject b = c.req.cuerpo();
    // The keyword is trimmed, and a non-string value counts as empty.
    const QString clave = textoPlano(b, QStringLiteral("clave")).trimmed();
    // The answer object {"acceso": false} is passed along with the keyword.
    const bool acceso = coincideConClaveAcceso(c, clave, {{QStringLiteral("acceso"), false}});
    // Only a match clears this address's keyword counter.
    if (acceso)
        c.srv.intentosClave.limpiar(c.req.ipRemota);
    return Respuesta::ok({{QStringLiteral("acceso"), acceso}});
}

// Same sequence as login, over the superusuarios table with its own limit keys.
Respuesta superLogin(Contexto &c)
{
    const QJsonObject b = c.req.cuerpo();
    const QString username = textoPlano(b, QStringLiteral("username")).trimmed();
    const QString password = textoPlano(b, QStringLiteral("password"));
    if (username.isEmpty() || password.isEmpty())
        err::solicitudInvalida(QStringLiteral("Usuario y contraseña son obligatorios"));
    // The "super|" prefix gives this route its own name-and-address key and its own address key,
    // separate from the ordinary sign-in counters.
    const LimiteLogin limite = limiteLogin(c, QStringLiteral("super|"), username);
    // Inactive super administrators are filtered in the query, so they are refused exactly like
    // unknown names.
    const auto s = c.db.fila(QStringLiteral("SELECT id_super, username, nombre_completo, password_hash FROM superusuarios "
                                            "WHERE username = :u AND activo = 1"), {{":u", username}});
    if (!passwordValida(s, password)) {
        anotarFallo(c, limite);
        err::solicitudInvalida(QStringLiteral("Credenciales inválidas"));
    }
    // As in login, only the name-and-address counter is cleared.
    c.srv.intentosLogin.limpiar(limite.nombreYDireccion);
    const qint64 id = s->value(QStringLiteral("id_super")).toInteger();
    QJsonObject r = emitirTokens(c.db, c.srv, nuevaSesion(0, id));
    r.insert(QStringLiteral("success"), true);
    // The super id is returned under id_usuario, marked with es_superusuario.
    r.insert(QStringLiteral("usuario"), QJsonObject{{QStringLiteral("id_usuario"), id},
                                                    {QStringLiteral("username"), s->value(QStringLiteral("username"))},
                                                    {QStringLiteral("nombre_completo"), s->value(QStringLiteral("nombre_completo"))},
                                                    {QStringLiteral("es_superusuario"), true}});
    return Respuesta::ok(r);
}

// Optional date: empty gives a null QVariant, so the column is stored as NULL. Otherwise the first
// ten characters must be an ISO date, so text after the date is ignored, and the date is then
// checked for range.
QVariant fechaOpcional(const QJsonObject &b, const QString &clave, const QString &etiqueta)
{
    const QString t = campos::textoOpcional(b, clave, etiqueta, 40);
    if (t.isEmpty())
        return {};
    const QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid())
        err::solicitudInvalida(QStringLiteral("La fecha de %1 no es válida").arg(etiqueta));
    // Returned as ISO text, which drops anything after the date part.
    return campos::fechaEnRango(d, QStringLiteral("fecha de ") + etiqueta).toString(Qt::ISODate);
}

// Required text of at most 40 characters that must equal one of `validas` exactly, case included.
QString opcion(const QJsonObject &b, const QString &clave, const QString &etiqueta, const QStringList &validas)
{
    const QString v = campos::texto(b, clave, etiqueta, 40);
    if (!validas.contains(v))
        err::solicitudInvalida(QStringLiteral("El valor de %1 no es válido").arg(etiqueta));
    return v;
}

// Business sign-up: checks every field, then creates the business, its branches, the administrator
// role, the seeded roles, an employee and a user, audits the creation and counts the address.
Respuesta registrar(Contexto &c)
{
    // Sign-ups are limited per address (each one costs a password hash and a business).
    const QString origen = c.req.ipRemota;
    // The address limit is checked before anything is read or hashed.
    if (c.srv.registros.bloqueado(origen))
        throw ErrorApi(429, QStringLiteral("Se registraron demasiados negocios desde esta dirección. Inténtalo más tarde"));
    const QJsonObject b = c.req.cuerpo();
    using namespace campos;
    const QString tipoPersona = opcion(b, QStringLiteral("tipo_persona"), QStringLiteral("tipo de persona"),
                                       {QStringLiteral("juridica"), QStringLiteral("natural")});
    const QString nombreNegocio = texto(b, QStringLiteral("nombre_negocio"), QStringLiteral("nombre del negocio"));
    const QString nit = texto(b, QStringLiteral("nit"), QStringLiteral("NIT"), 20);
    const QString emailNegocio = texto(b, QStringLiteral("email_negocio"), QStringLiteral("correo de facturación"), 120);
    const QString telNegocio = textoOpcional(b, QStringLiteral("telefono_negocio"), QStringLiteral("teléfono"), 40);
    const QString direccion = texto(b, QStringLiteral("direccion"), QStringLiteral("dirección"));
    const QString ciudad = texto(b, QStringLiteral("ciudad"), QStringLiteral("municipio"), 120);
    const QString departamento = texto(b, QStringLiteral("departamento"), QStringLiteral("departamento"), 120);
    const QString modo = texto(b, QStringLiteral("negocio_modo"), QStringLiteral("tipo de negocio"), 40);
    if (!secciones::modoValido(modo))
        err::solicitudInvalida(QStringLiteral("El tipo de negocio no es válido"));
    // An empty sector is stored as the business mode in the insert below.
    const QString sector = textoOpcional(b, QStringLiteral("sector"), QStringLiteral("sector"), 60);
    // num_sedes defaults to 1 when absent and must lie between 1 and 10.
    const qint64 numSedes = enteroOpcional(b, QStringLiteral("num_sedes"), QStringLiteral("número de sedes")).value_or(1);
    if (numSedes < 1 || numSedes > 10)
        err::solicitudInvalida(QStringLiteral("El número de sedes debe estar entre 1 y 10"));
    const QString nombres = texto(b, QStringLiteral("nombres"), QStringLiteral("nombres"), 100);
    const QString apellidos = texto(b, QStringLiteral("apellidos"), QStringLiteral("apellidos"), 100);
    const QString tipoDoc = opcion(b, QStringLiteral("tipo_documento"), QStringLiteral("tipo de documento"),
                                   {QStringLiteral("CC"), QStringLiteral("CE"), QStringLiteral("TI"), QStringLiteral("PEP"), QStringLiteral("PA")});
    const QString numDoc = texto(b, QStringLiteral("numero_documento"), QStringLiteral("número de documento"), 30);
    const QString genero = opcion(b, QStringLiteral("genero"), QStringLiteral("género"),
                                  {QStringLiteral("femenino"), QStringLiteral("masculino"), QStringLiteral("otro")});
    const QString email = texto(b, QStringLiteral("email"), QStringLiteral("correo personal"), 120);
    const QString celular = texto(b, QStringLiteral("celular"), QStringLiteral("celular"), 40);
    // The password is read directly and never trimmed. A non-string or empty value is refused.
    const QJsonValue pv = b.value(QStringLiteral("password"));
    if (!pv.isString() || pv.toString().isEmpty())
        err::solicitudInvalida(QStringLiteral("La contraseña es obligatoria"));
    const QString password = pv.toString();
    validarPasswordNueva(password);
    // Only a JSON true passes: the string "true" or the number 1 are refused.
    if (b.value(QStringLiteral("acepta_legal")) != QJsonValue(true))
        err::solicitudInvalida(QStringLiteral("Debes aceptar los Términos, la Política de Privacidad y el Acuerdo de Tratamiento de Datos"));
    // An absent salary is Dinero(), and a negative one is refused. It is stored as cents.
    const Dinero salario = dineroOpcional(b, QStringLiteral("salario_base"), QStringLiteral("salario base")).value_or(Dinero());
    if (salario.esNegativo())
        err::solicitudInvalida(QStringLiteral("El salario base no puede ser negativo"));
    const QVariant fechaNac = fechaOpcional(b, QStringLiteral("fecha_nacimiento"), QStringLiteral("nacimiento"));
    const QVariant fechaIng = fechaOpcional(b, QStringLiteral("fecha_ingreso"), QStringLiteral("ingreso"));
    QString cargo = textoOpcional(b, QStringLiteral("cargo"), QStringLiteral("cargo"), 80);
    // An empty cargo becomes "Administrador".
    if (cargo.isEmpty())
        cargo = QStringLiteral("Administrador");

    // The same checks as an account created inside a business.
    const QString username = administracion::leerUsernameNuevo(c, b);
    // A NIT already registered is refused before any insert. The insert is still wrapped in
    // siDuplicado with the same message.
    if (c.db.valor(QStringLiteral("SELECT 1 FROM negocios WHERE nit = :n"), {{":n", nit}}).isValid())
        err::conflicto(QStringLiteral("Ya existe un negocio registrado con ese NIT"));

    // The creation time is taken without a business time zone, since the business does not exist
    // yet.
    const QString ahora = zona::ahoraIso(c.srv.reloj);
    const qint64 idNegocio = siDuplicado(QStringLiteral("Ya existe un negocio registrado con ese NIT"), [&] {
        return c.db.insertar(QStringLiteral(
            "INSERT INTO negocios (nombre_negocio, nit, tipo_persona, email_negocio, telefono_negocio, direccion, ciudad, "
            "departamento, sector, negocio_modo, num_sedes, creado_en) VALUES (:nn, :nit, :tp, :em, :tel, :dir, :ciu, :dep, "
            ":sec, :modo, :ns, :c) RETURNING id_negocio"),
            {{":nn", nombreNegocio}, {":nit", nit}, {":tp", tipoPersona}, {":em", emailNegocio}, {":tel", telNegocio},
             {":dir", direccion}, {":ciu", ciudad}, {":dep", departamento}, {":sec", sector.isEmpty() ? modo : sector},
             {":modo", modo}, {":ns", numSedes}, {":c", ahora}});
    });
    qint64 idSedePrincipal = 0;
    // With numSedes = 3 this creates "Sede Principal" (principal, with the business address and
    // phone), then "Sede 2" and "Sede 3", both with empty address and phone.
    for (qint64 i = 1; i <= numSedes; ++i) {
        const QString nombreSede = i == 1 ? QStringLiteral("Sede Principal") : QStringLiteral("Sede %1").arg(i);
        const qint64 id = c.db.insertar(QStringLiteral(
            "INSERT INTO sedes (id_negocio, nombre, nombre_clave, direccion, telefono, es_principal, creado_en) "
            "VALUES (:n, :nom, :k, :dir, :tel, :p, :c) RETURNING id_sede"),
            {{":n", idNegocio}, {":nom", nombreSede}, {":k", claves::deTexto(nombreSede)},
             {":dir", i == 1 ? direccion : QString()}, {":tel", i == 1 ? telNegocio : QString()}, {":p", i == 1 ? 1 : 0},
             {":c", ahora}});
        // The first branch's id is kept for the employee and the user below.
        if (i == 1)
            idSedePrincipal = id;
    }
    // The creator's role is marked admin and system, with an empty permissions object.
    const qint64 idRol = c.db.insertar(QStringLiteral(
        "INSERT INTO roles (id_negocio, nombre, nombre_clave, descripcion, es_admin, es_sistema, permisos, creado_en) "
        "VALUES (:n, 'Administrador', :k, 'Acceso total al negocio', 1, 1, '{}', :c) RETURNING id_rol"),
        {{":n", idNegocio}, {":k", claves::deTexto(QStringLiteral("Administrador"))}, {":c", ahora}});
    // The remaining system roles depend on the business mode.
    roles_sistema::sembrar(c.db, idNegocio, modo, ahora);
    // The employee record of the person signing up is placed in the main branch. Optional fields
    // left empty are stored as empty text.
    const qint64 idEmpleado = c.db.insertar(QStringLiteral(
        "INSERT INTO empleados (id_negocio, id_sede, nombres, apellidos, tipo_documento, numero_documento, genero, "
        "fecha_nacimiento, email, celular, direccion, ciudad, departamento, cargo, tipo_contrato, salario_base, fecha_ingreso, "
        "eps, afp_pension, arl, caja_compensacion, banco, tipo_cuenta, numero_cuenta, creado_en) VALUES (:n, :s, :nom, :ape, "
        ":td, :nd, :g, :fn, :em, :cel, :dir, :ciu, :dep, :car, :tc, :sal, :fi, :eps, :afp, :arl, :caja, :banco, :tcu, :ncu, :c) "
        "RETURNING id_empleado"),
        ParametrosLista{{QStringLiteral(":n"), idNegocio}, {QStringLiteral(":s"), idSedePrincipal},
                        {QStringLiteral(":nom"), nombres}, {QStringLiteral(":ape"), apellidos},
                        {QStringLiteral(":td"), tipoDoc}, {QStringLiteral(":nd"), numDoc}, {QStringLiteral(":g"), genero},
                        {QStringLiteral(":fn"), fechaNac}, {QStringLiteral(":em"), email}, {QStringLiteral(":cel"), celular},
                        {QStringLiteral(":dir"), textoOpcional(b, QStringLiteral("direccion_empleado"), QStringLiteral("dirección"))},
                        {QStringLiteral(":ciu"), textoOpcional(b, QStringLiteral("ciudad_empleado"), QStringLiteral("municipio"), 120)},
                        {QStringLiteral(":dep"), textoOpcional(b, QStringLiteral("departamento_empleado"), QStringLiteral("departamento"), 120)},
                        {QStringLiteral(":car"), cargo},
                        {QStringLiteral(":tc"), textoOpcional(b, QStringLiteral("tipo_contrato"), QStringLiteral("tipo de contrato"), 40)},
                        {QStringLiteral(":sal"), salario.centavos()}, {QStringLiteral(":fi"), fechaIng},
                        {QStringLiteral(":eps"), textoOpcional(b, QStringLiteral("eps"), QStringLiteral("EPS"), 120)},
                        {QStringLiteral(":afp"), textoOpcional(b, QStringLiteral("afp_pension"), QStringLiteral("fondo de pensión"), 120)},
                        {QStringLiteral(":arl"), textoOpcional(b, QStringLiteral("arl"), QStringLiteral("ARL"), 120)},
                        {QStringLiteral(":caja"), textoOpcional(b, QStringLiteral("caja_compensacion"), QStringLiteral("caja de compensación"), 120)},
                        {QStringLiteral(":banco"), textoOpcional(b, QStringLiteral("banco"), QStringLiteral("banco"), 120)},
                        {QStringLiteral(":tcu"), textoOpcional(b, QStringLiteral("tipo_cuenta"), QStringLiteral("tipo de cuenta"), 40)},
                        {QStringLiteral(":ncu"), textoOpcional(b, QStringLiteral("numero_cuenta"), QStringLiteral("número de cuenta"), 40)},
                        {QStringLiteral(":c"), ahora}});
    // The user is linked to that employee, the administrator role and the main branch, with its
    // username key derived from the name.
    const qint64 idUsuario = siDuplicado(QStringLiteral("El nombre de usuario ya está en uso"), [&] {
        return c.db.insertar(QStringLiteral(
            "INSERT INTO usuarios (id_negocio, id_empleado, id_rol, id_sede, username, username_clave, password_hash, nombre_completo, "
            "genero, creado_en) VALUES (:n, :e, :r, :s, :u, :uc, :h, :nc, :g, :c) RETURNING id_usuario"),
            {{":n", idNegocio}, {":e", idEmpleado}, {":r", idRol}, {":s", idSedePrincipal}, {":u", username},
             {":uc", claves::deTexto(username)}, {":h", seguridad::hashPassword(password)},
             {":nc", nombres + QLatin1Char(' ') + apellidos}, {":g", genero}, {":c", ahora}});
    });
    // The creation is audited as done by the new user.
    registrarAuditoria(c.db, idNegocio, idUsuario, username, QStringLiteral("CREAR"), QStringLiteral("NEGOCIO"), idNegocio, ahora);
    // The address is counted only after a successful sign-up, so a refused one does not use up the
    // limit.
    c.srv.registros.anotar(origen);
    return Respuesta::exito(QStringLiteral("Negocio registrado. Ya puedes iniciar sesión"), {{QStringLiteral("id_negocio"), idNegocio},
                                                                                             {QStringLiteral("id_usuario"), idUsuario}}, 201);
}
}

// Mounts the routes. Every route here except refresh and verify is marked with conCalculoDeClave.
void registrarAuth(Enrutador &r)
{
    r.post(QStringLiteral("/auth/login"), Acceso::publico(), login).conCalculoDeClave();
    r.post(QStringLiteral("/auth/refresh"), Acceso::publico(), refresh);
    r.get(QStringLiteral("/auth/verify"), Acceso::sesion(), verify);
    r.post(QStringLiteral("/auth/register"), Acceso::publico(), registrar).conCalculoDeClave();
    r.post(QStringLiteral("/auth/cambiar-password"), Acceso::sesion(), cambiarPassword).conCalculoDeClave();
    r.post(QStringLiteral("/auth/clave-acceso-super"), Acceso::publico(), claveAccesoSuper).conCalculoDeClave();
    r.post(QStringLiteral("/auth/superlogin"), Acceso::publico(), superLogin).conCalculoDeClave();
}
