#pragma once
// The data migration's state (the "Migración de datos" page), kept in the root scope so that it
// outlives the page: the file chosen, the validation report, the import result, and the upload in
// progress with its progress. The server runs each upload as a job; this holder follows the job
// (its state read every `kSondeo`, with QCoro timers) until it ends, also while the page is closed,
// so leaving the page and coming back loses nothing. When it holds nothing for the business (a
// fresh run), `retomar` asks the server for the caller's last job: a running one is followed, a
// finished import is shown. The page draws this state and shows `aviso` as a toast.
//
//   ImportacionNotifier &imp = ambito.de<ImportacionNotifier>();
//   imp.retomar(idNegocio);
//   imp.elegido(nombre, bytes);  imp.subir(idNegocio, false);   // validate; true: import
#include "models/resultado_importacion.h"
#include "providers/notificador.h"
#include "services/intento_escritura.h"

#include <QByteArray>
#include <QString>
#include <QCoroTask>

#include <chrono>
#include <optional>

enum class PasoImportacion { inicio, reporte, resultado };

struct ImportacionState {
    qint64 negocio = 0;                     // the business the state belongs to
    PasoImportacion paso = PasoImportacion::inicio;
    std::optional<QByteArray> bytes;        // the file chosen (the same bytes are validated and imported)
    QString nombre;
    std::optional<ResultadoImportacion> validacion, importacion;
    bool subiendo = false;                  // an upload or its job is running
    bool confirmando = false;               // ...and it imports (else it validates)
    qint64 procesadas = 0, total = 0;       // the running job's progress (total 0: not known yet)
    QString trabajo;                        // the job followed or shown last
    int version = 0;                        // moves on every change but the progress figures
};

class ImportacionNotifier : public Notificador<ImportacionState> {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSondeo{300};
    // Reads of a job's state that may fail in a row before it is given up.
    static constexpr int kMaxFallos = 5;

    explicit ImportacionNotifier(AmbitoRaiz &ambito) : Notificador(ambito) {}
    void reset() override;

    // The page opened for this business: with nothing held for it, the server's last job of the
    // caller (a running one is followed; a finished import, not dismissed, is shown).
    QCoro::Task<> retomar(qint64 negocio);
    // A new file replaces the one held (its report stays until the new one's arrives).
    void elegido(const QString &nombre, const QByteArray &bytes);
    // Uploads the held file to validate it (false) or to import it (true), and follows the job.
    // Ignored while another upload runs or without a file.
    QCoro::Task<> subir(qint64 negocio, bool confirmar);
    // Back to the first step: the file, the report and the result are forgotten (and a job still
    // running is no longer followed here).
    void reiniciar();

signals:
    // A failure to show the user (the report, if any, stays as it was).
    void aviso(const QString &texto);

private:
    QCoro::Task<> seguir(qint64 negocio, QString trabajo, bool confirmar, int generacion);
    void aplicar(bool confirmar, const ResultadoImportacion &r);
    // Replaces the state; anything but a progress report moves its version.
    void publicar(ImportacionState n, bool soloAvance = false);
    IntentoEscritura intento_;   // the import's key, from the file: the same file again is the same import
    int generacion_ = 0;   // a new upload, a restart or a reset leaves older followers behind
    QString descartado_;   // the job whose result the user dismissed (not shown again by retomar)
};
