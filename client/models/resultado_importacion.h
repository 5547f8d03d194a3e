#pragma once
// What the server answers to a spreadsheet upload (validation or import), as the import page reads
// it: the counters per entity, the rows with errors, the rows that already exist, the contact
// fields that will be imported empty, and the sheets that do not apply.
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// One entity's counters ("clientes", "productos", "proveedores"); a missing counter counts 0.
struct ResumenEntidad {
    int ok = 0;          // rows to import (validation) or imported (import)
    int omitidas = 0;    // rows that already exist
    int errores = 0;     // rows refused
    int avisos = 0;      // contact fields that will be imported empty
    static ResumenEntidad fromJson(const QJsonObject &o);
};

// One row of `errores`, `omitidas` or `avisos`.
struct ObservacionImportacion {
    QString hoja;
    int fila = 0;
    std::optional<QString> columna;   // the column's header, when the observation names one
    QString mensaje;
    static ObservacionImportacion fromJson(const QJsonObject &o);
};

struct ResultadoImportacion {
    bool ok = false;            // the server processed the file
    bool importado = false;     // the answer's `importado` is exactly true
    QMap<QString, ResumenEntidad> resumen;   // by entity key
    QList<ObservacionImportacion> errores, omitidas, avisos;
    QStringList hojasIgnoradas;
    std::optional<QString> message;   // the answer's `error`, or the text of a failure
    // The server took the upload as a job (202) and this is its id: the report comes from the job's
    // state once it ends (EstadoImportacion).
    std::optional<QString> idTrabajo;

    static ResultadoImportacion fallo(const QString &mensaje);
    // From a decoded answer object and its status: processed when the answer carries `resumen` or
    // the status is 200. Nothing when a part has the wrong shape (a `resumen` that is not an
    // object, a list that is not a list).
    static std::optional<ResultadoImportacion> fromJson(const QJsonObject &o, int status);

    // Rows with errors, skipped rows and dropped fields in the whole file: the counters of
    // `resumen` (the server may list only the first rows of each kind), else the lists' sizes.
    int totalErrores() const;
    int totalOmitidas() const;
    int totalAvisos() const;
};

// The state of an upload the server runs as a job: its progress while it runs, its answer once it
// ends (GET /api/importacion/<id_negocio>/trabajos/<id>).
struct EstadoImportacion {
    bool leido = false;          // the state was read (else `message` says why)
    bool noEncontrado = false;   // the server does not know the job (expired, or the server restarted)
    std::optional<QString> message;
    QString idTrabajo;
    bool confirmar = false;      // the job imports (else it validates)
    QString archivo;             // the uploaded file's name
    bool terminado = false;
    qint64 procesadas = 0;       // rows done of `total` (an import counts each row twice: checked, then saved)
    qint64 total = 0;
    std::optional<ResultadoImportacion> resultado;   // a finished job's answer, read as the upload's own

    static EstadoImportacion fallo(const QString &mensaje);
    // Nothing when the object is not a job's state (no `id_trabajo`).
    static std::optional<EstadoImportacion> fromJson(const QJsonObject &o);
};
