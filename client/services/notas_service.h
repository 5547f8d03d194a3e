#pragma once
// Credit and debit notes on the server ("/api/notas-credito", "/api/notas-debito"): the paged
// lists, the DIAN correction concepts, the creation of a note, the retry of its DIAN emission and,
// for credit notes, the quantities already credited on one sale. The two services are twins over
// one implementation; stateless static coroutines that never throw.
//
//   const PaginaLista p = co_await NotaCreditoService::listar(idNegocio, NotaCreditoService::consulta());
//   const std::optional<QList<MotivoNota>> m = co_await NotaDebitoService::fetchMotivos();   // nothing: failed
//   const ResultadoServicio r = co_await NotaCreditoService::crear(solicitud, intento_.clave(solicitud.toJson()));
//   if (r.exito()) ... r.valor("facturacion_electronica").toObject().value("estado_dian") ...
//   const ResultadoServicio e = co_await NotaDebitoService::reintentar(idNegocio, *nota.idNotaDebito());
#include "models/nota_venta.h"
#include "services/resultado_servicio.h"

#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

// What both services do, by the kind of note.
class NotasService {
public:
    static constexpr int kPorPagina = 50;

    // 50 a page, the search sent even when empty, no sort (the server orders by date, newest first).
    static ConsultaLista consulta();
    // GET "<base>/<id_negocio>?page=&per_page=50&search=": the page on 200; otherwise the failed
    // page ({items: [], total: 0, page: 1, per_page: 50, total_pages: 0, error: true}).
    static QCoro::Task<PaginaLista> listar(ClaseNota clase, qint64 idNegocio, ConsultaLista consulta);
    // GET "<base>/motivos": the concepts of the answer's `motivos` on 200; nothing on any other
    // answer, one without that list, or a failure (the dialog says so instead of an empty choice).
    static QCoro::Task<std::optional<QList<MotivoNota>>> fetchMotivos(ClaseNota clase);
    // POST "<base>/crear" with the dialog's idempotency key. {success: status 200 or 201 and the
    // body's `success` true, mensaje: the body's `mensaje`, else `error`, else on a failure "No se
    // pudo registrar la nota crédito|débito", nota, facturacion_electronica}; a body that is not a
    // JSON object, or no answer: "Error de conexión: " + why.
    static QCoro::Task<ResultadoServicio> crear(ClaseNota clase, QJsonObject cuerpo, QString clave);
    // POST "<base>/<id_negocio>/emitir/<id_nota>" with {}. {success: status 200 and the body's `ok`
    // true, mensaje: the body's `resultado`.`mensaje`, else `error`, else on a failure "No se pudo
    // emitir", nota}; failures to reach the server as in crear.
    static QCoro::Task<ResultadoServicio> reintentar(ClaseNota clase, qint64 idNegocio, qint64 idNota);

    static QString base(ClaseNota clase);
};

class NotaCreditoService {
public:
    static ConsultaLista consulta() { return NotasService::consulta(); }
    static QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista consulta)
    {
        return NotasService::listar(ClaseNota::credito, idNegocio, std::move(consulta));
    }
    static QCoro::Task<std::optional<QList<MotivoNota>>> fetchMotivos() { return NotasService::fetchMotivos(ClaseNota::credito); }
    static QCoro::Task<ResultadoServicio> crear(SolicitudNotaCredito solicitud, QString clave)
    {
        return NotasService::crear(ClaseNota::credito, solicitud.toJson(), std::move(clave));
    }
    static QCoro::Task<ResultadoServicio> reintentar(qint64 idNegocio, qint64 idNotaCredito)
    {
        return NotasService::reintentar(ClaseNota::credito, idNegocio, idNotaCredito);
    }
    // GET "/api/notas-credito/venta/<id_venta>": the sale's notes and what they credited, on 200;
    // nothing on any other answer or a failure: the caller cannot tell what is left to credit and
    // must not offer the whole sale again.
    static QCoro::Task<std::optional<NotasDeVenta>> fetchNotasDeVenta(qint64 idVenta);
};

class NotaDebitoService {
public:
    static ConsultaLista consulta() { return NotasService::consulta(); }
    static QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista consulta)
    {
        return NotasService::listar(ClaseNota::debito, idNegocio, std::move(consulta));
    }
    static QCoro::Task<std::optional<QList<MotivoNota>>> fetchMotivos() { return NotasService::fetchMotivos(ClaseNota::debito); }
    static QCoro::Task<ResultadoServicio> crear(SolicitudNotaDebito solicitud, QString clave)
    {
        return NotasService::crear(ClaseNota::debito, solicitud.toJson(), std::move(clave));
    }
    static QCoro::Task<ResultadoServicio> reintentar(qint64 idNegocio, qint64 idNotaDebito)
    {
        return NotasService::reintentar(ClaseNota::debito, idNegocio, idNotaDebito);
    }
};
