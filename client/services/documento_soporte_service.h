#pragma once
// Support documents on the server ("/api/documentos-soporte"): the list, the generation, the
// annulment and the retries of a document and of its adjustment note, plus the form's own read of
// the withholding configuration; and two pure rules of the generation form: the estimate of the
// withholding at source and the expense type suggested by a withholding concept. Stateless static
// coroutines; none throws: failures come back as values.
//
//   const PaginaLista pagina = co_await DocumentoSoporteService::listar(idNegocio, consulta);
//   const ResultadoServicio g = co_await DocumentoSoporteService::generar(solicitud, intento.clave(solicitud));
//   if (!g.exito()) OrvaneToast::error(this, g.texto());   // the server's `error`, or a fixed text
#include "services/resultado_servicio.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QCoroTask>

#include <optional>

class DocumentoSoporteService {
public:
    // GET "/api/documentos-soporte/<id>?<query>": a page of the documents, newest first; a failed
    // load is a failure (connection or server), never an empty list.
    static QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista consulta);
    // POST "/api/documentos-soporte/registro" with the caller's idempotency key. Status 201:
    // {success: true, mensaje: the answer's (null when none), documento}; otherwise {success:
    // false, error: the answer's `error`, else "No se pudo generar el documento soporte"}; no
    // answer or no JSON object: "Error de conexión: " + why.
    static QCoro::Task<ResultadoServicio> generar(QJsonObject solicitud, QString clave);
    // POST ".../<id_negocio>/anular/<doc>" {motivo} with the caller's key: {ok: status 200,
    // mensaje: the answer's `mensaje`, else its `error`}.
    static QCoro::Task<ResultadoServicio> anular(qint64 idNegocio, qint64 idDocumento, QString motivo, QString clave);
    // POST ".../<id_negocio>/emitir/<doc>" and ".../<id_negocio>/nota-ajuste/<nota>/emitir" with
    // {} and no key: {ok: the answer's `success` is true, mensaje: its `mensaje`, else `error`}.
    static QCoro::Task<ResultadoServicio> reintentarEmision(qint64 idNegocio, qint64 idDocumento);
    static QCoro::Task<ResultadoServicio> reintentarNota(qint64 idNegocio, qint64 idNota);

    // The withholding configuration read afresh (never cached): the concepts exactly as the
    // server sends them and the UVT in pesos; (empty, 0) on any failure.
    struct Catalogo {
        QList<QJsonObject> conceptos;
        Dinero uvt;
    };
    static QCoro::Task<Catalogo> catalogoRetencion();

    // The estimated withholding of a document total for a concept (none: 0) and the payee's
    // declarant flag: the concept's rate of the total, rounded to the cent, when the total
    // reaches the concept's `base_pesos` (a missing base withholds from the first peso). The
    // rates `rate_declarante` / `rate_no_declarante` are the server's fractions (0.11 is 11 %); a
    // missing rate gives 0.
    static Dinero retencionEstimada(const std::optional<QJsonObject> &concepto, bool declarante, Dinero total);
    // The expense type a withholding concept suggests: "arriendo", "honorarios", "transporte",
    // "servicios", else "otro" (also for no concept).
    static QString tipoGastoSugerido(const QString &codigoConcepto);
};
