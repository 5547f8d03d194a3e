/*
 * Contract and billing-period calls, every path built from kBase. The writes share one
 * ReglaResultado shape from regla(), which changes only the success statuses, the ModoExito and
 * the default text. registrarContrato, actualizarContrato and cambiarEstado then add the contract
 * through conContrato, while eliminarContrato and descartarGeneracion return the plain result.
 * Paged lists go through recurso_api::listar with the query's own page size, the renewal list is
 * parsed by ListaContratos::desde, and an approval is read by ResultadoCobro::desde. The idNegocio
 * parameters go unused.
 */
#include "services/contrato_service.h"

#include "services/api_client.h"
#include "services/recurso_api.h"

#include <QUrl>

namespace {
const QString kBase = QStringLiteral("/api/contratos");

// Every write rule reads `mensaje`, then `error`, uses the default only on a failure, requires an
// object body and uses the ErrorConServidor connection text.
ReglaResultado regla(QList<int> estados, ModoExito modo, QString porDefecto = QStringLiteral("Error en la transacción"))
{
    return {.estadosExito = std::move(estados),
            .clavesTexto = {QStringLiteral("mensaje"), QStringLiteral("error")},
            .porDefecto = std::move(porDefecto),
            .claveTexto = QStringLiteral("mensaje"),
            .porDefectoSoloEnFallo = true,
            .conData = false,
            .exigeObjeto = true,
            .modo = modo,
            .conexion = TextoConexion::ErrorConServidor};
}

// {success, mensaje, contrato}: the body's `contrato`, else the whole body.
ResultadoServicio conContrato(const RespuestaApi &r, const ReglaResultado &rr)
{
    // When the body is an object, `contrato` is its nested object if there is one, else the whole
    // body: {success: true, contrato: {id: 7}} gives {id: 7}, while {id: 7, estado: "activo"} is
    // copied whole. A body that is no object adds no `contrato` key.
    ResultadoServicio s = ResultadoServicio::desde(r, rr);
    if (const std::optional<QJsonObject> o = r.objeto())
        s.insertar(QStringLiteral("contrato"), o->value(QStringLiteral("contrato")).isObject() ? o->value(QStringLiteral("contrato")) : QJsonValue(*o));
    return s;
}

}

ListaContratos ListaContratos::desde(const RespuestaApi &r)
{
    ListaContratos l;
    // No connection: both flags are set and status stays 0.
    if (!r.conectada()) {
        l.error = l.errorRed = true;
        return l;
    }
    // A connected answer other than 200 keeps its status and leaves errorRed false.
    if (r.status != 200) {
        l.error = true;
        l.status = r.status;
        return l;
    }
    const std::optional<QJsonValue> v = r.json();
    // A 200 whose body cannot be read as JSON counts as a network error, not as a status error.
    if (!v) {
        l.error = l.errorRed = true;
        return l;
    }
    // A bare array is used as it is; otherwise the object's `items`. Any other shape (a number, an
    // object without `items`) reaches toArray() as an undefined value and gives no items.
    const QJsonValue lista = v->isArray() ? *v : v->toObject().value(QStringLiteral("items"));
    l.items = lectura::objetos(lista.toArray());
    return l;
}

ConsultaLista ContratoService::consulta()
{
    return {};
}

// The business id is unnamed and unused: the path carries none.
QCoro::Task<PaginaLista> ContratoService::listar(qint64, ConsultaLista consulta)
{
    // The page size comes from the query, so the page rule and the request agree.
    const ReglaPagina regla{.porPagina = consulta.porPagina, .fallo = FalloPagina::ConRed};
    return recurso_api::listar(kBase, std::move(consulta), regla);
}

ConsultaLista ContratoService::consultaGeneraciones()
{
    ConsultaLista c;
    // Preset to the pending periods only; the caller can change the filter before listing.
    c.setFiltro(QStringLiteral("estado"), QStringLiteral("pendiente"));
    return c;
}

QCoro::Task<PaginaLista> ContratoService::listarGeneraciones(qint64, ConsultaLista consulta)
{
    const ReglaPagina regla{.porPagina = consulta.porPagina, .fallo = FalloPagina::ConRed};
    return recurso_api::listar(kBase + QStringLiteral("/generaciones"), std::move(consulta), regla);
}

QCoro::Task<ListaContratos> ContratoService::fetchPorRenovar()
{
    // The 30-day window is fixed in the path.
    co_return ListaContratos::desde(co_await ApiClient::get(kBase + QStringLiteral("/por_renovar?dias=30")));
}

QCoro::Task<std::optional<QJsonObject>> ContratoService::fetchDetalle(qint64 idContrato)
{
    co_return lectura::objeto(co_await ApiClient::get(kBase + QLatin1Char('/') + QString::number(idContrato)));
}

QCoro::Task<ResultadoServicio> ContratoService::registrarContrato(QJsonObject cuerpo, QString clave)
{
    // std::nullopt comes before clave: the fourth argument carries the idempotency key.
    const RespuestaApi r = co_await ApiClient::post(kBase, cuerpo, std::nullopt, clave);
    co_return conContrato(r, regla({200, 201}, ModoExito::Estado));
}

QCoro::Task<ResultadoServicio> ContratoService::actualizarContrato(qint64 idContrato, QJsonObject cuerpo)
{
    co_return conContrato(co_await ApiClient::put(kBase + QLatin1Char('/') + QString::number(idContrato), cuerpo),
                          regla({200}, ModoExito::EstadoYCuerpo));
}

QCoro::Task<ResultadoServicio> ContratoService::eliminarContrato(qint64 idContrato)
{
    co_return ResultadoServicio::desde(co_await ApiClient::del(kBase + QLatin1Char('/') + QString::number(idContrato)),
                                       regla({200}, ModoExito::Estado, QStringLiteral("Error al eliminar")));
}

QCoro::Task<ResultadoServicio> ContratoService::cambiarEstado(qint64 idContrato, QString estado)
{
    const RespuestaApi r = co_await ApiClient::post(kBase + QLatin1Char('/') + QString::number(idContrato) + QStringLiteral("/estado"),
                                                    {{QStringLiteral("estado"), estado}});
    // EstadoYCuerpo: a 200 alone is not a success; the body must also report success.
    co_return conContrato(r, regla({200}, ModoExito::EstadoYCuerpo));
}

QCoro::Task<ResultadoCobro> ContratoService::aprobarGeneracion(qint64 idGeneracion, QJsonObject cuerpo, QString clave)
{
    const RespuestaApi r = co_await ApiClient::post(kBase + QStringLiteral("/generaciones/") + QString::number(idGeneracion) + QStringLiteral("/aprobar"),
                                                    cuerpo, std::nullopt, clave);
    // The approval is read by ResultadoCobro::desde on the whole answer, with no ReglaResultado.
    co_return ResultadoCobro::desde(r);
}

QCoro::Task<ResultadoServicio> ContratoService::descartarGeneracion(qint64 idGeneracion, QString motivo)
{
    const RespuestaApi r = co_await ApiClient::post(kBase + QStringLiteral("/generaciones/") + QString::number(idGeneracion) + QStringLiteral("/descartar"),
                                                    {{QStringLiteral("motivo"), motivo}});
    co_return ResultadoServicio::desde(r, regla({200}, ModoExito::EstadoYCuerpo));
}

// Builds the path only; no request is made here.
QString ContratoService::rutaPrevisualizar(qint64 idGeneracion)
{
    return kBase + QStringLiteral("/generaciones/") + QString::number(idGeneracion) + QStringLiteral("/previsualizar");
}
