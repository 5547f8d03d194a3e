/*
 * Sends support-document requests under "/api/documentos-soporte/" and shapes each answer into a
 * page, a result or a catalogue. The routes scoped to a business are built by `ruta`, while
 * generation posts to the bare base. Annulment and both retries share okYMensaje and differ only
 * in how `ok` is decided: the status for the annulment, the body's `success` for the retries. The
 * withholding estimate and the expense-type lookup are pure and send nothing.
 */
#include "services/documento_soporte_service.h"

#include "services/api_client.h"
#include "services/recurso_api.h"

#include "common/dinero.h"

#include <QHash>

namespace {
const QString kRuta = QStringLiteral("/api/documentos-soporte/");

// `resto` is either empty or starts with its own slash. For example, ruta(5, "/emitir/9") gives
// "/api/documentos-soporte/5/emitir/9", and ruta(5, {}) gives "/api/documentos-soporte/5".
QString ruta(qint64 idNegocio, const QString &resto)
{
    return kRuta + QString::number(idNegocio) + resto;
}

// {ok, mensaje} of the annulment and the retries; the connection failure when nothing readable came back.
ResultadoServicio okYMensaje(const RespuestaApi &r, bool ok)
{
    // A disconnected answer is treated like an unreadable one, so it gets the connection text even
    // if some body arrived.
    const std::optional<QJsonObject> cuerpo = r.conectada() ? r.objeto() : std::nullopt;
    if (!cuerpo)
        return ResultadoServicio::fallo(recurso_api::falloDeConexion(r).texto(), QStringLiteral("mensaje"), QStringLiteral("ok"));
    // The whole body is kept under `data`. `mensaje` is added only when the body has a text
    // `mensaje` or `error`, so a result without text has no `mensaje` key.
    QJsonObject mapa{{QStringLiteral("ok"), ok}, {QStringLiteral("data"), *cuerpo}};
    if (const auto t = lectura::primerTexto(*cuerpo, {QStringLiteral("mensaje"), QStringLiteral("error")}))
        mapa.insert(QStringLiteral("mensaje"), *t);
    return ResultadoServicio(mapa);
}

QCoro::Task<ResultadoServicio> reintentar(QString ruta)
{
    const RespuestaApi r = co_await ApiClient::post(ruta, QJsonObject{});
    const std::optional<QJsonObject> cuerpo = r.conectada() ? r.objeto() : std::nullopt;
    // `ok` follows the body's `success`, read through lectura::esVerdadero, whatever the status.
    co_return okYMensaje(r, cuerpo && lectura::esVerdadero(cuerpo->value(QStringLiteral("success"))));
}
}

QCoro::Task<PaginaLista> DocumentoSoporteService::listar(qint64 idNegocio, ConsultaLista consulta)
{
    // The rule reads `consulta.porPagina` before `consulta` is moved on the next line, so these
    // two statements must stay in this order.
    const ReglaPagina regla{.porPagina = consulta.porPagina, .fallo = FalloPagina::ConRed};
    return recurso_api::listar(ruta(idNegocio, {}), std::move(consulta), regla);
}

QCoro::Task<ResultadoServicio> DocumentoSoporteService::generar(QJsonObject solicitud, QString clave)
{
    // The route carries no business id, only the base and "registro".
    const RespuestaApi r = co_await ApiClient::post(kRuta + QStringLiteral("registro"), solicitud, std::nullopt, clave);
    const std::optional<QJsonObject> cuerpo = r.conectada() ? r.objeto() : std::nullopt;
    if (!cuerpo)
        co_return ResultadoServicio::fallo(recurso_api::falloDeConexion(r).texto(), QStringLiteral("error"));
    // Only status 201 counts as success; a 200 falls through to the failure below.
    if (r.status == 201)
        co_return ResultadoServicio({{QStringLiteral("success"), true},
                                     {QStringLiteral("mensaje"), cuerpo->value(QStringLiteral("mensaje")).isString()
                                                                     ? cuerpo->value(QStringLiteral("mensaje"))
                                                                     : QJsonValue(QJsonValue::Null)},
                                     {QStringLiteral("documento"), cuerpo->value(QStringLiteral("documento"))}});
    co_return ResultadoServicio::fallo(
        lectura::texto(cuerpo->value(QStringLiteral("error")), QStringLiteral("No se pudo generar el documento soporte")), QStringLiteral("error"));
}

QCoro::Task<ResultadoServicio> DocumentoSoporteService::anular(qint64 idNegocio, qint64 idDocumento, QString motivo, QString clave)
{
    const RespuestaApi r = co_await ApiClient::post(ruta(idNegocio, QStringLiteral("/anular/") + QString::number(idDocumento)),
                                                    {{QStringLiteral("motivo"), motivo}}, std::nullopt, clave);
    // `ok` depends on status 200 alone; the body's `success` is not read here.
    co_return okYMensaje(r, r.status == 200);
}

QCoro::Task<ResultadoServicio> DocumentoSoporteService::reintentarEmision(qint64 idNegocio, qint64 idDocumento)
{
    // Both retries post {} with no idempotency key and pass on the result unchanged.
    co_return co_await reintentar(ruta(idNegocio, QStringLiteral("/emitir/") + QString::number(idDocumento)));
}

QCoro::Task<ResultadoServicio> DocumentoSoporteService::reintentarNota(qint64 idNegocio, qint64 idNota)
{
    co_return co_await reintentar(ruta(idNegocio, QStringLiteral("/nota-ajuste/") + QString::number(idNota) + QStringLiteral("/emitir")));
}

QCoro::Task<DocumentoSoporteService::Catalogo> DocumentoSoporteService::catalogoRetencion()
{
    const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/config/retenciones"));
    Catalogo c;
    // When the answer is not a readable object, `c` keeps its defaults: no concepts and a zero
    // Dinero.
    if (const std::optional<QJsonObject> o = lectura::objeto(r)) {
        c.conceptos = lectura::objetos(o->value(QStringLiteral("conceptos")).toArray());
        c.uvt = lectura::dinero(o->value(QStringLiteral("uvt")));
    }
    co_return c;
}

Dinero DocumentoSoporteService::retencionEstimada(const std::optional<QJsonObject> &concepto, bool declarante, Dinero total)
{
    if (!concepto)
        return Dinero();
    // Picks the rate that matches the declarant flag. A missing rate reads as 0, and the check
    // below then returns zero.
    const double tasa = lectura::numero(concepto->value(declarante ? QStringLiteral("rate_declarante") : QStringLiteral("rate_no_declarante")));
    const Dinero base = lectura::dinero(concepto->value(QStringLiteral("base_pesos")));
    // For example, with base 100000 and rate 0.11, a total of 50000 gives 0 and a total of 200000
    // gives 22000.00. A rate at or below zero always gives 0.
    if (total < base || tasa <= 0)
        return Dinero();
    // To the nearest cent, halves away from zero, in decimal (3.5 % of 100.001 is 3.500,04).
    try {
        // If the product overflows, porTasa throws DesbordeDinero, and the estimate becomes 0
        // instead of the exception reaching the form.
        return total.porTasa(tasa);
    } catch (const DesbordeDinero &) {
        return Dinero();
    }
}

QString DocumentoSoporteService::tipoGastoSugerido(const QString &codigo)
{
    // This function-local static is built once, on the first call; the language makes that
    // initialisation thread-safe.
    static const QHash<QString, QString> tipos = {
        {QStringLiteral("arrendamiento_inmuebles"), QStringLiteral("arriendo")},
        {QStringLiteral("arrendamiento_muebles"), QStringLiteral("arriendo")},
        {QStringLiteral("honorarios"), QStringLiteral("honorarios")},
        {QStringLiteral("transporte_carga"), QStringLiteral("transporte")},
        {QStringLiteral("transporte_pasajeros"), QStringLiteral("transporte")},
        {QStringLiteral("servicios_generales"), QStringLiteral("servicios")},
        // The server names the cleaning and security concept "aseo_vigilancia".
        {QStringLiteral("vigilancia_aseo"), QStringLiteral("servicios")},
        {QStringLiteral("aseo_vigilancia"), QStringLiteral("servicios")},
        {QStringLiteral("hoteles_restaurantes"), QStringLiteral("servicios")},
    };
    // Any code not in the table, including an empty one, gives "otro".
    return tipos.value(codigo, QStringLiteral("otro"));
}
