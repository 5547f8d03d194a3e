#pragma once
// "Facturación electrónica": an administrator switches electronic invoicing on or off, chooses
// the environment, enters the provider credentials (the stored password and client secret are
// never shown back: a field left empty keeps them), chooses one numbering range per document kind
// of the business mode, and can test the connection, synchronise the provider catalogues and
// register a missing DIAN resolution. A failed read of the settings shows the error with
// "Reintentar" instead of a form, so defaults are never saved over the stored settings.
//
//   co_await FacturacionConfigModal::show(this, idNegocio, ambito.auth().modoNegocio());
#include "models/config_facturacion.h"
#include "services/resultado_servicio.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

class AppAviso;
class AppButton;
class AppDropdownField;
class AppTextField;
class FilaSwitch;
class QLabel;
class QVBoxLayout;

class FacturacionConfigModal {
public:
    // Reads the settings and both catalogues, then opens the dialog over the window of
    // `contexto` (when it still exists); completes when the dialog closes. Saves nothing by itself.
    static QCoro::Task<> show(QWidget *contexto, qint64 idNegocio, std::optional<QString> modo);
    // The provider's developer panel named in the credentials help (a build setting).
    static QString panelProveedor();
};

// The dialog's body (public for tests).
class FacturacionConfigBody : public QWidget {
    Q_OBJECT
public:
    // `config` nothing: the read failed (the error and "Reintentar" are shown).
    FacturacionConfigBody(qint64 idNegocio, std::optional<QString> modo, std::optional<QJsonObject> config,
                          QList<RangoNumeracion> rangos, QList<RangoNumeracion> nomina, QWidget *parent = nullptr);

    bool ocupado() const { return ocupado_; }
    bool lecturaFallida() const { return !config_.has_value(); }
    QString aviso() const;
    const QList<RangoNumeracion> &rangos() const { return rangos_; }
    // The chosen range of a key (invalid: none).
    QVariant elegido(const QString &clave) const { return elegidos_.value(clave); }
    // The PUT body "Guardar" sends.
    QJsonObject cuerpoGuardar() const;

    QCoro::Task<> guardar();
    QCoro::Task<> probar();
    QCoro::Task<> sincronizar();
    QCoro::Task<> registrarResolucion();
    QCoro::Task<> reintentarLectura();

private:
    QWidget *construirError();
    QWidget *construirFormulario();
    void pintarRangos();
    void setOcupado(bool ocupado);
    // Marks busy, clears the notice, awaits the operation and shows its text as the notice.
    QCoro::Task<> accion(std::function<QCoro::Task<ResultadoServicio>()> operacion);
    QCoro::Task<> releerCatalogos();
    static QCoro::Task<ResultadoServicio> sincronizarYReleer(QPointer<FacturacionConfigBody> yo, qint64 idNegocio);

    qint64 idNegocio_;
    std::optional<QString> modo_;
    std::optional<QJsonObject> config_;
    QList<RangoNumeracion> rangos_, nomina_;
    QHash<QString, QVariant> elegidos_;
    QVariant ambiente_;
    bool activa_ = false;
    bool ocupado_ = false;

    QVBoxLayout *raiz_;
    QPointer<QWidget> contenido_;
    FilaSwitch *activaFila_ = nullptr;
    AppDropdownField *ambienteCampo_ = nullptr;
    AppTextField *email_ = nullptr, *password_ = nullptr, *clientId_ = nullptr, *secreto_ = nullptr, *municipio_ = nullptr;
    QLabel *textoResoluciones_ = nullptr;
    QVBoxLayout *selectores_ = nullptr;
    AppAviso *aviso_ = nullptr;
    QList<AppButton *> botonesOcupados_;
    AppButton *guardar_ = nullptr;
    AppButton *reintentar_ = nullptr;
    QLabel *errorLectura_ = nullptr;
};
