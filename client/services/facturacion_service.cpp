/*
 * Builds each electronic-invoicing route under the business id and reads the answers in three
 * ways. The readers return an object or a list, and nothing on failure. The settings save goes
 * through ResultadoServicio::desde with a rule. Synchronisation, the connection test and
 * resolution registration go through porOk, which takes success from the body's `ok` rather than
 * from the status. The emission retry builds its own {ok, mensaje, resultado} map, and
 * cuerpoResolucion only builds a body without sending it.
 */
#include "services/facturacion_service.h"

#include "services/api_client.h"
#include "services/negocio_service.h"
#include "services/recurso_api.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
QString ruta(qint64 id, const QString &resto)
{
    // For example, ruta(3, "config") gives "/api/facturacion-electronica/3/config".
    return QStringLiteral("/api/facturacion-electronica/") + QString::number(id) + QLatin1Char('/') + resto;
}

// The four POST operations succeed on the body's `ok`, whatever the status. Nothing decodable:
// the connection text. `claves` name the body keys read for the text, in order.
ResultadoServicio porOk(const RespuestaApi &r, const QStringList &claves, const QString &porDefecto, const QStringList &carga = {})
{
    const std::optional<QJsonObject> cuerpo = r.objeto();
    // A connected answer still needs an object body. An error status that comes with a JSON body
    // goes on to the `ok` read.
    if (!r.conectada() || !cuerpo)
        return recurso_api::falloDeConexion(r);
    // The first key that yields text wins, and a `mensaje` that is not a string is skipped. For
    // example, with keys {mensaje, detalle} and body {ok: false, detalle: {codigo: 1}}, the text
    // is the compact JSON {"codigo":1}. With neither key present, the default stays.
    QString texto = porDefecto;
    for (const QString &c : claves) {
        const QJsonValue v = cuerpo->value(c);
        if (v.isString()) {
            texto = v.toString();
            break;
        }
        // The synchronisation's `detalle` may be any value: its text form.
        if (c == QStringLiteral("detalle") && !v.isUndefined() && !v.isNull()) {
            texto = v.isObject() ? QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact))
                    : v.isArray() ? QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact))
                                  : config_negocio::textoDe(v);
            break;
        }
    }
    QJsonObject mapa{{QStringLiteral("success"), lectura::esVerdadero(cuerpo->value(QStringLiteral("ok")))},
                     {QStringLiteral("message"), texto}};
    // A payload key is copied only when the body has it, so a missing `resumen` is left out rather
    // than set to null.
    for (const QString &k : carga)
        if (cuerpo->contains(k))
            mapa.insert(k, cuerpo->value(k));
    return ResultadoServicio(mapa);
}
}

QCoro::Task<std::optional<QJsonObject>> FacturacionElectronicaService::fetchConfig(qint64 idNegocio)
{
    co_return lectura::objeto(co_await ApiClient::get(ruta(idNegocio, QStringLiteral("config"))));
}

QCoro::Task<ResultadoServicio> FacturacionElectronicaService::guardarConfig(qint64 idNegocio, QJsonObject config)
{
    const RespuestaApi r = co_await ApiClient::put(ruta(idNegocio, QStringLiteral("config")), config);
    // Starts from a default rule and overrides three things: the fixed text, copying `config`
    // through, and no `data`. The accepted statuses and all other settings are ReglaResultado's
    // defaults.
    ReglaResultado regla;
    regla.porDefecto = QStringLiteral("Error al guardar");
    regla.clavesCarga = {QStringLiteral("config")};
    regla.conData = false;
    co_return ResultadoServicio::desde(r, regla);
}

QCoro::Task<QList<RangoNumeracion>> FacturacionElectronicaService::catalogo(qint64 idNegocio, QString nombre)
{
    const RespuestaApi r = co_await ApiClient::get(ruta(idNegocio, QStringLiteral("catalogos/") + nombre));
    QList<RangoNumeracion> l;
    // A failed read gives an empty array and so an empty list. Each object item is converted with
    // RangoNumeracion::fromJson.
    for (const QJsonObject &o : lectura::objetos(lectura::listaEn(r, QStringLiteral("items")).value_or(QJsonArray{})))
        l.append(RangoNumeracion::fromJson(o));
    co_return l;
}

QCoro::Task<ResultadoServicio> FacturacionElectronicaService::sincronizarCatalogos(qint64 idNegocio)
{
    // The long wait lets a slow provider finish before the request gives up.
    const RespuestaApi r = co_await ApiClient::post(ruta(idNegocio, QStringLiteral("sincronizar")), {}, ApiClient::kEsperaLarga);
    // The timeout is checked before porOk, so a request that ran out of time gets this text
    // instead of the generic connection text.
    if (r.vencida)
        co_return ResultadoServicio::fallo(QStringLiteral("Factus está tardando en responder. La sincronización puede seguir en curso: espera "
                                                          "un momento y vuelve a abrir este cuadro para ver tus resoluciones."));
    // `resumen` is carried through for the dialog, and the text of `detalle` is used when there is
    // no text `mensaje`.
    co_return porOk(r, {QStringLiteral("mensaje"), QStringLiteral("detalle")}, QString::fromLatin1(kSinRespuesta), {QStringLiteral("resumen")});
}

QCoro::Task<ResultadoServicio> FacturacionElectronicaService::probarConexion(qint64 idNegocio)
{
    // Posts with no body, no key and the default wait.
    co_return porOk(co_await ApiClient::post(ruta(idNegocio, QStringLiteral("probar"))), {QStringLiteral("mensaje")},
                    QString::fromLatin1(kSinRespuesta));
}

QJsonObject FacturacionElectronicaService::cuerpoResolucion(const QString &consecutivo, const QString &documento, const QString &prefijo,
                                                            const std::optional<QString> &resolucion)
{
    QJsonObject cuerpo{{QStringLiteral("documento"), documento}, {QStringLiteral("prefijo"), prefijo}, {QStringLiteral("consecutivo"), consecutivo}};
    // An empty resolution string is left out, the same as no resolution.
    if (resolucion && !resolucion->isEmpty())
        cuerpo.insert(QStringLiteral("resolucion"), *resolucion);
    return cuerpo;
}

QCoro::Task<ResultadoServicio> FacturacionElectronicaService::registrarResolucion(qint64 idNegocio, QJsonObject cuerpo, QString clave)
{
    // The dialog's key makes a repeated registration idempotent, and the stored `resolucion` is
    // carried back.
    co_return porOk(co_await ApiClient::post(ruta(idNegocio, QStringLiteral("resoluciones")), cuerpo, std::nullopt, clave), {QStringLiteral("mensaje")},
                    QStringLiteral("No se pudo registrar la resolución"), {QStringLiteral("resolucion")});
}

QCoro::Task<ResultadoServicio> FacturacionElectronicaService::reintentarFactura(qint64 idNegocio, qint64 idVenta)
{
    const RespuestaApi r = co_await ApiClient::post(ruta(idNegocio, QStringLiteral("emitir/") + QString::number(idVenta)));
    const std::optional<QJsonObject> cuerpo = r.objeto();
    if (!r.conectada() || !cuerpo)
        co_return ResultadoServicio::fallo(recurso_api::falloDeConexion(r).texto(), QStringLiteral("mensaje"), QStringLiteral("ok"));
    // A `resultado` that is missing or not an object becomes an empty object. The text then falls
    // back to the body's `error`, and then to "Sin respuesta".
    const std::optional<QString> texto = lectura::primerTexto(cuerpo->value(QStringLiteral("resultado")).toObject(), {QStringLiteral("mensaje")});
    co_return ResultadoServicio(QJsonObject{
        {QStringLiteral("ok"), lectura::esVerdadero(cuerpo->value(QStringLiteral("ok")))},
        {QStringLiteral("mensaje"), texto.value_or(lectura::primerTexto(*cuerpo, {QStringLiteral("error")}).value_or(QString::fromLatin1(kSinRespuesta)))},
        {QStringLiteral("resultado"), cuerpo->value(QStringLiteral("resultado"))}});
}
