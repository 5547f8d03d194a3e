#pragma once
// The state of the settings screen and everything it does short of drawing: the business record
// and the operating settings as read (one load state: loading, loaded, or failed with
// "Reintentar"; a failed read is never drawn as default settings), the one-line summaries of the
// rows, who may edit, and the saves. A save of the settings sends the edited keys whose value
// differs from the stored one, one save at a time; a success replaces the stored settings with the
// server's, a refusal keeps the edits (and says why) so that the dialog can send them again. It
// touches no widget, so it is tested alone; screens/configuracion_screen.h draws it.
//
//   ConfiguracionController c(ambito);
//   co_await c.cargar();                                  // c.carga().fallo(): show "Reintentar"
//   c.editar({{"caja_base_sugerida", 50000}});            // c.sucio(), c.cambios()
//   const ResultadoServicio r = co_await c.guardar();     // refused: c.cambios() still holds the edit
#include "models/estado_carga.h"
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;

class ConfiguracionController : public QObject {
    Q_OBJECT
public:
    explicit ConfiguracionController(AmbitoRaiz &ambito, QObject *parent = nullptr);

    // ---- What was read.
    const EstadoCarga &carga() const { return carga_; }
    bool cargando() const { return carga_.cargandose(); }
    // The business record (nothing before a load, or for a session without a business).
    const std::optional<QJsonObject> &negocio() const { return negocio_; }
    // The stored settings (empty before a load).
    const QJsonObject &config() const { return config_; }
    qint64 idNegocio() const;
    // Administrators (and the super administrator) edit the business rows.
    bool puedeEditar() const;
    // Reads the record and the settings; either read failing fails the load (what was shown stays).
    QCoro::Task<> cargar();
    // The business dialog stored `ficha`.
    void negocioGuardado(const QJsonObject &ficha);
    // The logo dialog stored a logo: the logo holder reads it again, so every document prints the new one.
    void logoGuardado();

    // ---- Editing the settings.
    // Values typed for some keys (they replace earlier edits of the same keys).
    void editar(const QJsonObject &valores);
    void editar(const QString &clave, const QJsonValue &valor) { editar(QJsonObject{{clave, valor}}); }
    // The edits a save would send: the edited keys whose value differs from the stored one.
    QJsonObject cambios() const;
    bool sucio() const { return !cambios().isEmpty(); }
    void descartar();
    bool guardando() const { return guardando_; }
    // The text of the last refused save (cleared by the next save or by descartar()).
    const std::optional<QString> &errorGuardado() const { return errorGuardado_; }
    // Sends cambios(). Nothing changed: success without a request, the stored settings under
    // `config`. A save already under way: refused, nothing sent. Success: the settings are the
    // server's (`config`), the edits go, and a change of negative stock reaches the session.
    QCoro::Task<ResultadoServicio> guardar();
    // One dialog's save: its values become the edits (earlier ones go) and are saved.
    QCoro::Task<ResultadoServicio> guardarValores(QJsonObject valores);
    // The quotation defaults as typed: an unreadable number of days is 15; the notes are trimmed.
    QCoro::Task<ResultadoServicio> guardarCotizaciones(QString dias, QString notas);
    // The user's password: the new one is required and must match its confirmation as typed.
    static QCoro::Task<ResultadoServicio> cambiarPassword(QString actual, QString nueva, QString confirmar);

    // ---- Summaries of the rows, from the settings (defaults for missing keys).
    static QString resumenTipo(const QJsonObject &config);
    static QString resumenVentas(const QJsonObject &config);
    static QString resumenRetenciones(const QJsonObject &config);
    static QString resumenCotizaciones(const QJsonObject &config);
    static QString resumenImpresion(const QJsonObject &config);
    static QString resumenInventario(const QJsonObject &config);
    static QString resumenCaja(const QJsonObject &config);
    static QString resumenDomicilio(const QJsonObject &config);
    // The business row: "<name> · NIT <nit>" ("-" for what is missing), or what it is about when
    // the record is not there.
    QString resumenNegocio() const;

signals:
    // What was read changed: a load started, ended or failed, or a save stored something.
    void cambiado();

private:
    AmbitoRaiz &ambito_;
    EstadoCarga carga_;
    std::optional<QJsonObject> negocio_;
    QJsonObject config_;
    QJsonObject editados_;
    bool guardando_ = false;
    std::optional<QString> errorGuardado_;
    int turnoCarga_ = 0;
};
