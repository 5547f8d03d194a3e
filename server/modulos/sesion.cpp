/*
 * Builds what a signed-in business account sees and manages its tokens. configNegocio lays a
 * business's stored settings over fixed defaults. sesionDeUsuario joins the user, business and
 * role rows and turns the role's action matrix into the sections and actions allowed in the
 * business's mode. nuevaSesion draws random tokens, emitirTokens stores their hashes with expiry
 * times and answers the plain tokens, and cerrarSesiones revokes them by account. The access
 * keyword checks compare typed text against a stored hash, one of them under a per-address attempt
 * limit, and validarPasswordNueva holds the password rules.
 */
#include "modulos/sesion.h"
#include "core/base_datos.h"
#include "core/errores.h"
#include "core/http.h"
#include "common/secciones.h"
#include "core/seguridad.h"
#include "core/reloj.h"
#include "core/servicios.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
QJsonObject defaultsConfig()
{
    return {{QStringLiteral("caja_base_sugerida"), 0},
            {QStringLiteral("inventario_permitir_negativo"), false},
            {QStringLiteral("doc_formato_default"), QStringLiteral("a4")},
            {QStringLiteral("doc_pie_legal"), QString()},
            {QStringLiteral("doc_usar_datos_negocio"), false},
            {QStringLiteral("reteiva_tarifa"), QStringLiteral("15")},
            {QStringLiteral("reteica_actividad_defecto"), QString()},
            {QStringLiteral("reteica_transmitir_dian"), QStringLiteral("0")},
            {QStringLiteral("venta_iva_rate_default"), 0.19},
            {QStringLiteral("venta_metodo_pago_default"), QStringLiteral("Efectivo")},
            {QStringLiteral("venta_dias_credito_default"), 30},
            {QStringLiteral("venta_es_declarante"), false},
            {QStringLiteral("restaurante_id_servicio_domicilio"), QJsonValue::Null},
            {QStringLiteral("cotizacion_validez_dias"), 15},
            {QStringLiteral("cotizacion_notas_default"), QString()},
            // The business clock (core/reloj.h): days, months and record times follow this zone.
            {QStringLiteral("zona_horaria"), zona::kPorDefecto}};
}
}

// Reads the business's mode and saved config text, and raises not-found for a missing business.
// Stored keys overwrite the defaults one by one, so keys not listed in the defaults pass through
// as well.
QJsonObject configNegocio(BaseDatos &db, qint64 idNegocio)
{
    const auto n = db.fila(QStringLiteral("SELECT negocio_modo, config FROM negocios WHERE id_negocio = :n"), {{":n", idNegocio}});
    if (!n)
        err::noEncontrado(QStringLiteral("Negocio no encontrado"));
    QJsonObject c = defaultsConfig();
    // Text that is not a JSON object parses to an empty object here, which leaves the defaults
    // untouched instead of failing.
    const QJsonObject guardada = QJsonDocument::fromJson(n->value(QStringLiteral("config")).toString().toUtf8()).object();
    // A stored null is skipped, so that key falls back to its default. The delivery service id is
    // the exception: its null is a real choice that clears it.
    for (auto it = guardada.begin(); it != guardada.end(); ++it)
        if (!it.value().isNull() || it.key() == QStringLiteral("restaurante_id_servicio_domicilio"))
            c.insert(it.key(), it.value());
    c.insert(QStringLiteral("negocio_modo"), n->value(QStringLiteral("negocio_modo")).toString());
    return c;
}

QJsonObject sesionDeUsuario(BaseDatos &db, qint64 idUsuario)
{
    // The role is a LEFT JOIN, so a user without a role still gets a session, with null rol,
    // es_admin and permisos.
    const auto u = db.fila(QStringLiteral(
        "SELECT u.id_usuario, u.id_negocio, u.id_sede, u.username, u.nombre_completo, u.genero, u.es_supernumerario, "
        "u.debe_cambiar_password, r.nombre AS rol, r.es_admin, r.permisos, n.nombre_negocio, n.nit, n.tipo_persona, "
        "n.direccion AS direccion_negocio, n.telefono_negocio, n.ciudad AS ciudad_negocio, n.negocio_modo "
        "FROM usuarios u JOIN negocios n ON n.id_negocio = u.id_negocio LEFT JOIN roles r ON r.id_rol = u.id_rol "
        "WHERE u.id_usuario = :i"),
        {{":i", idUsuario}}, {{QStringLiteral("es_supernumerario"), QStringLiteral("debe_cambiar_password"), QStringLiteral("es_admin")}, {QStringLiteral("permisos")}});
    if (!u)
        err::noEncontrado(QStringLiteral("Usuario no encontrado"));
    QJsonObject s = *u;
    // These three are taken out of the top level and come back nested under permisos and
    // ajustes_operativos. A missing role makes es_admin false and the matrix empty.
    const bool esAdmin = s.take(QStringLiteral("es_admin")).toBool();
    const QJsonObject matriz = s.take(QStringLiteral("permisos")).toObject();
    const QString modo = s.take(QStringLiteral("negocio_modo")).toString();
    const QStringList delModo = secciones::delModo(modo);

    QJsonArray secc;
    QJsonObject permisos;
    // An admin gets every section of the business's mode with every action. Others get only the
    // mode's sections whose action list in the role's matrix is non-empty, so matrix entries for
    // sections outside the mode never reach the client.
    if (esAdmin) {
        for (const QString &c : delModo) {
            secc.append(c);
            permisos.insert(c, QJsonArray::fromStringList(secciones::acciones()));
        }
    } else {
        for (const QString &c : delModo) {
            const QJsonArray acciones = matriz.value(c).toArray();
            if (acciones.isEmpty())
                continue;
            secc.append(c);
            permisos.insert(c, acciones);
        }
    }
    // Only four config values reach the session. The zone falls back to the default when the
    // stored value is not a string.
    const QJsonObject config = configNegocio(db, s.value(QStringLiteral("id_negocio")).toInteger());
    s.insert(QStringLiteral("es_impersonado"), false);
    s.insert(QStringLiteral("ajustes_operativos"),
             QJsonObject{{QStringLiteral("negocio_modo"), modo},
                         {QStringLiteral("inventario_permitir_negativo"), config.value(QStringLiteral("inventario_permitir_negativo")).toBool()},
                         {QStringLiteral("doc_pie_legal"), config.value(QStringLiteral("doc_pie_legal")).toString()},
                         // The zone the server writes the business's times in ("enviado_cocina_en"…), so the
                         // client measures ages against the same clock.
                         {QStringLiteral("zona_horaria"), config.value(QStringLiteral("zona_horaria")).toString(zona::kPorDefecto)}});
    s.insert(QStringLiteral("permisos"), QJsonObject{{QStringLiteral("es_superusuario"), false},
                                                     {QStringLiteral("es_admin"), esAdmin},
                                                     {QStringLiteral("secciones"), secc},
                                                     {QStringLiteral("permisos"), permisos}});
    if (s.value(QStringLiteral("rol")).isNull())
        s.insert(QStringLiteral("rol"), QString());
    return s;
}

// In field order, the three random tokens become the session id, the access token and the refresh
// token.
TokensSesion nuevaSesion(qint64 idUsuario, qint64 idSuper)
{
    return {idUsuario, idSuper, seguridad::nuevoToken(), seguridad::nuevoToken(), seguridad::nuevoToken()};
}

QJsonObject emitirTokens(BaseDatos &db, const Servicios &srv, const TokensSesion &t)
{
    // The table stores only hashes, never the plain tokens. Expiry times are seconds on the server
    // clock: now plus the configured lifetime.
    const qint64 ahora = srv.reloj.segundos();
    const QString sql = QStringLiteral("INSERT INTO tokens (hash_token, tipo, id_usuario, id_super, sesion, expira_en, creado_en) "
                                       "VALUES (:h, :t, :u, :s, :ses, :e, :c)");
    // An id of zero or less is stored as NULL, so a business token leaves id_super empty and a
    // super token leaves id_usuario empty.
    const QVariant u = t.idUsuario > 0 ? QVariant(t.idUsuario) : QVariant();
    const QVariant s = t.idSuper > 0 ? QVariant(t.idSuper) : QVariant();
    db.ejecutar(sql, {{":h", seguridad::hashToken(t.acceso)}, {":t", QStringLiteral("acceso")}, {":u", u}, {":s", s},
                      {":ses", t.sesion}, {":e", ahora + srv.config.ttlAccesoSeg}, {":c", ahora}});
    if (!t.refresco.isEmpty())
        db.ejecutar(sql, {{":h", seguridad::hashToken(t.refresco)}, {":t", QStringLiteral("refresco")}, {":u", u}, {":s", s},
                          {":ses", t.sesion}, {":e", ahora + srv.config.ttlRefrescoSeg}, {":c", ahora}});
    // Expired tokens are of no use to anyone: drop them now and then.
    db.ejecutar(QStringLiteral("DELETE FROM tokens WHERE expira_en < :l"), {{":l", ahora - 86400}});
    // expires_in is the access lifetime in seconds, and refresh_token appears only when one was
    // issued.
    QJsonObject r{{QStringLiteral("access_token"), t.acceso},
                  {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                  {QStringLiteral("expires_in"), srv.config.ttlAccesoSeg}};
    if (!t.refresco.isEmpty())
        r.insert(QStringLiteral("refresh_token"), t.refresco);
    return r;
}

void cerrarSesiones(BaseDatos &db, qint64 idUsuario, qint64 idSuper, const QString &salvo)
{
    // The column name is one of two fixed strings, chosen by which id is set; a positive idSuper
    // wins over idUsuario.
    const QString cuenta = idSuper > 0 ? QStringLiteral("id_super") : QStringLiteral("id_usuario");
    const qint64 id = idSuper > 0 ? idSuper : idUsuario;
    // With `salvo`, that session's tokens survive, but tokens stored with no session are revoked
    // too. Tokens already revoked are left as they are.
    if (salvo.isEmpty())
        db.ejecutar(QStringLiteral("UPDATE tokens SET revocado = 1 WHERE %1 = :i AND revocado = 0").arg(cuenta), {{":i", id}});
    else
        db.ejecutar(QStringLiteral("UPDATE tokens SET revocado = 1 WHERE %1 = :i AND revocado = 0 AND (sesion IS NULL OR sesion <> :s)")
                        .arg(cuenta),
                    {{":i", id}, {":s", salvo}});
}

namespace {
// The stored keyword's hash when `texto` could be the keyword; empty when it cannot or none is set.
QString hashAComparar(Contexto &c, const QString &texto)
{
    // Empty text, or text over 200 characters, returns before any database read, so neither caller
    // hashes it or counts it as an attempt.
    if (texto.isEmpty() || texto.size() > 200)
        return {};
    return c.db.valor(QStringLiteral("SELECT valor FROM ajustes_servidor WHERE clave = 'clave_acceso_super'")).toString();
}
}

bool esClaveAcceso(Contexto &c, const QString &texto)
{
    const QString hash = hashAComparar(c, texto);
    // Both conditions are needed: an empty hash means no keyword is set, and verification is never
    // tried against it.
    return !hash.isEmpty() && seguridad::verificarPassword(hash, texto);
}

bool coincideConClaveAcceso(Contexto &c, const QString &texto, const QJsonObject &extraSiBloqueado)
{
    const QString hash = hashAComparar(c, texto);
    if (hash.isEmpty())
        return false;
    const QString origen = c.req.ipRemota;
    // The block is checked before the comparison, so a blocked address gets 429 even when it now
    // types the right keyword. The check runs only when a keyword is set and the text qualifies.
    if (c.srv.intentosClave.bloqueado(origen))
        throw ErrorApi(429, QStringLiteral("Demasiados intentos. Espera unos minutos e inténtalo de nuevo"), extraSiBloqueado);
    const bool coincide = seguridad::verificarPassword(hash, texto);
    // Only a mismatch is noted against the address; a match leaves its count as it is.
    if (!coincide)
        c.srv.intentosClave.anotar(origen);
    return coincide;
}

void validarPasswordNueva(const QString &password)
{
    // Sign-in trims what is typed, so a password with blanks around it could never be used.
    if (password != password.trimmed())
        err::solicitudInvalida(QStringLiteral("La contraseña no puede empezar ni terminar con espacios"));
    // Lengths are QString sizes (UTF-16 code units). Six through 128 pass, so a five-character
    // password fails and a 128-character one passes.
    if (password.size() < 6)
        err::solicitudInvalida(QStringLiteral("La contraseña debe tener al menos 6 caracteres"));
    if (password.size() > 128)
        err::solicitudInvalida(QStringLiteral("La contraseña admite máximo 128 caracteres"));
}
