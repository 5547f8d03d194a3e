#pragma once
// The two answer shapes that services hand to screens, and helpers that build them from an
// ApiClient answer so that each service operation stays a few lines:
//
//   QCoro::Task<ResultadoServicio> ClienteService::crear(QJsonObject cuerpo, QString clave) {
//       // `clave`: the dialog's IntentoEscritura key for this body.
//       const RespuestaApi r = co_await ApiClient::post("/api/clientes", cuerpo, {}, clave);
//       co_return ResultadoServicio::desde(r, {.estadosExito = {201}, .porDefecto = "Cliente creado"});
//   }
//
//   QCoro::Task<QJsonObject> ... leer(...) { co_return lectura::objeto(co_await ApiClient::get(ruta)).value_or(QJsonObject{}); }
//
//   QCoro::Task<PaginaLista> ... listar(ConsultaLista c) {
//       const auto r = co_await ApiClient::get("/api/ventas/historial/" + id + "?" + c.manual());
//       co_return PaginaLista::desde(r, {.porPagina = c.porPagina, .fallo = PaginaLista::Fallo::ConRed});
//   }
#include "models/lectura_json.h"
#include "services/api_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

// How a service operation tells a transport failure.
enum class TextoConexion {
    ErrorDeConexion,       // "Error de conexión: " + the failure's description (most operations)
    ErrorConServidor,      // "Error de conexión con el servidor: " + the description
    Fijo,                  // "Error de conexión"
    SinConexion,           // "No se pudo conectar con el servidor"
};

// How `success` is decided.
enum class ModoExito {
    Estado,                // the status is one of `estadosExito`
    EstadoYCuerpo,         // that status and the body's own success key is the boolean true
    CuerpoOk,              // the body's success key is the boolean true, whatever the status
};

// What one writing operation names: expected statuses, where its text comes from, payload.
struct ReglaResultado {
    QList<int> estadosExito = {200};
    // Body keys read for the text, in order; the first that holds a text wins.
    QStringList clavesTexto = {QStringLiteral("mensaje"), QStringLiteral("error")};
    // Fixed text when none of those keys holds one.
    QString porDefecto = QStringLiteral("Operación exitosa");
    // Key of the result that carries the text...
    QString claveTexto = QStringLiteral("message");
    // ...and, when not empty, the key used instead on failure (for operations that answer
    // `mensaje` on success and `error` on failure).
    QString claveTextoFallo;
    // The default text only on success: a refusal without text then carries no text key.
    bool porDefectoSoloEnExito = false;
    // The default text only on failure: a success without text carries no text key (the caller
    // shows its own success text).
    bool porDefectoSoloEnFallo = false;
    // Copy the whole decoded body under `data`.
    bool conData = true;
    // A body that is JSON but not an object counts as a failed connection.
    bool exigeObjeto = false;
    // Body keys copied as they are (`nuevo_saldo`, ...).
    QStringList clavesCarga;
    ModoExito modo = ModoExito::Estado;
    // Name of the success key, in the result and in the body ("success", or "ok").
    QString claveExito = QStringLiteral("success");
    TextoConexion conexion = TextoConexion::ErrorDeConexion;
};

// The result of a writing operation: a string-keyed map with `success` (or `ok`), a text under
// `message`, `mensaje` or `error`, and payload keys. Failures are values: never thrown.
class ResultadoServicio {
public:
    ResultadoServicio() = default;
    explicit ResultadoServicio(QJsonObject mapa) : mapa_(std::move(mapa)) {}

    // From an answer, by the operation's rule. A body that is not JSON counts as a failure.
    static ResultadoServicio desde(const RespuestaApi &r, const ReglaResultado &regla = {});
    // {success: false, clave: texto}
    static ResultadoServicio fallo(const QString &texto, const QString &claveTexto = QStringLiteral("message"),
                                   const QString &claveExito = QStringLiteral("success"));
    // The connection text of a failed request (the answer did not arrive or did not decode).
    static QString textoConexion(TextoConexion modo, const QString &descripcion);

    // `success` or `ok` is the boolean true.
    bool exito() const;
    // The text under `message`, else `mensaje`, else `error`.
    QString texto() const;
    QJsonValue valor(const QString &clave) const { return mapa_.value(clave); }
    QJsonObject data() const { return mapa_.value(QStringLiteral("data")).toObject(); }
    bool contiene(const QString &clave) const { return mapa_.contains(clave); }
    const QJsonObject &mapa() const { return mapa_; }
    QJsonObject &mapa() { return mapa_; }
    void insertar(const QString &clave, const QJsonValue &v) { mapa_.insert(clave, v); }

private:
    QJsonObject mapa_;
};

// Readers of an answer: the decoded value on the expected status, else nothing. (The accessors
// of a record's values are in models/lectura_json.h, in the same namespace.)
namespace lectura {
std::optional<QJsonObject> objeto(const RespuestaApi &r, int estado = 200);
std::optional<QJsonArray> lista(const RespuestaApi &r, int estado = 200);
// `clave` of the answer object when it is a list; nothing otherwise.
std::optional<QJsonArray> listaEn(const RespuestaApi &r, const QString &clave, int estado = 200);
// `clave` of the answer object when it is an object; nothing otherwise.
std::optional<QJsonObject> objetoEn(const RespuestaApi &r, const QString &clave, int estado = 200);
}

// Query of a paged list: the one encoder of every list request.
struct ConsultaLista {
    enum class Direccion { Ascending, Order };   // `ascending`=true/false or `order`=asc/desc

    int pagina = 1;
    int porPagina = 20;
    QString clavePorPagina = QStringLiteral("per_page");   // or "limit"
    QString busqueda;
    QString ordenarPor;                                   // sort_by; left out when empty
    bool ascendente = true;
    Direccion direccion = Direccion::Ascending;
    QList<QPair<QString, QString>> filtros;               // in order

    // The value of a filter (empty when not set).
    QString filtro(const QString &clave) const;
    // Sets a filter in place (appended when new); an empty value removes it.
    void setFiltro(const QString &clave, const QString &valor);
    // page, page size, search (percent-encoded, untrimmed, sent even when empty), then the sort
    // key with its direction and the filters, every value percent-encoded (a blank is %20, a "+"
    // is %2B). No leading "?".
    QString manual() const;
    bool operator==(const ConsultaLista &) const = default;
};

// Shape of a failed list load.
enum class FalloPagina {
    SoloError,      // `error` true
    ConRed,         // `error` true and `error_red` (no answer / undecodable) or `status`
    SinBandera,     // an empty page with no flag (and an empty `stats`)
};

// How one list reads its answer.
struct ReglaPagina {
    int porPagina = 20;
    // Where the rows are: "items", or a plural ("clientes"); the first that is a list wins.
    QStringList clavesItems = {QStringLiteral("items")};
    FalloPagina fallo = FalloPagina::SoloError;
    // `total_pages` when the answer lacks it: 0 means "use 1"; otherwise ceil(total / this)
    // clamped to [1, 9999] (the 20-row holders).
    int calcularPaginasCon = 0;
    // The figure of `stats` that stands for `total` when the answer lacks it (empty: none).
    QString totalEnStats;
};

// A paged list answer.
struct PaginaLista {
    using Fallo = FalloPagina;
    using Regla = ReglaPagina;

    QJsonArray items;
    qint64 total = 0;
    int page = 1;
    int perPage = 0;
    int totalPages = 0;
    QJsonObject stats;            // `stats` or `resumen`, whichever the answer has
    QJsonObject cuerpo;           // the whole answer, for keys a screen reads itself
    bool error = false;
    QString mensaje;              // a failed load: the server's text, or what kept the answer away
    std::optional<bool> errorRed; // set only by the ConRed shape
    int status = 0;               // the HTTP status of a server error (ConRed)

    // From an answer: status 200 with a JSON object, else the failure shape of the rule.
    static PaginaLista desde(const RespuestaApi &r, const Regla &regla = {});
    // The empty page of a failed load.
    static PaginaLista fallida(const Regla &regla, std::optional<bool> red, int status = 0, const QString &mensaje = {});
    QJsonObject toJson() const;
};
