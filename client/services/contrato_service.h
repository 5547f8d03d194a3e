#pragma once
// Contracts on the server ("/api/contratos"): the list by state, the contracts to renew, one
// contract with its lines, create, update (whole while a draft, only {fecha_fin, notas} once it
// bills), delete, state change; the generated billing periods by state, their approval into a sale
// and their discard (their charge preview goes through VentaService::previsualizarRuta with
// rutaPrevisualizar()). No business id in the paths: the server takes it from the session.
// Stateless static coroutines that never throw.
//
//   const PaginaLista p = co_await ContratoService::listar(idNegocio, ContratoService::consulta());   // filter "estado"
//   if (p.error) ... p.errorRed ? "No se pudo conectar con el servidor" : "El servidor no pudo procesar la solicitud" ...
//   const ResultadoCobro r = co_await ContratoService::aprobarGeneracion(id, cuerpo, intento.clave(cuerpo));
#include "services/resultado_servicio.h"
#include "services/venta_service.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

// A list answer: the items on 200 (a bare list or {items: [...]}; anything else is empty);
// `error` on another status (`status` set) or without an answer (`errorRed`).
struct ListaContratos {
    QList<QJsonObject> items;
    bool error = false;
    bool errorRed = false;
    int status = 0;

    static ListaContratos desde(const RespuestaApi &r);
};

class ContratoService {
public:
    // The contracts' list query: page 1 of 20, every state (filter "estado").
    static ConsultaLista consulta();
    // GET "/api/contratos?<consulta>": a page of contracts, newest first (the search finds the code,
    // the customer or the identification), with the cards under `stats` (total, activos,
    // suspendidos). The business is the session's: `idNegocio` is not sent.
    static QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista consulta);
    // GET "/api/contratos/por_renovar?dias=30".
    static QCoro::Task<ListaContratos> fetchPorRenovar();
    // GET "/api/contratos/<id>": the contract on 200; nothing otherwise.
    static QCoro::Task<std::optional<QJsonObject>> fetchDetalle(qint64 idContrato);
    // POST "/api/contratos" with `clave` as its idempotency key: {success (200 or 201), mensaje, contrato}.
    static QCoro::Task<ResultadoServicio> registrarContrato(QJsonObject cuerpo, QString clave);
    // PUT "/api/contratos/<id>": {success (200 and the body's success), mensaje, contrato}.
    static QCoro::Task<ResultadoServicio> actualizarContrato(qint64 idContrato, QJsonObject cuerpo);
    // DELETE "/api/contratos/<id>": {success (200), mensaje ("Error al eliminar" on a failure without one)}.
    static QCoro::Task<ResultadoServicio> eliminarContrato(qint64 idContrato);
    // POST "/api/contratos/<id>/estado" {estado}: as the update.
    static QCoro::Task<ResultadoServicio> cambiarEstado(qint64 idContrato, QString estado);
    // The billing periods' query: page 1 of 20, the pending ones (filter "estado").
    static ConsultaLista consultaGeneraciones();
    // GET "/api/contratos/generaciones?<consulta>": a page of periods, newest first, with `stats`
    // (cantidad, total_estimado).
    static QCoro::Task<PaginaLista> listarGeneraciones(qint64 idNegocio, ConsultaLista consulta);
    // POST ".../generaciones/<id>/aprobar" {concepto_retencion} with `clave` as its idempotency key.
    static QCoro::Task<ResultadoCobro> aprobarGeneracion(qint64 idGeneracion, QJsonObject cuerpo, QString clave);
    // POST ".../generaciones/<id>/descartar" {motivo}: {success (200 and the body's success), mensaje}.
    static QCoro::Task<ResultadoServicio> descartarGeneracion(qint64 idGeneracion, QString motivo);
    static QString rutaPrevisualizar(qint64 idGeneracion);
    // Every write's transport failure reads "Error de conexión con el servidor: " + why.
};
