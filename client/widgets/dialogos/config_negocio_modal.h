#pragma once
// The dialogs of the operating settings, one theme each: cash, inventory, printing and documents,
// withholdings and sales defaults, plus the read-only business type. Each starts from the settings
// it is given, sends only its own keys, and hands the whole stored settings to its callback after a
// successful save; a refused save keeps the dialog open with what was typed.
//
//   ConfigNegocioModal::caja(config, this, idNegocio, [this](const QJsonObject &c) { config_ = c; });
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>

class AppButton;
class AppSwitch;

class ConfigNegocioModal {
public:
    using AlGuardar = std::function<void(const QJsonObject &config)>;

    static void caja(QJsonObject config, QWidget *contexto, qint64 idNegocio, AlGuardar alGuardar);
    static void inventario(QJsonObject config, QWidget *contexto, qint64 idNegocio, AlGuardar alGuardar);
    static void impresion(QJsonObject config, QWidget *contexto, qint64 idNegocio, AlGuardar alGuardar);
    static void retenciones(QJsonObject config, QWidget *contexto, qint64 idNegocio, AlGuardar alGuardar);
    static void ventas(QJsonObject config, QWidget *contexto, qint64 idNegocio, AlGuardar alGuardar);
    // Read-only: the business type and how to change it.
    static void modoNegocio(QJsonObject config, QWidget *contexto);

    // The label and description of a business mode (any unknown mode reads as "comercio").
    static QString etiquetaModo(const QString &modo);
    static QString descripcionModo(const QString &modo);
    // The negative-stock confirmation; true only for "Entiendo, permitirlo".
    static QCoro::Task<bool> advertirInventarioNegativo(QWidget *contexto);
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
    DialogoConfig(qint64 idNegocio, ConfigNegocioModal::AlGuardar alGuardar, QWidget *parent = nullptr);
    // The column the fields go into.
    class QVBoxLayout *campos() const { return campos_; }
    void setParcial(Parcial p) { parcial_ = std::move(p); }
    QJsonObject parcial() const { return parcial_ ? parcial_() : QJsonObject{}; }
    bool guardando() const { return guardando_; }
    QCoro::Task<> guardar();

private:
    qint64 idNegocio_;
    ConfigNegocioModal::AlGuardar alGuardar_;
    Parcial parcial_;
    bool guardando_ = false;
    QVBoxLayout *campos_;
    AppButton *guardar_;
};
