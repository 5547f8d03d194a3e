#pragma once
// The spreadsheet upload of the data migration: POST "/api/importacion/<id_negocio>/excel" with
// the file as the one multipart part "archivo", to validate it (confirmar=0, nothing is stored) or
// to import it (confirmar=1). The upload builds its own request: it may take up to 300 s instead
// of the usual 20 s, refreshes the token once on 401 through the shared refresh and sends again.
// An import carries the screen's idempotency key (from the file), its resend too; the body's
// multipart boundary comes from that key, so a retry is byte for byte the first attempt and the
// server answers it with the import already done.
//
// The server runs the work as a job: the upload's answer is then 202 with the job's id (the
// result's `idTrabajo`), and `estado` reads the job's progress and, once it ends, its report;
// `ultimo` finds the caller's last job still kept, so the page picks it up when it opens again.
//
//   const ResultadoImportacion r = co_await ImportacionService::subirExcel(id, bytes, "clientes.xlsx", false, {});
//   if (!r.ok) OrvaneToast::error(this, r.message.value_or("No se pudo validar el archivo"));
#include "models/resultado_importacion.h"
#include "services/api_client.h"

#include <QByteArray>
#include <QString>
#include <QCoroTask>

#include <chrono>
#include <optional>

class ImportacionService {
public:
    static constexpr std::chrono::milliseconds kEspera{300000};
    static inline const QString kTextoTamano = QStringLiteral("El archivo supera el tamaño máximo permitido (10 MB).");

    // Never throws; every failure is a result with `ok` false and its text.
    // `clave`: the import's idempotency key (a validation, confirmar false, sends none).
    static QCoro::Task<ResultadoImportacion> subirExcel(qint64 idNegocio, QByteArray bytes, QString nombre, bool confirmar, QString clave);

    // The state of a job; a failure is a state with `leido` false and its text.
    static QCoro::Task<EstadoImportacion> estado(qint64 idNegocio, QString idTrabajo);
    // The caller's last job of this business still kept by the server; nothing when there is none
    // or it could not be read.
    static QCoro::Task<std::optional<EstadoImportacion>> ultimo(qint64 idNegocio);

    // One send with the token given (none: no Authorization header).
    static QCoro::Task<RespuestaApi> _enviar(qint64 idNegocio, QByteArray bytes, QString nombre, bool confirmar, QString clave,
                                             std::optional<QString> token);
    // The multipart body of one file part "archivo"; `contentType` receives the header's value.
    // The boundary comes from `semilla` when one is given (the same seed, the same body), else
    // it is random.
    static QByteArray cuerpoMultipart(const QByteArray &bytes, const QString &nombre, QByteArray *contentType, const QString &semilla = {});
};
