/*
 * Maps the customer calls onto the generic recurso_api helpers. Paths are kRuta plus an id, lists
 * read their answer with reglaLista, and creation, update and reactivation all go through one POST
 * that is read with reglaGuardado.
 */
#include "services/cliente_service.h"

#include "services/api_client.h"
#include "services/recurso_api.h"

#include "common/claves_tercero.h"

namespace {
const QString kRuta = QStringLiteral("/api/clientes/");

QString rutaCliente(qint64 id)
{
    return kRuta + QString::number(id);
}

ReglaResultado reglaGuardado()
{
    // A save succeeds on 200 or 201. Its text is the first of `message`, `mensaje` or `error` that
    // the body holds, with the default used only on success, and the body must be an object.
    return {.estadosExito = {200, 201},
            .clavesTexto = {QStringLiteral("message"), QStringLiteral("mensaje"), QStringLiteral("error")},
            .porDefectoSoloEnExito = true,
            .exigeObjeto = true};
}
}

ConsultaLista ClienteService::consulta(int porPagina)
{
    ConsultaLista c = recurso_api::consultaPorNombre(porPagina);
    c.setFiltro(QStringLiteral("saldo"), QStringLiteral("TODOS"));
    return c;
}

ReglaPagina ClienteService::reglaLista(int porPagina)
{
    // When the answer lacks page counts, they are computed with the same page size the query used,
    // and the total is read under `total_registros`.
    return {.porPagina = porPagina, .clavesItems = {clave_cliente::kLista}, .calcularPaginasCon = porPagina,
            .totalEnStats = QStringLiteral("total_registros")};
}

QString ClienteService::rutaLista(qint64 idNegocio, const ConsultaLista &consulta)
{
    return recurso_api::rutaLista(rutaCliente(idNegocio), consulta);
}

QCoro::Task<PaginaLista> ClienteService::listar(qint64 idNegocio, ConsultaLista consulta)
{
    co_return co_await recurso_api::listar(rutaCliente(idNegocio), consulta, reglaLista(consulta.porPagina));
}

QCoro::Task<ResultadoServicio> ClienteService::crear(QJsonObject cuerpo, QString clave)
{
    co_return co_await recurso_api::enviar(kRuta, cuerpo, clave, reglaGuardado());
}

QCoro::Task<ResultadoServicio> ClienteService::actualizar(qint64 idCliente, QJsonObject cuerpo, QString clave)
{
    // The only difference from crear is that id_cliente is added to the body; insert overwrites
    // any id already there, and the path is the same.
    cuerpo.insert(clave_cliente::kIdCliente, idCliente);
    co_return co_await recurso_api::enviar(kRuta, cuerpo, clave, reglaGuardado());
}

QCoro::Task<ResultadoServicio> ClienteService::reactivar(qint64 idNegocio, qint64 idCliente)
{
    // actualizar adds the id, so the body sent has exactly three keys.
    co_return co_await actualizar(idCliente, {{clave_cliente::kIdNegocio, idNegocio}, {clave_cliente::kActivo, true}},
                                  ApiClient::nuevaClaveIdempotencia());
}

QCoro::Task<ResultadoServicio> ClienteService::eliminar(qint64 idCliente)
{
    co_return co_await recurso_api::eliminar(rutaCliente(idCliente));
}

QCoro::Task<ResultadoServicio> ClienteService::eliminable(qint64 idCliente)
{
    co_return co_await recurso_api::eliminable(rutaCliente(idCliente));
}
