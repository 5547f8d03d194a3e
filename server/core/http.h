#pragma once
// Routes, requests, answers and who is asking.
//
// ---- Declaring a route ---------------------------------------------------------------------
// Every route says, next to its path, who may call it; the router enforces it before the
// handler runs, so a handler holds no rights or ownership code of its own:
//
//   void registrarClientes(Enrutador &r)
//   {
//       // Once, by the module that owns the table: a path id `<id_cliente>` must name a row of
//       // `clientes` of the business in scope, or the answer is 404 with this text.
//       r.propiedad(QStringLiteral("id_cliente"), QStringLiteral("clientes"), QStringLiteral("Cliente no encontrado"));
//
//       r.get(QStringLiteral("/api/clientes/<id_negocio>"), Acceso::alguno(kSeccionesLectura, QStringLiteral("ver")), lista);
//       r.post(QStringLiteral("/api/clientes"), Acceso::permiso(kSeccion, QStringLiteral("crear")), guardar).conClave();
//       r.del(QStringLiteral("/api/clientes/<id_cliente>"), Acceso::permiso(kSeccion, QStringLiteral("eliminar")), eliminar);
//   }
//
// Who may call (`Acceso`), one per route, no default:
//   publico()            anyone, no token (sign-in, sign-up, legal texts)
//   sesion()             any valid token, also while the password must still be changed
//   usuario()            any signed-in user; for reads that every screen needs (branches, settings)
//   permiso(s, a)        the (section, action) right of the caller's role; administrators pass
//   alguno(...)          any one of several rights
//   admin()              the business's administrators (and the super administrator)
//   super()              the super administrator only
// A missing or invalid token answers 401, a missing right 403.
// A write done in a user's own name (a sale in their shift, a payment they take) adds
// `.soloUsuarios(texto)`: the super administrator, who is no user of the business, gets 403 with it.
//
// The business in scope: `<id_negocio>` in the path, `id_negocio` in the query or in a JSON
// body must all be the caller's business (403 otherwise); a super administrator may name any
// existing one (404 when it does not exist), or address a record of one by its path id, which puts
// that business in scope. Handlers read it with `c.negocio()`.
//
// Path ids: every `<name>` of a path needs a rule, or the server refuses to start:
// `<id_negocio>` is built in; a record id is declared with `propiedad` (its row must belong to
// the business in scope: 404 otherwise, so no one learns that another business's record exists);
// a part that is no record id (a slug) with `libre`. Handlers read ids with `c.req.id("id_x")`.
//
// Writes and idempotency: every request runs in one transaction (a refusal, 4xx or 5xx, undoes
// all of it). A request with `Idempotency-Key` stores its answer in that same transaction, keyed
// by caller, method, route and path ids (not the literal path): the same key with the same body
// replays the answer without doing the work again, with another body answers 422. A refusal
// does not keep the key, so a corrected body may be sent with it. `.conClave()` makes a route
// refuse a write without a key (400).
//
// Answers: `Respuesta::exito(mensaje, datos)` for a write that went well (`success` and both
// message keys); lists use the helpers of core/listas.h.
#include "core/errores.h"
#include "core/llamante.h"
#include "common/dinero.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUrlQuery>
#include <functional>
#include <list>
#include <memory>
#include <optional>

class BaseDatos;
class Servicios;

// The last access token a connection sent, with its hash as stored: a client sends the same token
// with every request, so its hash is worked out once per connection and token. Only that
// connection's requests read and write it, one at a time.
struct MemoToken {
    QByteArray token;
    QString hash;
};

// One incoming request, as the handlers see it.
struct Solicitud {
    QString metodo;                    // "GET", "POST", "PUT", "PATCH", "DELETE"
    QString ruta;                      // decoded path, without the query
    QUrlQuery query;
    QHash<QString, QString> params;    // "<name>" parts of the route pattern
    QHash<QByteArray, QByteArray> cabeceras; // lower-case names
    QByteArray cuerpoCrudo;
    QString ipRemota;
    std::shared_ptr<MemoToken> memoToken; // the connection's (none for a request made in-process)
    // What the server made of it, for the request log (core/registro_solicitudes.h): the pattern of
    // the route it matched (empty: none) and the caller's business (0: none).
    QString patron;
    qint64 idNegocioLlamante = 0;

    QByteArray cabecera(const QByteArray &nombreMinusculas) const { return cabeceras.value(nombreMinusculas); }
    // The body as a JSON object (empty when there is none); 400 with a Spanish message when it is
    // not one.
    QJsonObject cuerpo() const;
    // The body read as JSON, once per request (null when it is none).
    const QJsonDocument &documento() const;
    // The body is a form with files (multipart/form-data), not a JSON document.
    bool esFormulario() const { return cabecera("content-type").trimmed().toLower().startsWith("multipart/form-data"); }
    // A path parameter as a positive integer id; 404 when it is not one.
    qint64 id(const QString &nombre) const;
    QString param(const QString &nombre) const { return params.value(nombre); }
    // Query value (empty when absent).
    QString q(const QString &clave) const { return query.queryItemValue(clave, QUrl::FullyDecoded); }
    // Query value sent with form encoding ("+" is a space: "CON+SALDO").
    QString qFormulario(const QString &clave) const;
    bool tieneQ(const QString &clave) const { return query.hasQueryItem(clave); }

private:
    mutable std::optional<QJsonObject> cuerpoLeido_;
    mutable std::optional<QJsonDocument> documento_;
};

struct Respuesta {
    int status = 200;
    QJsonObject cuerpo;
    // A few reading endpoints answer a bare JSON array (whole lists the client reads as such);
    // when set it is the body instead of `cuerpo`.
    std::optional<QJsonArray> lista = std::nullopt;
    // A body already written as JSON text (a read that keeps the text of its answer); when set it
    // is the body instead of both.
    QByteArray json = {};
    static Respuesta ok(QJsonObject c = {}) { return {200, std::move(c), std::nullopt}; }
    static Respuesta creado(QJsonObject c = {}) { return {201, std::move(c), std::nullopt}; }
    static Respuesta arreglo(QJsonArray a) { return {200, {}, std::move(a)}; }
    // A write that went well: `success` true, the text under `mensaje` and `message`, and `datos`.
    static Respuesta exito(const QString &mensaje, QJsonObject datos = {}, int status = 200);
    // The answer of a delete-or-deactivate: what happened and the text to show.
    static Respuesta eliminacion(bool eliminado, const QString &mensaje)
    {
        return exito(mensaje, {{QStringLiteral("eliminado"), eliminado}, {QStringLiteral("desactivado"), !eliminado}});
    }
    // The body as it goes on the wire: compact JSON (core/json_salida.h).
    QByteArray serializado() const;
};

// Text that may be stored: valid UTF-16 (no lone surrogate) without U+0000. Every text of a
// request is held to it (400 otherwise): PostgreSQL cannot store U+0000 and SQLite would keep a
// lone surrogate as broken UTF-8.
bool textoAceptable(QStringView t);

// Shape of an error answer: the text under `mensaje`, `message` and `error` alike, plus `extra`.
QJsonObject cuerpoError(const QString &mensaje, const QJsonObject &extra = {});

// One (section, action) right.
struct Derecho {
    QString seccion;
    QString accion;
};

// Who may call a route (see the top of this file).
class Acceso {
public:
    enum class Tipo { Publico, Sesion, Usuario, Permiso, Admin, Super };
    static Acceso publico() { return Acceso(Tipo::Publico); }
    static Acceso sesion() { return Acceso(Tipo::Sesion); }
    static Acceso usuario() { return Acceso(Tipo::Usuario); }
    static Acceso permiso(const QString &seccion, const QString &accion) { return alguno(QList<Derecho>{{seccion, accion}}); }
    static Acceso alguno(QList<Derecho> derechos);
    // The action on any one of the sections.
    static Acceso alguno(const QStringList &secciones, const QString &accion);
    static Acceso admin() { return Acceso(Tipo::Admin); }
    static Acceso super() { return Acceso(Tipo::Super); }

    Tipo tipo() const { return tipo_; }
    const QList<Derecho> &derechos() const { return derechos_; }
    bool necesitaToken() const { return tipo_ != Tipo::Publico; }
    // Whether a signed-in caller passes (the token itself is checked before).
    bool permite(const Llamante &yo) const;
    // "permiso CLIENTES:ver|VENTAS:ver", "admin", ... (route listings and test messages).
    QString describir() const;

private:
    explicit Acceso(Tipo t) : tipo_(t) {}
    Tipo tipo_;
    QList<Derecho> derechos_;
};

class Servicios;
class Contexto;
using Manejador = std::function<struct Respuesta(Contexto &)>;

struct Ruta {
    QString metodo;
    QString patron;
    QStringList partes; // literal parts, or "<name>"
    Acceso acceso = Acceso::publico();
    Manejador manejador;
    int literales = 0;
    bool exigeClave = false;
    bool calculaClave = false;
    qsizetype maxCuerpo = 0;   // the largest body the route takes (413 above it); 0: the server's setting
    QString sinUsuario;        // not empty: the refusal of a caller who is no business user (soloUsuarios)

    // Refuses a write that comes without an Idempotency-Key (400).
    Ruta &conClave()
    {
        exigeClave = true;
        return *this;
    }
    // Hashes a password on (nearly) every request: sign-in, sign-up, the keyword door. While the
    // hashing queue is full such a request is refused with 429 before it runs (no transaction, no
    // handler), so a flood of them costs the serving thread next to nothing.
    Ruta &conCalculoDeClave()
    {
        calculaClave = true;
        return *this;
    }
    // Takes bodies up to `bytes` instead of the server's limit (file uploads). The front refuses a
    // larger declared length before it reads the body (core/frente_http.h).
    Ruta &conCuerpoMaximo(qsizetype bytes)
    {
        maxCuerpo = bytes;
        return *this;
    }
    // A write a business user makes in their own name (their register shift, their name on the
    // document): a caller who is none (the super administrator) is refused with 403 and
    // `mensaje`, once the business in scope and the path ids are resolved, before the handler.
    Ruta &soloUsuarios(const QString &mensaje)
    {
        sinUsuario = mensaje;
        return *this;
    }
    // The names of the "<name>" parts.
    QStringList parametros() const;
    // The idempotency scope of a request on this route: method, literal parts and path ids
    // ("POST /api/caja/7/cerrar"), whatever slashes or leading zeros the path had.
    QString alcance(const QHash<QString, QString> &params) const;
};

// How a path id is checked: the row of `tabla` whose column `<param>` is the id must belong to
// the business in scope (column `columnaNegocio`; empty: the row need only exist).
struct ReglaPropiedad {
    QString param;
    QString tabla;
    QString columnaNegocio;
    QString noEncontrado;
    // The read that checks it, written once from the names above (never from a request): the
    // row's business (0 when it has none), or 1 when the row need only exist; no row when the id
    // names none.
    QString consulta;
};

class Enrutador {
public:
    Enrutador() = default;
    Enrutador(const Enrutador &) = delete; // the index points into rutas_
    Enrutador &operator=(const Enrutador &) = delete;
    Ruta &get(const QString &patron, Acceso a, Manejador m) { return agregar(QStringLiteral("GET"), patron, std::move(a), std::move(m)); }
    Ruta &post(const QString &patron, Acceso a, Manejador m) { return agregar(QStringLiteral("POST"), patron, std::move(a), std::move(m)); }
    Ruta &put(const QString &patron, Acceso a, Manejador m) { return agregar(QStringLiteral("PUT"), patron, std::move(a), std::move(m)); }
    Ruta &patch(const QString &patron, Acceso a, Manejador m) { return agregar(QStringLiteral("PATCH"), patron, std::move(a), std::move(m)); }
    Ruta &del(const QString &patron, Acceso a, Manejador m) { return agregar(QStringLiteral("DELETE"), patron, std::move(a), std::move(m)); }
    Ruta &agregar(const QString &metodo, const QString &patron, Acceso acceso, Manejador m);

    // A record id in paths (see the top of this file).
    void propiedad(const QString &param, const QString &tabla, const QString &noEncontrado,
                   const QString &columnaNegocio = QStringLiteral("id_negocio"));
    // A path part that is no record id, taken as it comes.
    void libre(const QString &param);

    // The best route for the method and path (most literal parts win); fills params.
    const Ruta *buscar(const QString &metodo, const QString &ruta, QHash<QString, QString> *params,
                       bool *otroMetodo) const;
    const std::list<Ruta> &rutas() const { return rutas_; }
    const ReglaPropiedad *regla(const QString &param) const;
    // "GET /api/x/<id_y>: <id_y> sin regla" for every path part without a rule (empty: all declared).
    QStringList sinRegla() const;

private:
    std::list<Ruta> rutas_;     // stable addresses: buscar hands out pointers
    // The routes a path may match, so a lookup looks only at them: by number of parts and the
    // first two parts when both are literal (4, "api", "sedes"), or by number of parts alone (4),
    // each with its place in the declaration order (the first declared wins a tie). The index is
    // keyed by a hash of those, worked out from the request's path in place: keys that happen to
    // share a hash share a list, whose routes are each matched part by part anyway.
    struct Candidata {
        qsizetype orden;
        const Ruta *ruta;
    };
    static size_t claveIndice(qsizetype partes, QStringView primera = {}, QStringView segunda = {});
    QHash<size_t, QList<Candidata>> indice_;
    QHash<QString, ReglaPropiedad> reglas_; // by path id name; found on every request with an id
    QStringList libres_;
};

class Contexto {
public:
    // The business in scope starts as the caller's own (the router may name another for a super
    // administrator).
    Contexto(const Solicitud &s, BaseDatos &db, Servicios &srv, std::optional<Llamante> yo)
        : req(s), db(db), srv(srv), yo_(std::move(yo)), negocio_(yo_ ? yo_->idNegocio : 0) {}

    const Solicitud &req;
    BaseDatos &db;
    Servicios &srv;

    bool autenticado() const { return yo_.has_value(); }
    // The caller; 401 when the request carries no valid access token.
    const Llamante &yo() const;
    // The business in scope (see the top of this file); 403 when there is none (a super
    // administrator who names no business).
    qint64 negocio() const;
    // Right checks that depend on the body (the route already checked its own).
    bool puede(const QString &seccion, const QString &accion) const;
    void exigirPermiso(const QString &seccion, const QString &accion) const;
    // A record named by a body (not by the path) must belong to the business in scope: 404 otherwise.
    void exigirPropio(qint64 idNegocioDelRegistro) const;
    // A branch a write names: a caller bound to a branch (Llamante::sedeAtada) may name only
    // their own, 403 otherwise.
    void exigirSedePropia(qint64 idSede) const;

    // The business clock: now and today in the business's time zone (or the default zone when
    // no business is in scope), as naive local times the way the wire and the database keep them.
    QTimeZone zona() const;
    // The zone named by the business's settings when the handler has read them already: the clock
    // then needs no read of its own. Nothing once the zone is known.
    void conocerZona(const QString &nombre) const;
    QDateTime ahora() const;
    QString ahoraIso() const;
    QDate hoy() const;

    // Audit trail entry in the same transaction as the change, on the business in scope.
    void auditar(const QString &accion, const QString &entidad, const QVariant &idRegistro,
                 const QString &detalle = QString()) const;

    // Run by the router before the handler: the business in scope and the path ids.
    void resolverNegocio();
    void comprobarPropiedad(const Enrutador &rutas);
    // The rule a path id of that name follows (nothing outside a routed request, or when no route
    // declares one): the body's references use the same rules (modulos/referencias.h).
    const ReglaPropiedad *regla(const QString &param) const { return rutas_ ? rutas_->regla(param) : nullptr; }
    // Whether `id` names a row of the rule's table that belongs to the business in scope (a super
    // administrator who names no business: any row).
    bool esPropio(const ReglaPropiedad &r, qint64 id) const;

private:
    const Enrutador *rutas_ = nullptr;
    std::optional<Llamante> yo_;
    qint64 negocio_ = 0;
    mutable std::optional<QTimeZone> zona_;
};

// A row a handler read by an id that a body names (a recipe's ingredient, an account's employee):
// it must exist and be of the business `idNegocio` (its column `id_negocio`), or the answer is 404
// with `noEncontrado`, the same whether the row is missing or another business's. Gives the row.
const QJsonObject &exigirDelNegocio(const std::optional<QJsonObject> &fila, qint64 idNegocio, const QString &noEncontrado);

// Audit trail entry written by hand (for requests without a resolved caller, as sign-in).
void registrarAuditoria(BaseDatos &db, qint64 idNegocio, qint64 idUsuario, const QString &usuario, const QString &accion,
                        const QString &entidad, const QVariant &idRegistro, const QString &fecha,
                        const QString &detalle = QString());

// Helpers every module uses to read a body with clear Spanish refusals.
namespace campos {
// Text that must be present and non-blank after trimming (and at most maxLen characters).
QString texto(const QJsonObject &o, const QString &clave, const QString &etiqueta, int maxLen = 200);
// Optional text: empty when missing or null; 400 when another type or too long.
QString textoOpcional(const QJsonObject &o, const QString &clave, const QString &etiqueta, int maxLen = 500);
// Integer, required (accepts a JSON number without fraction or its decimal text).
qint64 entero(const QJsonObject &o, const QString &clave, const QString &etiqueta);
std::optional<qint64> enteroOpcional(const QJsonObject &o, const QString &clave, const QString &etiqueta);
// Money: a JSON number in pesos or its text, rounded to cents as people round (1.005 is 1.01);
// 400 when it is something else or beyond ±kMaxMonto. Required / optional.
Dinero dinero(const QJsonObject &o, const QString &clave, const QString &etiqueta);
std::optional<Dinero> dineroOpcional(const QJsonObject &o, const QString &clave, const QString &etiqueta);
// The largest figure a request may state, in pesos: a million millions, far beyond any amount,
// salary or balance of a business this program serves, so a figure above it is a typing or a
// forged request. It leaves room for what is worked out from such figures: ten times it is still
// within what money takes from outside (Dinero::kMaxPesos), and the sum of many thousands of them
// fits in 64-bit cents.
inline constexpr qint64 kMaxMonto = 1'000'000'000'000;
// Dates a request states (a start, a due date, a birth date): within kPrimerAnio and kUltimoAnio,
// 400 naming the field otherwise (as for 9999-12-31). Every reader of a date of a body passes the
// day it read (each module reads its own forms: a date, a date-time, an instant in a time zone).
inline constexpr int kPrimerAnio = 1900;
inline constexpr int kUltimoAnio = 2100;
QDate fechaEnRango(const QDate &d, const QString &etiqueta);
// Number (a quantity or a rate), required / optional.
double numero(const QJsonObject &o, const QString &clave, const QString &etiqueta);
std::optional<double> numeroOpcional(const QJsonObject &o, const QString &clave, const QString &etiqueta);
// A quantity of goods (a line, a transfer, an opening stock): at most kMaxCantidad either way, so
// that any quantity times any unit price or cost (kMaxMontoUnitario) fits in 64-bit cents.
inline constexpr double kMaxCantidad = 10'000'000;
inline constexpr double kMaxMontoUnitario = 1'000'000'000; // pesos
double cantidad(const QJsonObject &o, const QString &clave, const QString &etiqueta);
std::optional<double> cantidadOpcional(const QJsonObject &o, const QString &clave, const QString &etiqueta);
// Boolean, optional (a JSON boolean only).
std::optional<bool> booleano(const QJsonObject &o, const QString &clave, const QString &etiqueta);
}
