/*
 * Resolves access-token hashes to callers through a per-process cache, and keeps each business's
 * branch list. CacheLlamantes::resolver first reads the access and branch versions. It then
 * answers from a kept entry when that entry was resolved under the same access version and within
 * its lifetime; otherwise it runs kResolver, turns the row into a Llamante with deFila and stores
 * it. sesion attaches a built record to the kept entry of the same access version, so it expects a
 * caller that resolver returned. CacheSedes keeps each list under the branch version it was read
 * with.
 */
#include "core/llamantes.h"
#include "core/base_datos.h"

#include <QJsonDocument>
#include <QMutexLocker>

namespace {
// Token, account, business, role and super-administrator account in one statement, with the
// number the answer is valid under (read in the same statement, so never newer than the rows).
const QString kResolver = QStringLiteral(
    "SELECT t.id_usuario, t.id_super, t.sesion, t.expira_en, t.revocado, "
    "u.id_negocio, u.id_sede, u.username, u.nombre_completo, u.es_supernumerario, u.debe_cambiar_password, "
    "u.activo AS usuario_activo, n.activo AS negocio_activo, r.nombre AS rol, r.es_admin, r.permisos, "
    "s.username AS super_username, s.nombre_completo AS super_nombre, s.activo AS super_activo, "
    "v.version AS version_accesos, v.version_sedes AS version_sedes "
    "FROM tokens t LEFT JOIN version_accesos v ON v.id = 1 LEFT JOIN usuarios u ON u.id_usuario = t.id_usuario "
    "LEFT JOIN negocios n ON n.id_negocio = u.id_negocio LEFT JOIN roles r ON r.id_rol = u.id_rol "
    "LEFT JOIN superusuarios s ON s.id_super = t.id_super "
    "WHERE t.hash_token = :h AND t.tipo = 'acceso'");
// The access version and the branches' version, one row.
const QString kVersiones = QStringLiteral("SELECT version, version_sedes FROM version_accesos WHERE id = :i");

// A missing or null column gives 0, which the checks below treat as false or inactive.
qint64 entero(const QJsonObject &f, const char *clave) { return f.value(QLatin1String(clave)).toVariant().toLongLong(); }
QString texto(const QJsonObject &f, const char *clave) { return f.value(QLatin1String(clave)).toString(); }

// The caller described by a row of kResolver; nothing when the row does not grant access.
std::optional<Llamante> deFila(const QJsonObject &f, qint64 ahora)
{
    // Refused when revoked or when the expiry is before `ahora`; a token expiring exactly at
    // `ahora` still passes.
    if (entero(f, "revocado") != 0 || entero(f, "expira_en") < ahora)
        return std::nullopt;
    Llamante l;
    l.sesion = texto(f, "sesion");
    // A non-null id_super marks a super-administrator token: only the super account's columns are
    // read, and the caller counts as an administrator, so puede passes it and sedeAtada binds it
    // to no branch.
    if (!f.value(QStringLiteral("id_super")).isNull()) {
        if (entero(f, "super_activo") != 1)
            return std::nullopt;
        l.idSuper = entero(f, "id_super");
        l.username = texto(f, "super_username");
        l.nombreCompleto = texto(f, "super_nombre");
        l.esSuper = true;
        l.esAdmin = true;
        l.rol = QStringLiteral("superusuario");
        return l;
    }
    // Both flags must be exactly 1; when the LEFT JOINs find no account or business, the flag
    // reads as 0 and the token is refused.
    if (entero(f, "usuario_activo") != 1 || entero(f, "negocio_activo") != 1)
        return std::nullopt;
    l.idUsuario = entero(f, "id_usuario");
    l.idNegocio = entero(f, "id_negocio");
    l.idSede = entero(f, "id_sede");
    l.username = texto(f, "username");
    l.nombreCompleto = texto(f, "nombre_completo");
    l.rol = texto(f, "rol");
    l.esAdmin = entero(f, "es_admin") != 0;
    l.esSupernumerario = entero(f, "es_supernumerario") != 0;
    l.debeCambiarPassword = entero(f, "debe_cambiar_password") != 0;
    // The role's rights are JSON text mapping each section to an array of actions, such as
    // {"s":["a","b"]}; text that is not an object gives no rights beyond the administrator pass.
    const QJsonObject p = QJsonDocument::fromJson(texto(f, "permisos").toUtf8()).object();
    for (auto it = p.begin(); it != p.end(); ++it) {
        QStringList acciones;
        for (const QJsonValue &a : it.value().toArray())
            acciones.append(a.toString());
        l.permisos.insert(it.key(), acciones);
    }
    return l;
}
}

// A negative lifetime becomes 0, which makes vigente always false, so every request reads the
// database; the size limit is at least 1.
CacheLlamantes::CacheLlamantes(int vigenciaSeg, int maxEntradas)
    : vigenciaMs_(qint64(std::max(0, vigenciaSeg)) * 1000), maxEntradas_(std::max(1, maxEntradas))
{
    reloj_.start();
}

bool CacheLlamantes::vigente(const Entrada &e, qint64 version) const
{
    // With a 60 s lifetime, an entry stored at 10 000 ms on the monotonic clock serves until 69
    // 999 ms, and only while the access version read now equals the one it was resolved under.
    return e.llamante.versionAccesos == version && reloj_.elapsed() - e.guardadaMs < vigenciaMs_;
}

std::optional<Llamante> CacheLlamantes::resolver(BaseDatos &db, const QString &hashToken, qint64 ahora)
{
    // Straight through the engine's own interface where it has one: this read is made by every
    // request, and costs less than the record of its result would.
    static const ParametrosLista kFila{{QStringLiteral(":i"), 1}}; // read-only, shared by every thread
    qint64 version = 0, versionSedes = 0;
    // The versions are read before the kept entry is consulted, so an entry is used only if no
    // change was recorded since it was resolved.
    db.leerFila(kVersiones, kFila, [&](const FilaSql &f) {
        version = f.entero(0);
        versionSedes = f.entero(1);
    });
    {
        QMutexLocker bloqueo(&mutex_);
        const auto it = entradas_.constFind(hashToken);
        if (it != entradas_.cend() && vigente(*it, version)) {
            // The expiry is checked on every hit because a kept entry can outlive its token; an
            // expired token is refused without querying.
            if (it->expiraEn < ahora)
                return std::nullopt;
            Llamante l = it->llamante;
            // The branch version read now replaces the stored one, so CacheSedes compares lists
            // against the latest.
            l.versionSedes = versionSedes;
            return l;
        }
    }
    // The lock is not held during the query; two threads missing on the same token both query, and
    // the later insert replaces the earlier.
    const auto f = db.fila(kResolver, {{":h", hashToken}});
    std::optional<Llamante> l = f ? deFila(*f, ahora) : std::nullopt;
    QMutexLocker bloqueo(&mutex_);
    if (!l) {
        // A token that no longer grants access also loses any kept entry.
        entradas_.remove(hashToken);
        return std::nullopt;
    }
    l->hashToken = hashToken;
    // Both versions come from the same statement as the rows, so the entry is never marked newer
    // than its data.
    l->versionAccesos = entero(*f, "version_accesos");
    l->versionSedes = entero(*f, "version_sedes");
    // When full and the token is new, entries that are no longer vigente are dropped first; if the
    // map is still full, it is cleared whole rather than evicting one.
    if (entradas_.size() >= maxEntradas_ && !entradas_.contains(hashToken)) {
        entradas_.removeIf([&](const QHash<QString, Entrada>::iterator &e) { return !vigente(*e, version); });
        if (entradas_.size() >= maxEntradas_)
            entradas_.clear();
    }
    // The session record starts empty; sesion fills it later.
    entradas_.insert(hashToken, {*l, entero(*f, "expira_en"), reloj_.elapsed(), {}});
    return l;
}

QByteArray CacheLlamantes::sesion(const Llamante &yo, const std::function<QByteArray()> &construir)
{
    {
        QMutexLocker bloqueo(&mutex_);
        const auto it = entradas_.constFind(yo.hashToken);
        // The kept record is returned only while the entry is of the caller's access version and a
        // record has been built.
        if (it != entradas_.cend() && it->llamante.versionAccesos == yo.versionAccesos && !it->sesion.isEmpty())
            return it->sesion;
    }
    // Built from rows read after the caller was: a change in between has raised the number, and
    // the next request resolves (and builds) again.
    const QByteArray s = construir();
    QMutexLocker bloqueo(&mutex_);
    const auto it = entradas_.find(yo.hashToken);
    // Kept only if the entry is still of the same version; if it was replaced or dropped
    // meanwhile, the record is returned but not kept.
    if (it != entradas_.end() && it->llamante.versionAccesos == yo.versionAccesos)
        it->sesion = s;
    return s;
}

qsizetype CacheLlamantes::entradas() const
{
    QMutexLocker bloqueo(&mutex_);
    return entradas_.size();
}

std::optional<QByteArray> CacheSedes::tomar(qint64 negocio, qint64 version) const
{
    QMutexLocker bloqueo(&mutex_);
    const auto it = listas_.constFind(negocio);
    // A list kept under another version counts as absent and is left in place; guardar overwrites
    // it.
    if (it == listas_.cend() || it->first != version)
        return std::nullopt;
    return it->second;
}

void CacheSedes::guardar(qint64 negocio, qint64 version, const QByteArray &json)
{
    QMutexLocker bloqueo(&mutex_);
    if (listas_.size() >= maxNegocios_ && !listas_.contains(negocio))
        listas_.clear();
    listas_.insert(negocio, {version, json});
}
