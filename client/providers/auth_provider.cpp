/*
 * Reads the signed-in user's record and derives from it who the user is and what they may do.
 * UsuarioSesion keeps the server's JSON whole and reads single keys through lectura helpers. The
 * free functions derive roles, sections, the permission matrix, business mode and greeting from
 * the optional record, and all permission checks go through the record's `permisos` object.
 * AuthNotifier holds the record, replaces it whole on each write and sets the business time zone
 * on every change.
 */
#include "providers/auth_provider.h"

#include "utils/reloj.h"

#include "services/resultado_servicio.h"
#include "services/token_service.h"
#include "utils/modo_negocio.h"

#include <QJsonArray>
#include <QPointer>

namespace {
// Strings pass as they are, numbers use up to 17 significant digits (3.0 gives "3"), booleans give
// "true" or "false"; null, arrays and objects give an empty string.
QString comoTexto(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// A record whose `permisos` is missing or not an object counts as having no permissions loaded.
std::optional<QJsonObject> mapaPermisos(const SesionActual &s)
{
    if (!s)
        return std::nullopt;
    const QJsonValue p = s->json.value(QStringLiteral("permisos"));
    if (!p.isObject())
        return std::nullopt;
    return p.toObject();
}
}

// ---------------------------------------------------------------------------------------------
// UsuarioSesion

std::optional<qint64> UsuarioSesion::idUsuario() const
{
    return lectura::entero(json.value(QStringLiteral("id_usuario")));
}

std::optional<qint64> UsuarioSesion::idNegocio() const
{
    return lectura::entero(json.value(QStringLiteral("id_negocio")));
}

QString UsuarioSesion::username() const
{
    return lectura::texto(json.value(QStringLiteral("username")));
}

QString UsuarioSesion::nombreCompleto() const
{
    return lectura::texto(json.value(QStringLiteral("nombre_completo")));
}

QString UsuarioSesion::nombreNegocio() const
{
    return lectura::texto(json.value(QStringLiteral("nombre_negocio")));
}

QString UsuarioSesion::nit() const
{
    return lectura::texto(json.value(QStringLiteral("nit")));
}

QString UsuarioSesion::tipoPersona() const
{
    return lectura::texto(json.value(QStringLiteral("tipo_persona")));
}

bool UsuarioSesion::esSupernumerario() const
{
    return lectura::esVerdadero(json.value(QStringLiteral("es_supernumerario")));
}

bool UsuarioSesion::esImpersonado() const
{
    return lectura::esVerdadero(json.value(QStringLiteral("es_impersonado")));
}

bool UsuarioSesion::debeCambiarPassword() const
{
    return lectura::esVerdadero(json.value(QStringLiteral("debe_cambiar_password")));
}

UsuarioSesion UsuarioSesion::con(const QString &clave, const QJsonValue &valor) const
{
    UsuarioSesion copia = *this;
    copia.json.insert(clave, valor);
    return copia;
}

// ---------------------------------------------------------------------------------------------
// Derived values

bool esSuper(const SesionActual &s)
{
    const auto p = mapaPermisos(s);
    return p && lectura::esVerdadero(p->value(QStringLiteral("es_superusuario")));
}

QString rol(const SesionActual &s)
{
    if (!s)
        return {};
    // A numeric rol becomes its digits, so it never equals "administrador".
    return comoTexto(s->json.value(QStringLiteral("rol"))).toLower();
}

bool esAdmin(const SesionActual &s)
{
    const auto p = mapaPermisos(s);
    // An explicit `es_admin` true wins; otherwise the lower-cased rol is compared, so
    // "Administrador" also qualifies.
    if (p && lectura::esVerdadero(p->value(QStringLiteral("es_admin"))))
        return true;
    return rol(s) == QLatin1String("administrador");
}

bool permisosCargados(const SesionActual &s)
{
    return mapaPermisos(s).has_value();
}

QStringList permisos(const SesionActual &s)
{
    const auto p = mapaPermisos(s);
    if (!p)
        return {};
    QStringList out;
    // A missing or non-list `secciones` yields an empty list; each entry is turned to text, so a
    // section 5 reads "5".
    for (const QJsonValue &v : p->value(QStringLiteral("secciones")).toArray())
        out.append(comoTexto(v));
    return out;
}

QMap<QString, QStringList> permisosMatrix(const SesionActual &s)
{
    const auto p = mapaPermisos(s);
    if (!p || !p->value(QStringLiteral("permisos")).isObject())
        return {};
    QMap<QString, QStringList> out;
    const QJsonObject m = p->value(QStringLiteral("permisos")).toObject();
    for (auto it = m.begin(); it != m.end(); ++it) {
        // Each section key maps to its list of actions as text.
        QStringList acciones;
        // A value that is not a list grants nothing.
        for (const QJsonValue &a : it.value().toArray())
            acciones.append(comoTexto(a));
        out.insert(it.key(), acciones);
    }
    return out;
}

bool puedeAcceder(const SesionActual &s, const QString &seccion)
{
    // Unlike puede, there is no pass for super users or administrators here: only the listed
    // sections open.
    if (!permisosCargados(s))
        return false;
    return permisos(s).contains(seccion);
}

bool puede(const SesionActual &s, const QString &seccion, const QString &accion)
{
    // Administrators by rol pass even without a `permisos` map: a record {rol: "Administrador"}
    // has esSuper false and esAdmin true.
    if (esSuper(s) || esAdmin(s))
        return true;
    if (!permisosCargados(s))
        return false;
    const auto matriz = permisosMatrix(s);
    const auto it = matriz.constFind(seccion);
    // Both the section and the action must match exactly, including case.
    return it != matriz.constEnd() && it->contains(accion);
}

QJsonObject ajustesOperativos(const SesionActual &s)
{
    if (!s)
        return {};
    return s->json.value(QStringLiteral("ajustes_operativos")).toObject();
}

QString modoNegocio(const SesionActual &s)
{
    const QJsonValue m = ajustesOperativos(s).value(QStringLiteral("negocio_modo"));
    // A value that is not text or not a valid mode code falls back to commerce mode.
    if (m.isString() && esModoNegocioValido(m.toString()))
        return m.toString();
    return modo_negocio::kComercio;
}

bool permiteInventarioNegativo(const SesionActual &s)
{
    return lectura::esVerdadero(ajustesOperativos(s).value(QStringLiteral("inventario_permitir_negativo")));
}

QString saludo(const SesionActual &s)
{
    if (!s)
        return QStringLiteral("Bienvenido/a");
    const QJsonValue n = s->json.value(QStringLiteral("nombre_completo"));
    // A name that is not a text greets as a missing one.
    const QString nombre = n.isString() ? n.toString() : QStringLiteral("Usuario");
    // The first name runs up to the first space: "Ana María" greets as "Ana".
    const qsizetype blanco = nombre.indexOf(QLatin1Char(' '));
    const QString primerNombre = blanco < 0 ? nombre : nombre.left(blanco);
    const QJsonValue g = s->json.value(QStringLiteral("genero"));
    // Gender is lower-cased first, so "FEMENINO" gives "Bienvenida"; any other or missing gender
    // gives "Hola, ".
    const QString genero = g.isString() ? g.toString().toLower() : QStringLiteral("otro");
    if (genero == QLatin1String("femenino"))
        return QStringLiteral("Bienvenida, ") + primerNombre;
    if (genero == QLatin1String("masculino"))
        return QStringLiteral("Bienvenido, ") + primerNombre;
    return QStringLiteral("Hola, ") + primerNombre;
}

// ---------------------------------------------------------------------------------------------
// AuthNotifier

AuthNotifier::AuthNotifier(AmbitoRaiz &ambito)
    : Notificador(ambito, Vida::Ejecucion)
{
    // Ages and "today" by the server's clock are told in the signed-in business's zone.
    connect(this, &AuthNotifier::changed, this, [this] {
        // It runs on every change, including sign-out, when the record is empty and the zone read
        // is an empty string.
        reloj::fijarZonaNegocio(ajustesOperativos(state()).value(QStringLiteral("zona_horaria")).toString());
    });
}

QCoro::Task<void> AuthNotifier::logout()
{
    // The guard stops the resumed coroutine from clearing a holder deleted while the tokens were
    // being deleted.
    QPointer<AuthNotifier> yo(this);
    try {
        co_await TokenService::deleteToken();
    } catch (...) {
        // The session ends all the same; the entries stay until the storage answers again.
    }
    if (yo)
        yo->limpiar();
}

void AuthNotifier::marcarDebeCambiarPassword()
{
    // It returns before setState when nothing would change.
    if (!state() || state()->debeCambiarPassword())
        return;
    setState(state()->con(QStringLiteral("debe_cambiar_password"), true));
}

void AuthNotifier::actualizarAjusteOperativo(bool permitirNegativo)
{
    if (!state())
        return;
    // A missing settings object starts empty; the other settings keys are kept and the record is
    // replaced as a whole.
    QJsonObject ajustes = state()->json.value(QStringLiteral("ajustes_operativos")).toObject();
    ajustes.insert(QStringLiteral("inventario_permitir_negativo"), permitirNegativo);
    setState(state()->con(QStringLiteral("ajustes_operativos"), ajustes));
}
