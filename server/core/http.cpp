/*
 * Serves the request side of the dispatcher: error and success bodies, lazy and checked reading of
 * the JSON body, access rules, the caller's business scope, record ownership checks, the business
 * clock, audit rows, the route table with its lookup, and validators for body fields.
 * Enrutador::buscar picks the route and fills the path parameters that Contexto then checks.
 * resolverNegocio settles negocio_ from the path, query and body. comprobarPropiedad compares each
 * path record's business against that negocio_, so it relies on the scope being settled before it
 * runs. The campos functions read the object Solicitud::cuerpo returns and refuse a request
 * through err::solicitudInvalida, which does not return.
 */
#include "core/http.h"
#include "core/json_salida.h"
#include "core/base_datos.h"
#include "core/reloj.h"
#include "core/servicios.h"
#include "common/decimal.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>

// The message goes under three keys. The extra keys are inserted afterwards, so an extra key with
// one of those names, or "success", replaces the default value.
QJsonObject cuerpoError(const QString &mensaje, const QJsonObject &extra)
{
    QJsonObject o{{QStringLiteral("success"), false},
                  {QStringLiteral("mensaje"), mensaje},
                  {QStringLiteral("message"), mensaje},
                  {QStringLiteral("error"), mensaje}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Refuses text that is not valid UTF-16, such as an unpaired surrogate, and text holding a NUL
// character anywhere.
bool textoAceptable(QStringView t)
{
    return t.isValidUtf16() && !t.contains(QChar(0));
}

namespace {
// Walks arrays and objects recursively and checks object keys as well as string values. Numbers,
// booleans and null always pass.
bool jsonAceptable(const QJsonValue &v)
{
    if (v.isString())
        return textoAceptable(v.toString());
    if (v.isArray()) {
        const QJsonArray a = v.toArray();
        return std::all_of(a.begin(), a.end(), [](const QJsonValue &x) { return jsonAceptable(x); });
    }
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!textoAceptable(it.key()) || !jsonAceptable(it.value()))
                return false;
    }
    return true;
}
}

QJsonObject Solicitud::cuerpo() const
{
    // A successful read is cached. A failing body is not cached and is refused again on each call,
    // though the parsed document itself stays cached.
    if (cuerpoLeido_)
        return *cuerpoLeido_;
    // A body that is empty or only whitespace reads as an empty object, not as invalid JSON.
    if (cuerpoCrudo.trimmed().isEmpty()) {
        cuerpoLeido_ = QJsonObject();
        return *cuerpoLeido_;
    }
    const QJsonDocument &d = documento();
    // Unparsable text gives a null document, so it fails here the same way a valid JSON array or
    // scalar does.
    if (!d.isObject())
        err::solicitudInvalida(QStringLiteral("El cuerpo de la solicitud no es un JSON válido"));
    if (!jsonAceptable(d.object()))
        err::solicitudInvalida(QStringLiteral("El texto enviado contiene caracteres no válidos"));
    cuerpoLeido_ = d.object();
    return *cuerpoLeido_;
}

const QJsonDocument &Solicitud::documento() const
{
    // Parsed once on first use. cuerpo() and any other reader share this one parse.
    if (!documento_)
        documento_ = QJsonDocument::fromJson(cuerpoCrudo);
    return *documento_;
}

qint64 Solicitud::id(const QString &nombre) const
{
    bool ok = false;
    const qint64 v = params.value(nombre).toLongLong(&ok);
    // A path id that is not a positive integer, such as "abc", "0" or "-3", gets the same
    // not-found answer as a missing record.
    if (!ok || v <= 0)
        err::noEncontrado();
    return v;
}

QString Solicitud::qFormulario(const QString &clave) const
{
    // Reads the still-encoded value so that '+' becomes a space before percent-decoding. Decoding
    // first would turn an encoded plus into a space too. For example, "a+b%2Bc" gives "a b+c".
    QString crudo = query.queryItemValue(clave, QUrl::FullyEncoded);
    crudo.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(crudo.toUtf8());
}

QByteArray Respuesta::serializado() const
{
    // Bytes serialised in advance win, then a list, then the object body.
    if (!json.isEmpty())
        return json;
    return lista ? json_salida::compacto(*lista) : json_salida::compacto(cuerpo);
}

Respuesta Respuesta::exito(const QString &mensaje, QJsonObject datos, int status)
{
    // These keys are inserted after the caller's data, so they overwrite any same-named keys in
    // datos.
    datos.insert(QStringLiteral("success"), true);
    datos.insert(QStringLiteral("mensaje"), mensaje);
    datos.insert(QStringLiteral("message"), mensaje);
    return {status, std::move(datos), std::nullopt};
}

// ---------------------------------------------------------------------------------------------
// Access rules

Acceso Acceso::alguno(QList<Derecho> derechos)
{
    // A Permiso access is granted when any one of the rights matches. An empty list denies every
    // caller.
    Acceso a(Tipo::Permiso);
    a.derechos_ = std::move(derechos);
    return a;
}

Acceso Acceso::alguno(const QStringList &secciones, const QString &accion)
{
    QList<Derecho> d;
    for (const QString &s : secciones)
        d.append({s, accion});
    // Each section is paired with the same action. For example, sections {a, b} with action x give
    // the rights a:x and b:x.
    return alguno(std::move(d));
}

bool Acceso::permite(const Llamante &yo) const
{
    // Publico, Sesion and Usuario all pass this check alike; this method looks at no session or
    // user for them.
    switch (tipo_) {
    case Tipo::Publico:
    case Tipo::Sesion:
    case Tipo::Usuario:
        return true;
    case Tipo::Super:
        return yo.esSuper;
    case Tipo::Admin:
        return yo.esSuper || yo.esAdmin;
    case Tipo::Permiso:
        for (const Derecho &d : derechos_)
            if (yo.puede(d.seccion, d.accion))
                return true;
        return false;
    }
    return false;
}

QString Acceso::describir() const
{
    switch (tipo_) {
    case Tipo::Publico: return QStringLiteral("publico");
    case Tipo::Sesion: return QStringLiteral("sesion");
    case Tipo::Usuario: return QStringLiteral("usuario");
    case Tipo::Admin: return QStringLiteral("admin");
    case Tipo::Super: return QStringLiteral("super");
    case Tipo::Permiso: {
        QStringList l;
        for (const Derecho &d : derechos_)
            l << d.seccion + QLatin1Char(':') + d.accion;
        // For example, rights a:x and b:x describe as "permiso a:x|b:x".
        return QStringLiteral("permiso ") + l.join(QLatin1Char('|'));
    }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Who is asking and on which business

const Llamante &Contexto::yo() const
{
    // No caller known for this request means not authenticated.
    if (!yo_)
        err::noAutenticado();
    return *yo_;
}

qint64 Contexto::negocio() const
{
    // Checking the caller first makes an anonymous request fail as not authenticated rather than
    // as lacking a business.
    yo();
    if (negocio_ <= 0)
        err::prohibido(QStringLiteral("Esta acción requiere un negocio"));
    return negocio_;
}

bool Contexto::puede(const QString &seccion, const QString &accion) const
{
    return yo_ && yo_->puede(seccion, accion);
}

void Contexto::exigirPermiso(const QString &seccion, const QString &accion) const
{
    yo();
    if (!puede(seccion, accion))
        err::prohibido(QStringLiteral("Tu rol no tiene permiso para esta acción"));
}

const QJsonObject &exigirDelNegocio(const std::optional<QJsonObject> &fila, qint64 idNegocio, const QString &noEncontrado)
{
    // A missing row and a row of another business both end in the same not-found answer.
    if (!fila || fila->value(QStringLiteral("id_negocio")).toInteger() != idNegocio)
        err::noEncontrado(noEncontrado);
    return *fila;
}

void Contexto::exigirPropio(qint64 idNegocioDelRegistro) const
{
    const Llamante &l = yo();
    // A super administrator with no business in scope passes for a record of any business.
    if (l.esSuper && negocio_ <= 0)
        return;
    if (idNegocioDelRegistro != negocio_)
        err::noEncontrado();
}

void Contexto::exigirSedePropia(qint64 idSede) const
{
    const std::optional<qint64> propia = yo().sedeAtada();
    // Only a user tied to one site is limited. A user without a tied site may operate on any site.
    if (propia && *propia != idSede)
        err::prohibido(QStringLiteral("Solo puedes operar en tu sede"));
}

namespace {
// A business id as a request names it: a positive integer (a JSON number or its text).
std::optional<qint64> idNegocioDe(const QJsonValue &v)
{
    // Anything not a positive whole number yields 0, not nullopt, so the caller's value_or(0)
    // always adds a number. That 0 then fails the agreement check below. For example, 3.5 gives 0,
    // " 12 " gives 12, and "0" gives 0. The 9e15 cap stays below 2^53, where doubles hold every
    // integer exactly.
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d >= 1 && d <= 9e15 && std::floor(d) == d)
            return qint64(d);
        return 0;
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok && n > 0 ? n : 0;
    }
    return 0;
}
}

// Collects every business id the request names and requires them all to agree and be positive.
// With none named, the scope is the caller's own business. For example, path 5, query "5" and body
// 7 are refused as forbidden.
void Contexto::resolverNegocio()
{
    // Every place a request can name a business; all must agree.
    QList<qint64> nombrados;
    bool enRuta = false;
    if (req.params.contains(QStringLiteral("id_negocio"))) {
        enRuta = true;
        bool ok = false;
        const qint64 v = req.params.value(QStringLiteral("id_negocio")).toLongLong(&ok);
        // A malformed id in the path is not found at once, before the other names are compared.
        if (!ok || v <= 0)
            err::noEncontrado(QStringLiteral("Negocio no encontrado"));
        nombrados << v;
    }
    if (req.tieneQ(QStringLiteral("id_negocio")))
        nombrados << idNegocioDe(QJsonValue(req.q(QStringLiteral("id_negocio")))).value_or(0);
    // Only non-GET requests that are not forms read the JSON body, and an invalid body is refused
    // here.
    if (req.metodo != QStringLiteral("GET") && !req.esFormulario()) {
        const QJsonValue v = req.cuerpo().value(QStringLiteral("id_negocio"));
        if (!v.isUndefined() && !v.isNull())
            nombrados << idNegocioDe(v).value_or(0);
    }
    const qint64 propio = yo_ ? yo_->idNegocio : 0;
    if (nombrados.isEmpty()) {
        negocio_ = propio;
        return;
    }
    const qint64 n = nombrados.first();
    for (qint64 otro : std::as_const(nombrados))
        if (otro != n || otro <= 0) {
            // When the path names a business, any bad id among the names answers not found.
            // Otherwise a bad id or a disagreement is forbidden.
            if (enRuta && otro <= 0)
                err::noEncontrado(QStringLiteral("Negocio no encontrado"));
            err::prohibido(QStringLiteral("No tienes acceso a ese negocio"));
        }
    // A super administrator with no own business may name any business that exists. Everyone else
    // may name only their own.
    if (yo_ && yo_->esSuper && propio <= 0) {
        if (!db.entero(QStringLiteral("SELECT 1 FROM negocios WHERE id_negocio = :n"), {{":n", n}}))
            err::noEncontrado(QStringLiteral("Negocio no encontrado"));
    } else if (n != propio) {
        err::prohibido(QStringLiteral("No tienes acceso a ese negocio"));
    }
    negocio_ = n;
}

bool Contexto::esPropio(const ReglaPropiedad &r, qint64 id) const
{
    // Works like comprobarPropiedad but answers false instead of refusing. Without a business
    // column, the record's existence suffices.
    if (id <= 0)
        return false;
    const std::optional<qint64> dueno = db.entero(r.consulta, {{":id", id}});
    if (!dueno)
        return false;
    if (r.columnaNegocio.isEmpty() || (yo_ && yo_->esSuper && negocio_ <= 0))
        return true;
    return *dueno == negocio_;
}

void Contexto::comprobarPropiedad(const Enrutador &rutas)
{
    // Each path parameter with an ownership rule must name an existing record. Parameters without
    // a rule are not checked here.
    rutas_ = &rutas;
    for (auto it = req.params.cbegin(); it != req.params.cend(); ++it) {
        const ReglaPropiedad *r = rutas.regla(it.key());
        if (!r)
            continue; // id_negocio and free parts
        bool ok = false;
        const qint64 id = it.value().toLongLong(&ok);
        if (!ok || id <= 0)
            err::noEncontrado(r->noEncontrado);
        // One whole number read straight through the engine's own interface where it has one:
        // every request with a record id in its path makes it.
        const std::optional<qint64> dueno = db.entero(r->consulta, {{":id", id}});
        if (!dueno)
            err::noEncontrado(r->noEncontrado);
        if (r->columnaNegocio.isEmpty())
            continue;
        // A super administrator who names no business may address any business's record, which
        // then puts its business in scope (its clock, its audit trail).
        if (yo_ && yo_->esSuper && negocio_ <= 0) {
            // The first owned record puts its business in scope. negocio_ is then positive, so
            // later records in the same path must belong to that business. zona_ is cleared so the
            // clock is read again for the new business.
            negocio_ = *dueno;
            zona_.reset();
            continue;
        }
        if (*dueno != negocio_)
            err::noEncontrado(r->noEncontrado);
    }
}

// ---------------------------------------------------------------------------------------------
// The business clock

QTimeZone Contexto::zona() const
{
    // Computed once per context. With no business in scope, or no zona_horaria in its config, the
    // name stays empty and zona::oDefecto decides.
    if (!zona_) {
        QString nombre;
        if (negocio_ > 0) {
            const QJsonObject config = QJsonDocument::fromJson(
                db.valor(QStringLiteral("SELECT config FROM negocios WHERE id_negocio = :n"), {{":n", negocio_}}).toString().toUtf8()).object();
            nombre = config.value(QStringLiteral("zona_horaria")).toString();
        }
        zona_ = zona::oDefecto(nombre);
    }
    return *zona_;
}

void Contexto::conocerZona(const QString &nombre) const
{
    // Takes a zone name the caller already holds, which spares the config query. It has no effect
    // once a zone is known.
    if (!zona_)
        zona_ = zona::oDefecto(nombre);
}

QDateTime Contexto::ahora() const
{
    // The server clock's UTC instant, shown in the business's zone.
    return zona::local(srv.reloj.ahoraUtc(), zona());
}

QString Contexto::ahoraIso() const { return zona::iso(ahora()); }
QDate Contexto::hoy() const { return ahora().date(); }

void registrarAuditoria(BaseDatos &db, qint64 idNegocio, qint64 idUsuario, const QString &usuario, const QString &accion,
                        const QString &entidad, const QVariant &idRegistro, const QString &fecha, const QString &detalle)
{
    // Ids that are not positive are stored as NULL. A record id that is not valid is stored as a
    // null string.
    db.ejecutar(QStringLiteral(
                    "INSERT INTO auditoria (id_negocio, id_usuario, usuario, accion, entidad, id_registro, detalle, fecha) "
                    "VALUES (:n, :u, :un, :a, :e, :r, :d, :f)"),
                {{":n", idNegocio > 0 ? QVariant(idNegocio) : QVariant()},
                 {":u", idUsuario > 0 ? QVariant(idUsuario) : QVariant()},
                 {":un", usuario},
                 {":a", accion},
                 {":e", entidad},
                 {":r", idRegistro.isValid() ? idRegistro.toString() : QString()},
                 {":d", detalle},
                 {":f", fecha}});
}

void Contexto::auditar(const QString &accion, const QString &entidad, const QVariant &idRegistro,
                       const QString &detalle) const
{
    // Uses the business in scope and the caller's id and name, or none for an anonymous caller.
    // The date is stamped in the business's own zone.
    registrarAuditoria(db, negocio_, yo_ ? yo_->idUsuario : 0, yo_ ? yo_->username : QString(), accion, entidad, idRegistro,
                       ahoraIso(), detalle);
}

// ---------------------------------------------------------------------------------------------
// Routes

QStringList Ruta::parametros() const
{
    // Drops the first and last character of each "<name>" part, so "<id_venta>" gives "id_venta".
    QStringList l;
    for (const QString &p : partes)
        if (p.startsWith(QLatin1Char('<')))
            l << p.mid(1, p.size() - 2);
    return l;
}

QString Ruta::alcance(const QHash<QString, QString> &params) const
{
    // A numeric value is written back in canonical form, so "007" and "7" give the same scope. For
    // example, pattern ventas/<id> with id "007" gives "GET /ventas/7".
    QStringList out;
    for (const QString &p : partes) {
        if (!p.startsWith(QLatin1Char('<'))) {
            out << p;
            continue;
        }
        const QString v = params.value(p.mid(1, p.size() - 2));
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        out << (ok ? QString::number(n) : v);
    }
    return metodo + QStringLiteral(" /") + out.join(QLatin1Char('/'));
}

Ruta &Enrutador::agregar(const QString &metodo, const QString &patron, Acceso acceso, Manejador m)
{
    Ruta r;
    r.metodo = metodo;
    r.patron = patron;
    r.partes = patron.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    r.acceso = std::move(acceso);
    r.manejador = std::move(m);
    // The number of literal parts ranks routes in buscar: a route with more literal parts beats
    // one with placeholders.
    for (const QString &p : std::as_const(r.partes))
        if (!p.startsWith(QLatin1Char('<')))
            ++r.literales;
    rutas_.push_back(std::move(r));
    const Ruta &nueva = rutas_.back();
    // A route is indexed by part count plus its first two parts when both are literal. Otherwise
    // it is indexed by part count alone. The stored order starts at 1 and follows the order of
    // declaration.
    const bool literal = nueva.partes.size() >= 2 && !nueva.partes.at(0).startsWith(QLatin1Char('<'))
                         && !nueva.partes.at(1).startsWith(QLatin1Char('<'));
    const size_t clave = literal ? claveIndice(nueva.partes.size(), nueva.partes.at(0), nueva.partes.at(1)) : claveIndice(nueva.partes.size());
    indice_[clave].append({qsizetype(rutas_.size()), &nueva});
    return rutas_.back();
}

size_t Enrutador::claveIndice(qsizetype partes, QStringView primera, QStringView segunda)
{
    // A null first part gives the key of the count-only bucket.
    return primera.isNull() ? qHash(partes) : qHashMulti(0, partes, primera, segunda);
}

void Enrutador::propiedad(const QString &param, const QString &tabla, const QString &noEncontrado, const QString &columnaNegocio)
{
    // The first declaration of a name holds.
    if (reglas_.contains(param))
        return;
    // A row without a business reads as 0, which is no business in scope.
    const QString consulta = columnaNegocio.isEmpty()
                                 ? QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :id").arg(tabla, param)
                                 : QStringLiteral("SELECT COALESCE(%3, 0) FROM %1 WHERE %2 = :id").arg(tabla, param, columnaNegocio);
    reglas_.insert(param, {param, tabla, columnaNegocio, noEncontrado, consulta});
}

void Enrutador::libre(const QString &param)
{
    // Marks a parameter that needs no ownership rule, so sinRegla does not report it.
    libres_.append(param);
}

const ReglaPropiedad *Enrutador::regla(const QString &param) const
{
    const auto it = reglas_.constFind(param);
    return it == reglas_.cend() ? nullptr : &it.value();
}

QStringList Enrutador::sinRegla() const
{
    // Reports each route parameter with neither a rule nor a free mark. id_negocio is left out
    // because resolverNegocio checks it.
    QStringList faltan;
    for (const Ruta &r : rutas_)
        for (const QString &p : r.parametros())
            if (p != QStringLiteral("id_negocio") && !regla(p) && !libres_.contains(p))
                faltan << QStringLiteral("%1 %2: <%3> sin regla").arg(r.metodo, r.patron, p);
    return faltan;
}

const Ruta *Enrutador::buscar(const QString &metodo, const QString &ruta, QHash<QString, QString> *params,
                              bool *otroMetodo) const
{
    // The parts are read in place: no text of their own until a path id is handed out.
    const QList<QStringView> partes = QStringView(ruta).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const Ruta *mejor = nullptr;
    qsizetype ordenMejor = 0;
    *otroMetodo = false;
    // A candidate matches when its part count is equal and each literal part is equal. A matching
    // path with another method sets otroMetodo, even when some route does match. Among matches,
    // more literal parts wins, then the earlier declaration. For example, GET /ventas/resumen
    // prefers the route ventas/resumen (two literals, in the literal bucket) over ventas/<id> (one
    // literal, in the count-only bucket).
    const auto revisar = [&](size_t clave) {
        const auto lista = indice_.constFind(clave);
        if (lista == indice_.cend())
            return;
        for (const Candidata &c : *lista) {
            const Ruta &r = *c.ruta;
            bool coincide = r.partes.size() == partes.size();
            for (qsizetype i = 0; i < partes.size() && coincide; ++i) {
                const QString &patron = r.partes.at(i);
                coincide = patron.startsWith(QLatin1Char('<')) || patron == partes.at(i);
            }
            if (!coincide)
                continue;
            if (r.metodo != metodo) {
                *otroMetodo = true;
                continue;
            }
            if (!mejor || r.literales > mejor->literales || (r.literales == mejor->literales && c.orden < ordenMejor)) {
                mejor = &r;
                ordenMejor = c.orden;
            }
        }
    };
    // One-part paths only search the count-only bucket, since only routes of two or more literal
    // parts go to a literal bucket.
    if (partes.size() >= 2)
        revisar(claveIndice(partes.size(), partes.at(0), partes.at(1)));
    revisar(claveIndice(partes.size()));
    // params is replaced only when a route is found. With no match it keeps whatever it held.
    if (mejor) {
        params->clear();
        for (qsizetype i = 0; i < partes.size(); ++i) {
            const QString &patron = mejor->partes.at(i);
            if (patron.startsWith(QLatin1Char('<')))
                params->insert(patron.mid(1, patron.size() - 2), partes.at(i).toString());
        }
    }
    return mejor;
}

namespace campos {
namespace {
[[noreturn]] void invalido(const QString &etiqueta, const QString &que)
{
    // Builds the message "El campo <etiqueta> <que>".
    err::solicitudInvalida(QStringLiteral("El campo %1 %2").arg(etiqueta, que));
}

Dinero montoEnRango(Dinero d, const QString &etiqueta)
{
    // Compares cents against the limit in pesos times 100, in both signs.
    if (d.centavos() > kMaxMonto * 100 || d.centavos() < -kMaxMonto * 100)
        invalido(etiqueta, QStringLiteral("admite máximo %1 pesos").arg(QLocale(QLocale::Spanish, QLocale::Colombia).toString(kMaxMonto)));
    return d;
}
}

QString texto(const QJsonObject &o, const QString &clave, const QString &etiqueta, int maxLen)
{
    // Missing, null and blank after trimming all count as absent and obligatory. A non-string
    // value is refused. The length limit counts UTF-16 units of the trimmed text.
    const QJsonValue v = o.value(clave);
    if (v.isUndefined() || v.isNull())
        err::solicitudInvalida(QStringLiteral("El campo %1 es obligatorio").arg(etiqueta));
    if (!v.isString())
        invalido(etiqueta, QStringLiteral("debe ser un texto"));
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        err::solicitudInvalida(QStringLiteral("El campo %1 es obligatorio").arg(etiqueta));
    if (t.size() > maxLen)
        invalido(etiqueta, QStringLiteral("admite máximo %1 caracteres").arg(maxLen));
    return t;
}

QString textoOpcional(const QJsonObject &o, const QString &clave, const QString &etiqueta, int maxLen)
{
    // Unlike texto, a missing, null or blank value returns an empty string instead of an error.
    const QJsonValue v = o.value(clave);
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isString())
        invalido(etiqueta, QStringLiteral("debe ser un texto"));
    const QString t = v.toString().trimmed();
    if (t.size() > maxLen)
        invalido(etiqueta, QStringLiteral("admite máximo %1 caracteres").arg(maxLen));
    return t;
}

std::optional<qint64> enteroOpcional(const QJsonObject &o, const QString &clave, const QString &etiqueta)
{
    // A JSON number must be whole and at most 9e15 in magnitude. A string must parse as a plain
    // integer, so "3.0" is refused. Zero and negative numbers are accepted here. Booleans, arrays
    // and objects fall through to the refusal.
    const QJsonValue v = o.value(clave);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::floor(d) != d || std::abs(d) > 9e15)
            invalido(etiqueta, QStringLiteral("debe ser un número entero"));
        return qint64(d);
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    invalido(etiqueta, QStringLiteral("debe ser un número entero"));
}

qint64 entero(const QJsonObject &o, const QString &clave, const QString &etiqueta)
{
    const auto v = enteroOpcional(o, clave, etiqueta);
    if (!v)
        err::solicitudInvalida(QStringLiteral("El campo %1 es obligatorio").arg(etiqueta));
    return *v;
}

std::optional<double> numeroOpcional(const QJsonObject &o, const QString &clave, const QString &etiqueta)
{
    // A JSON number is accepted when finite and at most 1e13 in magnitude. A numeric string is
    // accepted under the same rule. Anything else, or a string out of range, is refused as not a
    // number.
    const QJsonValue v = o.value(clave);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::abs(d) > 1e13)
            invalido(etiqueta, QStringLiteral("está fuera de rango"));
        return d;
    }
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d) && std::abs(d) <= 1e13)
            return d;
    }
    invalido(etiqueta, QStringLiteral("debe ser un número"));
}

double numero(const QJsonObject &o, const QString &clave, const QString &etiqueta)
{
    const auto v = numeroOpcional(o, clave, etiqueta);
    if (!v)
        err::solicitudInvalida(QStringLiteral("El campo %1 es obligatorio").arg(etiqueta));
    return *v;
}

std::optional<double> cantidadOpcional(const QJsonObject &o, const QString &clave, const QString &etiqueta)
{
    // Adds the kMaxCantidad bound on top of numeroOpcional's range.
    const auto v = numeroOpcional(o, clave, etiqueta);
    if (v && std::abs(*v) > kMaxCantidad)
        invalido(etiqueta, QStringLiteral("admite máximo %1").arg(QLocale(QLocale::Spanish, QLocale::Colombia).toString(qint64(kMaxCantidad))));
    return v;
}

double cantidad(const QJsonObject &o, const QString &clave, const QString &etiqueta)
{
    const auto v = cantidadOpcional(o, clave, etiqueta);
    if (!v)
        err::solicitudInvalida(QStringLiteral("El campo %1 es obligatorio").arg(etiqueta));
    return *v;
}

std::optional<Dinero> dineroOpcional(const QJsonObject &o, const QString &clave, const QString &etiqueta)
{
    // The message chooses between two causes. A string that decimal::deTexto cannot read is not a
    // number. Any other value that Dinero::desdeJson refuses is out of range.
    const QJsonValue v = o.value(clave);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble() && !v.isString())
        invalido(etiqueta, QStringLiteral("debe ser un número"));
    const std::optional<Dinero> d = Dinero::desdeJson(v);
    if (!d)
        invalido(etiqueta, v.isString() && !decimal::deTexto(v.toString()) ? QStringLiteral("debe ser un número")
                                                                           : QStringLiteral("está fuera de rango"));
    return montoEnRango(*d, etiqueta);
}

QDate fechaEnRango(const QDate &d, const QString &etiqueta)
{
    // Invalid dates and years outside kPrimerAnio through kUltimoAnio are refused alike.
    if (!d.isValid() || d.year() < kPrimerAnio || d.year() > kUltimoAnio)
        invalido(etiqueta, QStringLiteral("debe ser una fecha entre %1 y %2").arg(kPrimerAnio).arg(kUltimoAnio));
    return d;
}

Dinero dinero(const QJsonObject &o, const QString &clave, const QString &etiqueta)
{
    const auto v = dineroOpcional(o, clave, etiqueta);
    if (!v)
        err::solicitudInvalida(QStringLiteral("El campo %1 es obligatorio").arg(etiqueta));
    return *v;
}

std::optional<bool> booleano(const QJsonObject &o, const QString &clave, const QString &etiqueta)
{
    const QJsonValue v = o.value(clave);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    // Only JSON true or false is accepted. Strings such as "true" and the numbers 0 and 1 are
    // refused.
    if (!v.isBool())
        invalido(etiqueta, QStringLiteral("debe ser verdadero o falso"));
    return v.toBool();
}
}
