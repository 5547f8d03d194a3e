#pragma once
// The dialogs of the operating settings, one theme each: cash, inventory, printing and documents,
// withholdings and sales defaults, plus the read-only business type. Each starts from the settings
// it is given, sends only its own keys, and hands the whole stored settings to its callback after a
// successful save; a refused save keeps the dialog open with what was typed.
//
//   ConfigNegocioModal::caja(config, this, idNegocio, [this](const QJsonObject &c) { config_ = c; });
#include "services/resultado_servicio.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

class AppButton;
class AppSwitch;

class ConfigNegocioModal {
public:
    using AlGuardar = std::function<void(const QJsonObject &config)>;
    // Where a dialog's save goes: straight to the server for the business `idNegocio`, or through
    // `enviar` (the settings screen's controller), which answers as NegocioService::actualizarConfig.
    struct Destino {
        using Envio = std::function<QCoro::Task<ResultadoServicio>(QJsonObject valores)>;
        Destino(qint64 id) : idNegocio(id) {}
        Destino(qint64 id, Envio e) : idNegocio(id), enviar(std::move(e)) {}
        qint64 idNegocio = 0;
        Envio enviar;
    };

    static void caja(QJsonObject config, QWidget *contexto, Destino destino, AlGuardar alGuardar);
    static void inventario(QJsonObject config, QWidget *contexto, Destino destino, AlGuardar alGuardar);
    static void impresion(QJsonObject config, QWidget *contexto, Destino destino, AlGuardar alGuardar);
    static void retenciones(QJsonObject config, QWidget *contexto, Destino destino, AlGuardar alGuardar);
    static void ventas(QJsonObject config, QWidget *contexto, Destino destino, AlGuardar alGuardar);
    // The delivery service of restaurants: loads the services first, then opens over `contexto`
    // if it is still there.
    static void domicilio(QJsonObject config, QWidget *contexto, Destino destino, AlGuardar alGuardar);
    // Read-only: the business type and how to change it.
    static void modoNegocio(QJsonObject config, QWidget *contexto);
    // The logo: choose, preview, remove and save; `alGuardar` receives the new bytes (none after
    // "Quitar") once the server has them.
    using AlGuardarLogo = std::function<void(const std::optional<QByteArray> &bytes)>;
    static void logo(QWidget *contexto, qint64 idNegocio, std::optional<QByteArray> actual, AlGuardarLogo alGuardar);

    // The label and description of a business mode (any unknown mode reads as "comercio").
    static QString etiquetaModo(const QString &modo);
    static QString descripcionModo(const QString &modo);
    // The negative-stock confirmation; true only for "Entiendo, permitirlo".
    static QCoro::Task<bool> advertirInventarioNegativo(QWidget *contexto);
};

// The logo preview: a white box 130 high with the image scaled to fit, "Sin logo" without one,
// "No se pudo mostrar la imagen" for bytes that do not draw (public for tests).
class PreviaLogo : public QWidget {
    Q_OBJECT
public:
    explicit PreviaLogo(QWidget *parent = nullptr);
    void setBytes(const std::optional<QByteArray> &bytes);
    const std::optional<QByteArray> &bytes() const { return bytes_; }
    // What the box shows: "imagen", "sinLogo" or "ilegible".
    QString estado() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::optional<QByteArray> bytes_;
    QImage imagen_;
};

// The logo dialog's body (public for tests).
class DialogoLogo : public QWidget {
    Q_OBJECT
public:
    DialogoLogo(qint64 idNegocio, std::optional<QByteArray> actual, ConfigNegocioModal::AlGuardarLogo alGuardar, QWidget *parent = nullptr);
    const std::optional<QByteArray> &bytes() const { return bytes_; }
    const std::optional<QString> &dataUri() const { return dataUri_; }
    bool cambiado() const { return cambiado_; }
    bool guardando() const { return guardando_; }
    QString mensaje() const;
    QCoro::Task<> elegir();
    void quitar();
    QCoro::Task<> guardar();

private:
    void pintar();

    qint64 idNegocio_;
    ConfigNegocioModal::AlGuardarLogo alGuardar_;
    std::optional<QByteArray> bytes_;
    std::optional<QString> dataUri_;
    bool cambiado_ = false;
    bool guardando_ = false;
    PreviaLogo *previa_;
    AppButton *elegir_, *quitar_, *guardar_;
    class AppAviso *aviso_;
};

// A title over a small description, with a switch at the right (public for tests).
class FilaSwitch : public QWidget {
    Q_OBJECT
public:
    FilaSwitch(const QString &titulo, const QString &descripcion, bool valor, QWidget *parent = nullptr);
    AppSwitch *interruptor() const { return switch_; }

signals:
    void changed(bool valor);

private:
    AppSwitch *switch_;
};

// The body of one editing dialog: its fields, then "Cancelar" and "Guardar" (public for tests).
class DialogoConfig : public QWidget {
    Q_OBJECT
public:
    using Parcial = std::function<QJsonObject()>;
    DialogoConfig(ConfigNegocioModal::Destino destino, ConfigNegocioModal::AlGuardar alGuardar, QWidget *parent = nullptr);
    // The column the fields go into.
    class QVBoxLayout *campos() const { return campos_; }
    void setParcial(Parcial p) { parcial_ = std::move(p); }
    QJsonObject parcial() const { return parcial_ ? parcial_() : QJsonObject{}; }
    bool guardando() const { return guardando_; }
    QCoro::Task<> guardar();

private:
    ConfigNegocioModal::Destino destino_;
    ConfigNegocioModal::AlGuardar alGuardar_;
    Parcial parcial_;
    bool guardando_ = false;
    QVBoxLayout *campos_;
    AppButton *guardar_;
};
