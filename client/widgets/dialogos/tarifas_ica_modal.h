#pragma once
// The ICA tariffs dialog of the settings: lists the business's tariffs (one per municipality and
// economic activity, rates per mil), creates and edits one in an editor with the municipality
// search, and deletes one after a confirmation.
//
//   TarifasIcaModal::show(this, idNegocio);   // returns at once
#include "services/intento_escritura.h"
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AppCarga;
class AppButton;
class AppTextField;
class MunicipioSearchField;
class QLabel;
class QScrollArea;
class QVBoxLayout;

class TarifasIcaModal {
public:
    // Opens "Tarifas de ICA" over the window of `contexto` and returns without waiting.
    static void show(QWidget *contexto, qint64 idNegocio);
};

// The dialog's body (public for tests).
class TarifasIcaBody : public QWidget {
    Q_OBJECT
public:
    explicit TarifasIcaBody(qint64 idNegocio, QWidget *parent = nullptr);
    bool ocupado() const { return ocupado_; }
    bool cargando() const { return !tarifas_.has_value(); }
    const std::optional<QList<QJsonObject>> &tarifas() const { return tarifas_; }
    QCoro::Task<> cargar();
    // Opens the editor for a new tariff (nothing) or for `tarifa`.
    void abrirEditor(std::optional<QJsonObject> tarifa);
    QCoro::Task<> eliminar(QJsonObject tarifa);

private:
    void pintar();
    QWidget *fila(const QJsonObject &tarifa);

    qint64 idNegocio_;
    std::optional<QList<QJsonObject>> tarifas_;
    bool ocupado_ = false;
    AppCarga *carga_;
    QLabel *nota_;
    QLabel *vacio_;
    QScrollArea *scroll_;
    QVBoxLayout *lista_;
    AppButton *nueva_;
};

// The editor of one tariff (public for tests).
class TarifaIcaEditor : public QWidget {
    Q_OBJECT
public:
    TarifaIcaEditor(qint64 idNegocio, std::optional<QJsonObject> tarifa, QWidget *parent = nullptr);
    // The creation or update body, keys in the order the server reads them.
    QJsonObject cuerpo() const;
    // The rate typed, es-CO ("13,8" is 13.8; a typed "." becomes ","); nothing when it is not a number.
    static std::optional<double> leerTarifa(const QString &texto);
    // The valid rates per mil.
    static constexpr double kTarifaMinima = 2;
    static constexpr double kTarifaMaxima = 13.8;
    QCoro::Task<> guardar();
    bool guardando() const { return guardando_; }
    QString mensaje() const { return mensaje_; }
    std::optional<qint64> municipio() const { return municipio_; }
    MunicipioSearchField *campoMunicipio() const { return municipioCampo_; }

signals:
    // The tariff was saved (the editor has closed).
    void guardada(bool nueva);

private:
    void setMensaje(const QString &m);

    qint64 idNegocio_;
    std::optional<QJsonObject> tarifa_;
    std::optional<qint64> municipio_;
    bool guardando_ = false;
    QString mensaje_;
    MunicipioSearchField *municipioCampo_;
    AppTextField *codigo_, *nombre_, *tarifaCampo_;
    QLabel *mensajeLabel_;
    AppButton *guardar_;
    IntentoEscritura intento_;
};
